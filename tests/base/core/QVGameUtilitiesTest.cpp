/*
 * Checks language choice, string lookups, duration and number texts, identifiers, coordinates and
 * version comparison in the game utilities. Texts come from an in-memory provider registered as a
 * service, and language and locale come from environment variables that each test sets. The
 * utilities keep the language after its first use, so a test that changes the environment must
 * call reset() before the change is seen. Most tests walk a table of inputs and expected texts.
 */
#include "base/core/QVGameUtilities.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Services.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>

namespace {

// A small string table and set of language definitions standing in for the data model's.
class InMemoryGameTexts : public QVGameUtilitiesProvider {
public:
    // The transparent comparator lets find() take a string_view key directly, without building a
    // std::string for each lookup.
    std::map<std::string, std::string, std::less<>> strings;
    std::map<std::string, bool, std::less<>> fontFriendly;
    bool qaServer = false;

    // A missing key returns a visible marker holding the key, never an empty text, so a failed
    // assertion shows which key was asked for.
    std::string stringForKey(std::string_view key) const override
    {
        auto found = strings.find(key);
        return found == strings.end() ? "<! " + std::string(key) + " !>" : found->second;
    }
    std::string stringForKey_replacements(std::string_view key, const Replacements& replacements) const override
    {
        std::string text = stringForKey(key);
        for (const auto& [name, value] : replacements) {
            const std::string placeholder = "{" + name + "}";
            // Replaces every occurrence and resumes after the inserted value. With "{amount}"
            // replaced by "5", the search goes on one character later, so a value that contains
            // its own placeholder can't loop for ever.
            for (size_t at = text.find(placeholder); at != std::string::npos;
                 at = text.find(placeholder, at + value.size()))
                text.replace(at, placeholder.size(), value);
        }
        return text;
    }
    // An empty optional means that no definition exists for the code, which is different from a
    // definition that says false.
    std::optional<bool> languageDefIsFontFriendly(std::string_view code) const override
    {
        auto found = fontFriendly.find(code);
        return found == fontFriendly.end() ? std::nullopt : std::optional<bool>(found->second);
    }
    bool isRunningQAServer() const override { return qaServer; }
};

class Core_QVGameUtilities : public ::testing::Test {
protected:
    // Blanks the locale variables so that the machine's own settings can't decide a result. The
    // reset comes last, so that a language kept from earlier use is dropped once the new
    // environment is in place.
    void SetUp() override
    {
        m_texts = makeRef<InMemoryGameTexts>();
        platform::Services::set<QVGameUtilitiesProvider>(m_texts);
        for (const char* name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG" })
            m_environment.set(name, "");
        QVGameUtilities::reset();
    }
    void TearDown() override { QVGameUtilities::reset(); }

    // Every duration key reads back as "<key>:{amount}".
    void addDurationKeys()
    {
        // Four units, two lengths and two numbers give 16 keys. As each text repeats its own key,
        // one comparison checks the chosen unit, length, number and amount together, as in
        // "time.minutes.short.plural:5".
        for (const char* unit : { "seconds", "minutes", "hours", "days" })
            for (const char* length : { "short", "long" })
                for (const char* number : { "singular", "plural" }) {
                    std::string key = std::string("time.") + unit + "." + length + "." + number;
                    m_texts->strings[key] = key + ":{amount}";
                }
    }

    Ref<InMemoryGameTexts> m_texts;
    testsupport::ScopedEnvironment m_environment;
};

} // namespace

TEST_F(Core_QVGameUtilities, LanguageIsTheFirstPreferredLanguageWhenSupportedExactly)
{
    EXPECT_EQ(QVGameUtilities::allSupportedLanguages(),
        (std::vector<std::string> { "EN", "FR", "DE", "ZH-HANS", "IT", "ES" }));
    struct Case {
        const char* languageList; // $LANGUAGE
        const char* locale; // $LANG
        const char* expected;
    };
    // LANGUAGE is a colon-separated list, and only its first entry counts: "pt_BR:fr" gives EN
    // although FR is supported. In LANG the encoding and modifier are ignored, so
    // "es_ES.UTF-8@euro" gives ES. Chinese depends on the region: zh_CN maps to ZH-HANS, while
    // zh_TW falls back to EN.
    const Case cases[] = {
        { "en_GB", "", "EN" },
        { "fr_CA", "", "EN" }, // only exact codes match
        { "fr", "", "FR" },
        { "zh-Hans", "", "ZH-HANS" },
        { "zh_CN", "", "ZH-HANS" },
        { "zh_TW", "", "EN" },
        { "pt_BR:fr", "", "EN" }, // the first preferred language decides
        { "", "de_DE.UTF-8", "DE" },
        { "", "it_IT", "IT" },
        { "", "es_ES.UTF-8@euro", "ES" },
        { "", "zh_CN.UTF-8", "ZH-HANS" },
        { "", "C", "EN" },
        { "", "", "EN" },
    };
    for (const Case& c : cases) {
        m_environment.set("LANGUAGE", c.languageList);
        m_environment.set("LANG", c.locale);
        // Without this, every row would be answered with the language settled by the first one.
        QVGameUtilities::reset();
        EXPECT_EQ(QVGameUtilities::language(), c.expected) << c.languageList << " / " << c.locale;
    }
}

TEST_F(Core_QVGameUtilities, LanguageIsFixedAtFirstUse)
{
    m_environment.set("LANGUAGE", "fr");
    EXPECT_EQ(QVGameUtilities::language(), "FR");
    // Changed with no reset in between, so the language already in use stays.
    m_environment.set("LANGUAGE", "de");
    EXPECT_EQ(QVGameUtilities::language(), "FR");
}

TEST_F(Core_QVGameUtilities, DebugOverrideAppliesOnlyAgainstTheQAServer)
{
    m_environment.set("LANGUAGE", "fr");
    // The override is stored at once and can be read back, but language() ignores it until the
    // provider reports the QA server.
    QVGameUtilities::setDebugLanguageOverride("DE");
    EXPECT_EQ(QVGameUtilities::debugLanguageOverride(), std::optional<std::string>("DE"));
    EXPECT_EQ(QVGameUtilities::language(), "FR");
    m_texts->qaServer = true;
    EXPECT_EQ(QVGameUtilities::language(), "DE");
    // The server flag is still true here, so the return to FR comes from clearing the override.
    // The override is consulted on each call and needs no reset.
    QVGameUtilities::setDebugLanguageOverride(std::nullopt);
    EXPECT_EQ(QVGameUtilities::language(), "FR");
}

TEST_F(Core_QVGameUtilities, FontFriendlinessFromTheLanguageDefinitionElseByLanguage)
{
    struct Case {
        const char* language;
        std::optional<bool> definition;
        bool expected;
    };
    // The first two rows give the default by language, true for EN and false for ZH-HANS. The last
    // two show a definition overruling that default in either direction.
    const Case cases[] = {
        { "en", std::nullopt, true },
        { "zh-Hans", std::nullopt, false },
        { "zh-Hans", true, true },
        { "en", false, false },
    };
    for (const Case& c : cases) {
        m_environment.set("LANGUAGE", c.language);
        QVGameUtilities::reset();
        // Drops the previous row's definition, which would otherwise still apply if the same
        // language came up again.
        m_texts->fontFriendly.clear();
        // Stored under the code that language() returns, such as "ZH-HANS" for "zh-Hans". This
        // must follow the reset, or the entry would be filed under the previous row's language.
        if (c.definition)
            m_texts->fontFriendly[QVGameUtilities::language()] = *c.definition;
        EXPECT_EQ(QVGameUtilities::languageIsFontFriendly(), c.expected) << c.language;
    }
}

TEST_F(Core_QVGameUtilities, PronounsComeFromTheStringTable)
{
    // Only one female form is supplied, so that the last assertion can look up a missing one.
    m_texts->strings = { { "gender.pronoun.male.objective", "him" }, { "gender.pronoun.male.possessive", "his" },
        { "gender.pronoun.male.nominative", "he" }, { "gender.pronoun.female.objective", "her" } };
    EXPECT_EQ(QVGameUtilities::genderPronoun_type(true, "nominative"), "he");
    EXPECT_EQ(QVGameUtilities::genderPronoun_type(false, "objective"), "her");
    // The dictionary keys leave out the gender: "gender.pronoun.male.objective" is returned as
    // "gender_pronoun_objective", so the same placeholder name serves both genders.
    EXPECT_EQ(QVGameUtilities::allGenderPronouns(true),
        platform::Value::dictionary({ { "gender_pronoun_objective", "him" }, { "gender_pronoun_possessive", "his" },
            { "gender_pronoun_nominative", "he" } }));
    EXPECT_EQ(QVGameUtilities::allGenderPronouns(false)["gender_pronoun_nominative"].stringValue(),
        "<! gender.pronoun.female.nominative !>");
}

TEST_F(Core_QVGameUtilities, DurationTextsPickUnitLengthAndNumber)
{
    addDurationKeys();
    struct Case {
        double seconds;
        bool doShort;
        const char* expected;
    };
    // A unit is used up to and including its limit: 60 seconds stays in seconds, 3600 in minutes
    // and 86400 in hours. Seconds are cut down, so 59.9 gives 59, while larger units round up, so
    // 61 seconds gives 2 minutes. The number form follows the resulting amount: 1.9 becomes 1 and
    // is singular, 0.5 becomes 0 and is plural. In the last row 1e12 / 86400 is about 11574074.07,
    // which gives 11574075.
    const Case cases[] = {
        { 0.5, false, "time.seconds.long.plural:0" },
        { 1, false, "time.seconds.long.singular:1" },
        { 1.9, true, "time.seconds.short.singular:1" },
        { 59.9, false, "time.seconds.long.plural:59" },
        { 60, false, "time.seconds.long.plural:60" },
        { 61, false, "time.minutes.long.plural:2" },
        { 300, true, "time.minutes.short.plural:5" },
        { 3600, false, "time.minutes.long.plural:60" },
        { 3601, false, "time.hours.long.plural:2" },
        { 86400, true, "time.hours.short.plural:24" },
        { 86401, false, "time.days.long.plural:2" },
        { 1e12, false, "time.days.long.plural:11574075" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVGameUtilities::formattedTimeDisplayForTime_doShort(c.seconds, c.doShort), c.expected) << c.seconds;
    // An exact multiple isn't rounded further: 120 / 60 gives 2, not 3.
    EXPECT_EQ(QVGameUtilities::shortFormattedTimeDisplayForTime(120), "time.minutes.short.plural:2");
}

TEST_F(Core_QVGameUtilities, TimeIntervalTextIsACountDownAboveAMinute)
{
    addDurationKeys();
    struct Case {
        double seconds;
        const char* expected;
    };
    // Up to 60 seconds the worded text is used, and above that a clock. Minutes are padded to two
    // digits, but hours are neither padded nor turned into days, so 26 hours reads "26:00:00". For
    // 3725 the parts are 1 hour, 2 minutes and 5 seconds.
    const Case cases[] = {
        { 1, "time.seconds.long.singular:1" },
        { 60, "time.seconds.long.plural:60" },
        { 61, "01:01" },
        { 125, "02:05" },
        { 3599, "59:59" },
        { 3600, "1:00:00" },
        { 3725, "1:02:05" },
        { 26 * 3600, "26:00:00" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVGameUtilities::formattedStringForTimeInterval(c.seconds), c.expected) << c.seconds;
}

TEST_F(Core_QVGameUtilities, NumbersInTheDecimalStyleOfTheLocale)
{
    struct Case {
        const char* locale;
        platform::Value number;
        const char* expected;
    };
    // Fractions are rounded to three digits and lose trailing zeros. The largest uint64_t can't be
    // held exactly by a double, and the magnitude of the smallest int64_t doesn't fit in int64_t,
    // so both rows catch a lossy conversion. Spanish leaves four digits ungrouped, and French
    // groups with a narrow no-break space.
    const Case cases[] = {
        { "en_US.UTF-8", 1234567, "1,234,567" },
        { "en_US", 999, "999" },
        { "en_US", -1234, "-1,234" },
        { "en_US", 1234.5678, "1,234.568" },
        { "en_US", 0.5, "0.5" },
        { "en_US", 2.0, "2" },
        { "en_US", std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,615" },
        { "en_US", std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808" },
        { "C", 1234, "1,234" },
        { "de_DE.UTF-8", 1234567.25, "1.234.567,25" },
        { "fr_FR", 1234567, "1\u202F234\u202F567" },
        { "es_ES", 1234, "1234" },
        { "es_ES", 12345, "12.345" },
    };
    for (const Case& c : cases) {
        // LC_ALL outranks the other locale variables, so it alone decides the row.
        m_environment.set("LC_ALL", c.locale);
        QVGameUtilities::reset();
        EXPECT_EQ(QVGameUtilities::formattedStringForNumber(c.number), c.expected)
            << c.locale << " " << c.number.description();
    }
}

TEST_F(Core_QVGameUtilities, TimeBasedIdentifierCountsTenThousandthsSince2001)
{
    // Declared before the override so that it is destroyed after it, and the override never refers
    // to a dead clock.
    platform::ManualClock clock(0, 1700000000.0);
    platform::Clock::ScopedOverride use(clock);
    // (1700000000 - 978307200) * 10000
    EXPECT_EQ(QVGameUtilities::generateTimeBasedUID(), 7216928000000);
    // Moves 1.5 units of a ten-thousandth of a second, of which only the whole one is counted.
    clock.advance(0.00015);
    EXPECT_EQ(QVGameUtilities::generateTimeBasedUID(), 7216928000001);
}

TEST_F(Core_QVGameUtilities, LocationReadsBothEntriesAsFloats)
{
    QVLocationCoordinate2D location = QVGameUtilities::locationForDict(
        platform::Value::dictionary({ { "latitude", 51.5074 }, { "longitude", "-0.1278" } }));
    // The expected values pass through float as well, because double(51.5074f) isn't equal to
    // 51.5074. The longitude is given as a string and is still read as a number.
    EXPECT_EQ(location.latitude, double(51.5074f));
    EXPECT_EQ(location.longitude, double(-0.1278f));
    QVLocationCoordinate2D none = QVGameUtilities::locationForDict(platform::Value());
    EXPECT_EQ(none.latitude, 0.0);
    EXPECT_EQ(none.longitude, 0.0);
}

TEST_F(Core_QVGameUtilities, SystemFeatures)
{
    struct Case {
        const char* version;
        const char* other;
        int order;
    };
    // Parts are compared as numbers, so 10.2 is above 9.9 although it sorts lower as text. A
    // missing part counts as zero, which makes "5" equal to "5.0", and a kernel suffix such as
    // "-18-amd64" doesn't disturb the result.
    const Case cases[] = {
        { "5.0", "5.0", 0 },
        { "5", "5.0", 0 },
        { "6.1.0-18-amd64", "5.0", 1 },
        { "4.19.0", "5.0", -1 },
        { "10.2", "9.9", 1 },
        { "5.0.1", "5.0", 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVGameUtilities::compareVersions(c.version, c.other), c.order) << c.version << " vs " << c.other;

    EXPECT_FALSE(QVGameUtilities::osSupportsICloud());
    // Must come before the registration below, since support is decided by whether a class of that
    // name is registered.
    EXPECT_FALSE(QVGameUtilities::osSupportsTwitter());
    platform::Class::registerClass("TWTweetComposeViewController", "NSObject", nullptr);
    EXPECT_TRUE(QVGameUtilities::osSupportsTwitter());
}

TEST_F(Core_QVGameUtilities, WithoutAProviderTextsReadAsMissingKeys)
{
    platform::Services::remove<QVGameUtilitiesProvider>();
    EXPECT_EQ(QVGameUtilities::genderPronoun_type(true, "objective"), "<! gender.pronoun.male.objective !>");
    // The marker has no {amount} placeholder, so the number 5 doesn't appear, but the key still
    // shows that the short plural for seconds was chosen.
    EXPECT_EQ(QVGameUtilities::formattedTimeDisplayForTime_doShort(5, true), "<! time.seconds.short.plural !>");
    m_environment.set("LANGUAGE", "zh-Hans");
    // With no provider there is no definition to ask, so the default by language applies, and that
    // is false for ZH-HANS.
    EXPECT_FALSE(QVGameUtilities::languageIsFontFriendly());
}
