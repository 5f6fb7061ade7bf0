/*
 * Checks how text is looked up and filled in. Each table is built from a JSON value; a lookup
 * tries the key with the split test suffix, then the plain key, and a key found in neither gives a
 * visible marker. The text then has its placeholders replaced, either from ordered name and value
 * pairs or from a data source that is searched by key path. The last two tests reach the same
 * lookup through definitions and the game utilities provider, which read the shared table, so that
 * table must be set before they ask.
 */
#include "DefinitionsFixture.h"

#include "game/model/definitions/QVTaskDef.h"

using Definitions_StringTable = DefinitionsFixture;

namespace {

Ref<LStringTable> tableWith(const platform::Value& strings)
{
    return LStringTable::initWithStrings(strings);
}

} // namespace

TEST_F(Definitions_StringTable, SplitTestVariantIsPreferredThenThePlainKey)
{
    // The test and group ids join the key with dots, so with "7" and "2" the key "a.b" is tried as
    // "a.b.7.2" first.
    Ref<LStringTable> both = tableWith(json(R"({"a.b": "plain", "a.b.7.2": "variant"})"));
    Ref<LStringTable> plainOnly = tableWith(json(R"({"a.b": "plain"})"));
    both->setKeySuffixForTest_group("7", "2");
    plainOnly->setKeySuffixForTest_group("7", "2");
    EXPECT_EQ(both->stringForKey("a.b"), "variant");
    EXPECT_EQ(plainOnly->stringForKey("a.b"), "plain");
    EXPECT_TRUE(both->hasKey("a.b"));
    EXPECT_TRUE(plainOnly->hasKey("a.b"));
    // Only one of the two values clears the suffix.
    both->setKeySuffixForTest_group("7", std::nullopt);
    EXPECT_FALSE(both->keySuffix());
    EXPECT_EQ(both->stringForKey("a.b"), "plain");
}

TEST_F(Definitions_StringTable, MissingKeysNullsAndFallbacks)
{
    // A null entry counts as present: it reads as empty text and keeps the default from being
    // used. "x.y" is looked up as one whole key, so the entry "x" does not help it.
    Ref<LStringTable> table = tableWith(json(R"({"n": null, "x": "X"})"));
    EXPECT_EQ(table->stringForKey("x.y"), "<! x.y !>");
    EXPECT_EQ(table->stringForKey_withDefault("x.y", "Hi"), "Hi");
    EXPECT_FALSE(table->hasKey("x.y"));
    EXPECT_EQ(table->stringForKey("n"), "");
    EXPECT_TRUE(table->hasKey("n"));
    EXPECT_EQ(table->stringForKey_withDefault("n", "Hi"), "");
    // Anything but an object empties the table.
    table->setStrings(json("[1, 2]"));
    EXPECT_FALSE(table->hasKey("x"));
}

TEST_F(Definitions_StringTable, NameValuePairsReplaceInOrderAndStopAtTheFirstMissingOne)
{
    struct Case {
        const char* text;
        LStringTable::Replacements pairs;
        const char* expected;
    };
    // Each pair works on the text left by the pair before it. In the first case "a" fills both
    // places with 1, the empty name is passed over, and the second "a" finds nothing left. In the
    // chained case {x} becomes {y}, which the next pair then fills. A null value leaves its
    // placeholder standing.
    const Case cases[] = {
        { "{a}{a}", { { "a", "1" }, { "", "ignored" }, { "a", "2" } }, "11" },
        { "{a} and {b}", { { "a", "1" }, { "b", platform::Value() }, { "a", "2" } }, "1 and {b}" },
        { "{amount} {suffix}", { { "amount", 5 }, { "suffix", "coins" } }, "5 coins" },
        { "{x}", { { "x", "{y}" }, { "y", "chained" } }, "chained" },
        { "{pet.name} sleeps", { { "pet.name", "Pip" } }, "Pip sleeps" },
        { "{rate}", { { "rate", 2.5 } }, "2.5" },
    };
    for (const Case& c : cases) {
        Ref<LStringTable> table = tableWith(platform::Value::dictionary({ { "k", c.text } }));
        EXPECT_EQ(table->stringForKey_replacements("k", c.pairs), c.expected) << c.text;
    }
}

TEST_F(Definitions_StringTable, DataSourcePlaceholdersFollowKeyPathsAndKeepTheUnresolved)
{
    platform::Value source = json(R"({"player": {"level": 5}, "short": "x", "long": "a much longer value",
        "houseName.singular": "cottage", "houseName": {"singular": "walked"}, "count": 3})");
    struct Case {
        const char* text;
        const char* expected;
    };
    // A path that leads nowhere keeps its braces: "player.level.deeper" would have to step into
    // the number 5. An object is written as JSON text. In "{{count}}" only the inner pair of
    // braces is a placeholder, which gives "{3}", and an unclosed brace is plain text.
    const Case cases[] = {
        { "Level {player.level} of {max}", "Level 5 of {max}" },
        // Values longer and shorter than their placeholders land at the right places.
        { "[{long}] [{short}] [{player.level}]", "[a much longer value] [x] [5]" },
        // A flat dictionary's whole dotted key wins over the walk.
        { "A {houseName.singular}!", "A cottage!" },
        { "{player.level.deeper} {player} {}", "{player.level.deeper} {\"level\":5} {}" },
        { "{count}{count} {{count}} {count", "33 {3} {count" },
        { "no placeholders", "no placeholders" },
    };
    for (const Case& c : cases) {
        Ref<LStringTable> table = tableWith(platform::Value::dictionary({ { "k", c.text } }));
        EXPECT_EQ(table->stringForKey_dataSource("k", source), c.expected) << c.text;
    }
    // A missing key's marker is searched too.
    EXPECT_EQ(tableWith({})->stringForKey_dataSource("{count}", source), "<! 3 !>");
}

TEST_F(Definitions_StringTable, DataSourceWalksIntoObjectProperties)
{
    load(R"([{"def_type": "TaskDef", "def_identifier": "t"}])");
    Ref<LStringTable> table = tableWith(json(R"({"k": "{task}/{task.missing}"})"));
    // The source holds the definition object itself, so {task} becomes the object's own text,
    // "TaskDef:t", while a property it does not have stays as written.
    platform::Value source = platform::Value::dictionary({ { "task", QVTaskDef::definition("t") } });
    EXPECT_EQ(table->stringForKey_dataSource("k", source), "TaskDef:t/{task.missing}");
}

TEST_F(Definitions_StringTable, DefinitionTextsUseTypeIdentifierFieldKeysAndTheSplitTestForm)
{
    load(R"([{"def_type": "TaskDef", "def_identifier": "cat"}])");
    LStringTable::setSharedStrings(
        tableWith(json(R"({"TaskDef.cat.name": "Cat {n}", "TaskDef.cat.name.T.G": "Kitty"})")));
    Ref<QVTaskDef> cat = QVTaskDef::definition("cat");
    EXPECT_EQ(cat->fullStringKey("name"), "TaskDef.cat.name");
    EXPECT_EQ(cat->localizedStringWithKey("name"), "Cat {n}");
    EXPECT_EQ(cat->localizedStringWithKey_replacementDict("name", json(R"({"n": 9})")), "Cat 9");
    EXPECT_EQ(cat->localizedStringWithKey("title"), "<! TaskDef.cat.title !>");
    EXPECT_TRUE(cat->hasLocalizedStringForKey("name"));

    // The ids are set on the class, not on one definition, so they affect the keys of other types
    // too, as the PetDef key below shows.
    QVGameDef::setTestId_andGroupId("T", "G");
    EXPECT_EQ(QVGameDef::fullStringTableKeyForKey_type_identifier("name", "PetDef", "cat"), "PetDef.cat.name.T.G");
    EXPECT_TRUE(cat->hasLocalizedStringForKey("name"));
    // The qualified call runs the base class version even where a subclass overrides it.
    EXPECT_FALSE(cat->LGameDefinition::hasLocalizedStringForKey("title"));
    // Dropping the group ends the suffix, and also keeps it from reaching tests that run later in
    // the same process.
    QVGameDef::setTestId_andGroupId("T", std::nullopt);
    EXPECT_EQ(QVGameDef::fullStringTableKeyForKey_type_identifier("name", "PetDef", "cat"), "PetDef.cat.name");
}

TEST_F(Definitions_StringTable, GameUtilitiesReadTextsAndLanguagesThroughTheDefinitions)
{
    LStringTable::setSharedStrings(tableWith(json(R"({"time.seconds.long.plural": "{amount} seconds"})")));
    Ref<QVGameUtilitiesProvider> provider = QVGameUtilities::provider();
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->stringForKey_replacements("time.seconds.long.plural", { { "amount", "3" } }), "3 seconds");
    EXPECT_EQ(provider->stringForKey("nope"), "<! nope !>");
    EXPECT_FALSE(provider->languageDefIsFontFriendly("ZH-HANS"));
    load(R"([{"def_type": "LanguageDef", "def_identifier": "ZH-HANS", "is_font_friendly": false},
             {"def_type": "LanguageDef", "def_identifier": "EN", "is_font_friendly": true}])");
    // Comparing with a filled optional tells a known "false" from no answer at all, which is what
    // the check before the load expects.
    EXPECT_EQ(provider->languageDefIsFontFriendly("ZH-HANS"), std::optional<bool>(false));
    EXPECT_EQ(provider->languageDefIsFontFriendly("EN"), std::optional<bool>(true));
}
