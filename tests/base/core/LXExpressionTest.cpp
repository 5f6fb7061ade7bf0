// Evaluating content expressions: single-precision arithmetic with its
// right-to-left grouping, comparisons of numbers and texts, functions, name
// lookup in dictionaries, objects and lists, self paths, assignments, and the
// caller's default whenever the text does not parse or the evaluation fails.

#include "base/core/expression/LXExpression.h"
#include "base/core/expression/LXDataSource.h"
#include "platform/foundation/Random.h"

#include "platform/foundation/Class.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using platform::Value;

namespace {

class LXTestPet : public platform::Object {
    QV_DECLARE_CLASS(LXTestPet)
public:
    LXTestPet() = default;
    explicit LXTestPet(int32_t level)
        : m_level(level)
    {
    }
    int32_t level() const { return m_level; }
    void setLevel(int32_t level) { m_level = level; }

private:
    int32_t m_level = 0;
};

// Like the store's amounts: answers an integer and a float, but no boolean.
class LXTestAmount : public platform::Object {
    QV_DECLARE_CLASS(LXTestAmount)
public:
    LXTestAmount() = default;
    explicit LXTestAmount(float amount)
        : m_amount(amount)
    {
    }
    int32_t intValue() const { return static_cast<int32_t>(m_amount); }
    float floatValue() const { return m_amount; }

private:
    float m_amount = 0;
};

class LXTestPlayer : public platform::Object {
    QV_DECLARE_CLASS(LXTestPlayer)
public:
    int32_t level() const { return m_level; }
    void setLevel(int32_t level) { m_level = level; }
    std::string name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    int32_t xp() const { return 1500; }
    std::vector<Ref<LXTestPet>> pets() const { return m_pets; }
    void setPets(std::vector<Ref<LXTestPet>> pets) { m_pets = std::move(pets); }
    Value stats() const { return m_stats; }
    void setStats(Value stats) { m_stats = std::move(stats); }
    Ref<LXTestAmount> coins() const { return m_coins; }
    void setCoins(Ref<LXTestAmount> coins) { m_coins = std::move(coins); }

private:
    int32_t m_level = 7;
    std::string m_name = "Mo";
    std::vector<Ref<LXTestPet>> m_pets;
    Value m_stats;
    Ref<LXTestAmount> m_coins;
};

QV_DEFINE_CLASS(LXTestPet, platform::Object, builder)
{
    builder.property("level", &LXTestPet::level, &LXTestPet::setLevel);
}

QV_DEFINE_CLASS(LXTestAmount, platform::Object, builder)
{
    builder.property("intValue", &LXTestAmount::intValue);
    builder.property("floatValue", &LXTestAmount::floatValue);
}

QV_DEFINE_CLASS(LXTestPlayer, platform::Object, builder)
{
    builder.property("level", &LXTestPlayer::level, &LXTestPlayer::setLevel);
    builder.property("name", &LXTestPlayer::name, &LXTestPlayer::setName);
    builder.property("xp", &LXTestPlayer::xp);
    builder.property("pets", &LXTestPlayer::pets, &LXTestPlayer::setPets);
    builder.property("stats", &LXTestPlayer::stats, &LXTestPlayer::setStats);
    builder.property("coins", &LXTestPlayer::coins, &LXTestPlayer::setCoins);
}

Ref<LXTestPlayer> samplePlayer()
{
    Ref<LXTestPlayer> player = makeRef<LXTestPlayer>();
    player->setPets({ makeRef<LXTestPet>(2), makeRef<LXTestPet>(5), makeRef<LXTestPet>(9) });
    player->setStats(Value::dictionary({ { "wins", 3 }, { "history", Value::array({ 1, 2 }) } }));
    player->setCoins(makeRef<LXTestAmount>(250.75f));
    return player;
}

Value sampleData()
{
    return Value::dictionary({
        { "category", "Button" },
        { "first", "abc" },
        { "second", "abd" },
        { "price", 120 },
        { "three", 3.0 },
        { "answer", " 42abc" },
        { "player",
            Value::dictionary({ { "level", 7 }, { "name", "Mo" },
                { "pets",
                    Value::array(
                        { Value::dictionary({ { "level", 2 } }), Value::dictionary({ { "level", 5 } }) }) } }) },
    });
}

constexpr int32_t kNoInteger = -999;
constexpr float kNoFloat = -999.0f;

// The result of an evaluation that reaches its end, or nothing when it gives the default.
struct Outcome {
    bool failed;
    bool boolean;
    int32_t integer;
    float floating;
};

Outcome evaluate(const std::string& text, const LXDataSource& source = {})
{
    Ref<LXExpression> expression = LXExpression::initWithExpressionString(text);
    bool asTrue = expression->boolValueWithDefault_dataSource(true, source);
    bool asFalse = expression->boolValueWithDefault_dataSource(false, source);
    int32_t integer = expression->integerValueWithDefault_dataSource(kNoInteger, source);
    float floating = expression->floatValueWithDefault_dataSource(kNoFloat, source);
    bool failed = asTrue != asFalse;
    EXPECT_EQ(failed, integer == kNoInteger) << text;
    EXPECT_EQ(failed, floating == kNoFloat) << text;
    return { failed, asTrue, integer, floating };
}

void expectFloat(float actual, float expected, const std::string& text)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << text << " gave " << actual;
    else
        EXPECT_EQ(actual, expected) << text;
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(Core_LXExpression, ArithmeticGroupsToTheRightInSinglePrecision)
{
    struct Case {
        const char* text;
        float floating;
        int32_t integer;
        bool boolean;
    };
    const Case cases[] = {
        { "1 - 2 - 3", 2, 2, true }, // 1 - (2 - 3)
        { "8 / 4 / 2", 4, 4, true }, // 8 / (4 / 2)
        { "10 - 4 + 3", 3, 3, true },
        { "10 - 2 * 3", 4, 4, true },
        { "(10 - 2) * 3", 24, 24, true },
        { "7 / 2", 3.5f, 3, true },
        { "-7 / 2", -3.5f, -3, true },
        { "-(2 + 3)", -5, -5, true },
        { "+4", 4, 4, true },
        { "1.5 * 2", 3, 3, true },
        { "16777216 + 1", 16777216, 16777216, true }, // not 16777217: single precision
        { "2147483647 + 1", 2147483648.0f, INT32_MAX, true },
        { "0 - 2147483647 - 2", -2147483648.0f, INT32_MIN, true },
        { "3000000000", -1294967296.0f, -1294967296, true }, // the literal wraps
        { "1 / 0", kInfinity, INT32_MAX, true },
        { "-1 / 0", -kInfinity, INT32_MIN, true },
        { "0 / 0", kNaN, 0, true },
        { "1 +", 1, 1, true }, // an empty operand is 0
        { "+", 0, 0, false },
        { "0.5", 0.5f, 0, true },
        { "price * 3 / 2 - player.level", 173, 173, true },
    };
    LXDataSource data = sampleData();
    for (const Case& c : cases) {
        Outcome outcome = evaluate(c.text, data);
        ASSERT_FALSE(outcome.failed) << c.text;
        expectFloat(outcome.floating, c.floating, c.text);
        EXPECT_EQ(outcome.integer, c.integer) << c.text;
        EXPECT_EQ(outcome.boolean, c.boolean) << c.text;
    }
}

TEST(Core_LXExpression, ComparisonsUseNumbersUnlessALiteralTextIsInvolved)
{
    const std::pair<const char*, bool> cases[] = {
        { "category == \"Button\"", true }, { "category != \"Button\"", false }, { "category < \"Button\"", false },
        { "first == second", true }, // two variables compare as numbers: both 0
        { "1 + 2 == \"3\"", false }, // the sum's text is "true"
        { "(1 < 2) == \"true\"", true }, { "3 == \"3\"", true }, { "1.5 == \"1.500000\"", true },
        { "-2 == \"-2.000000\"", true }, { "min(1, 2) == \"1.000000\"", true }, { "three == \"3\"", true },
        { "player.level == \"7\"", true }, { "missing == \"\"", false }, // nothing has no text
        { "missing != \"\"", true }, { "\"5\" > 3", false }, { "\"a\" == \"a\"", true }, { "0 / 0 == 0 / 0", false },
        { "0 / 0 != 0 / 0", true }, { "1 < 2 < 3", false }, // 1 < (2 < 3), and 2 < 3 is 1
        { "true == 1", true }, { "player.level >= 7 && price < 200", true }, { "!price == 120", false },
        { "!(price == 121)", true }, { "answer == 42", true }, // a looked-up text reads as its leading number
    };
    LXDataSource data = sampleData();
    for (const auto& [text, expected] : cases) {
        Outcome outcome = evaluate(text, data);
        ASSERT_FALSE(outcome.failed) << text;
        EXPECT_EQ(outcome.boolean, expected) << text;
    }
}

TEST(Core_LXExpression, TextsReadAsBooleansAndNumbersByTheirLeadingCharacters)
{
    struct Case {
        const char* text;
        bool boolean;
        int32_t integer;
        float floating;
    };
    const Case cases[] = {
        { "\"yes\"", true, 0, 0 },
        { "\"True\"", true, 0, 0 },
        { "\"no\"", false, 0, 0 },
        { "\"  -007.5e1x\"", true, -7, -75 },
        { "\"0\"", false, 0, 0 },
        { "\"00010\"", true, 10, 10 },
        { "\"99999999999\"", true, INT32_MAX, 99999999999.0f },
        { "\"\"", false, 0, 0 },
    };
    for (const Case& c : cases) {
        Outcome outcome = evaluate(c.text);
        ASSERT_FALSE(outcome.failed) << c.text;
        EXPECT_EQ(outcome.boolean, c.boolean) << c.text;
        EXPECT_EQ(outcome.integer, c.integer) << c.text;
        EXPECT_EQ(outcome.floating, c.floating) << c.text;
    }
}

TEST(Core_LXExpression, FunctionsAndCounts)
{
    struct Case {
        const char* text;
        float floating; // NaN: fails and gives the default
    };
    const Case cases[] = {
        { "min(3, 4, 5)", 3 },
        { "min(4 3)", 3 },
        { "max(2, 9)", 9 },
        { "log(1000)", 3 },
        { "count(player.pets)", 2 },
        { "count(player)", 3 },
        { "count(5)", 0 },
        { "count(\"abc\")", 0 },
        { "count(missing)", 0 },
        { "min(1, 2) * 2 + count(player.pets)", 4 },
    };
    LXDataSource data = sampleData();
    for (const Case& c : cases) {
        Outcome outcome = evaluate(c.text, data);
        ASSERT_FALSE(outcome.failed) << c.text;
        EXPECT_EQ(outcome.floating, c.floating) << c.text;
    }
    // max keeps a when a is not smaller: a not-a-number stays.
    EXPECT_TRUE(std::isnan(evaluate("max(0 / 0, 1)").floating));

    // A missing argument, or a call asked for its value, gives the default.
    for (const char* text : { "min(3)", "max()", "log()", "count()", "count(count(player.pets))" })
        EXPECT_TRUE(evaluate(text, data).failed) << text;
    // A call's boolean and integer go through its truncated float.
    EXPECT_EQ(evaluate("min(0.5, 1)").integer, 0);
    EXPECT_FALSE(evaluate("min(0.5, 1)").boolean);
}

TEST(Core_LXExpression, RandScalesADrawOfTheSharedGenerator)
{
    platform::Random::seed(20240611);
    Ref<LXExpression> tenths = LXExpression::initWithExpressionString("rand(10)");
    Ref<LXExpression> unit = LXExpression::initWithExpressionString("rand()");
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        int32_t value = tenths->integerValueWithDefault(-1);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 10);
        sawLow |= value == 0;
        sawHigh |= value == 9;
        float u = unit->floatValue();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        // Only the few draws that round to 2^31 (1 in 2^25) read as true.
        EXPECT_FALSE(unit->boolValue());
    }
    EXPECT_TRUE(sawLow && sawHigh);
}

TEST(Core_LXExpression, LogicalOperatorsEvaluateTheRightOperandOnlyWhenNeeded)
{
    const std::pair<const char*, bool> cases[] = {
        { "false && (x = 1)", false },
        { "true || (x = 1)", false },
        { "true && (x = 1)", true },
        { "false || (x = 1)", true },
    };
    for (const auto& [text, stores] : cases) {
        Value data = Value::dictionary({ { "x", 0 } });
        evaluate(text, LXDataSource::mutableValues(data));
        EXPECT_EQ(data["x"].intValue(), stores ? 1 : 0) << text;
    }
}

TEST(Core_LXExpression, NamesReadNothingForMissingEntriesButFailForMissingProperties)
{
    LXDataSource data = sampleData();
    // A missing dictionary entry, or anything under it, reads as nothing: no default.
    for (const char* text : { "missing", "missing.level", "player.missing.level" }) {
        Outcome outcome = evaluate(text, data);
        ASSERT_FALSE(outcome.failed) << text;
        EXPECT_EQ(outcome.integer, 0);
        EXPECT_FALSE(outcome.boolean);
    }
    // A property the object lacks, an object without the reading asked for, and a
    // number walked into give the default.
    Ref<LXTestPlayer> model = samplePlayer();
    LXDataSource player = model;
    for (const char* text : { "nope", "pets.nope", "stats.wins.more", "player", "player.pets" }) {
        const LXDataSource& source = std::string(text).starts_with("player") ? data : player;
        EXPECT_TRUE(evaluate(text, source).failed) << text;
    }
    // No data source at all: every name is nothing.
    EXPECT_EQ(evaluate("player.level + 1").integer, 1);
}

TEST(Core_LXExpression, ObjectsAreReadThroughTheirDeclaredProperties)
{
    Ref<LXTestPlayer> player = samplePlayer();
    const std::pair<const char*, float> cases[] = {
        { "level * 2", 14 },
        { "xp / 1000", 1.5f },
        { "stats.wins", 3 },
        { "count(stats.history)", 2 },
        { "count(pets)", 3 },
        { "name == \"Mo\"", 1 },
    };
    for (const auto& [text, expected] : cases) {
        Outcome outcome = evaluate(text, player);
        ASSERT_FALSE(outcome.failed) << text;
        EXPECT_EQ(outcome.floating, expected) << text;
    }
    // An amount answers its integer and float, but has no boolean: the default.
    Ref<LXExpression> coins = LXExpression::initWithExpressionString("coins");
    EXPECT_EQ(coins->floatValueWithDefault_dataSource(kNoFloat, player), 250.75f);
    EXPECT_EQ(coins->integerValueWithDefault_dataSource(kNoInteger, player), 250);
    EXPECT_TRUE(coins->boolValueWithDefault_dataSource(true, player));
    EXPECT_FALSE(coins->boolValueWithDefault_dataSource(false, player));

    // An object held in a dictionary is read the same way.
    {
        Value data = Value::dictionary({ { "player", player } });
        EXPECT_EQ(evaluate("player.level + player.stats.wins", data).integer, 10);
    }

    // The data source does not keep the object: once it is gone, names are nothing.
    LXDataSource weak = player;
    player = nullptr;
    Outcome gone = evaluate("level + 1", weak);
    EXPECT_FALSE(gone.failed);
    EXPECT_EQ(gone.integer, 1);
}

TEST(Core_LXExpression, AListReachedPartWayAnswersForEachElement)
{
    Ref<LXTestPlayer> player = samplePlayer();
    Ref<LXExpression> levels = LXExpression::initWithExpressionString("pets.level");
    levels->setDataSource(player);
    EXPECT_EQ(levels->dataSource().valueForKeyPath("pets.level"), Value::array({ 2, 5, 9 }));

    LXDataSource data = sampleData();
    EXPECT_EQ(data.valueForKeyPath("player.pets.level"), Value::array({ 2, 5 }));
    EXPECT_EQ(evaluate("count(player.pets.level)", data).integer, 2);
    EXPECT_EQ(evaluate("count(player.pets.missing)", data).integer, 2); // a list of nothings
    // A list has no number reading.
    EXPECT_TRUE(evaluate("player.pets.level", data).failed);
    // Lists inside lists answer as lists of lists.
    Value nested
        = Value::dictionary({ { "rows", Value::array({ Value::array({ Value::dictionary({ { "v", 1 } }) }) }) } });
    EXPECT_EQ(LXDataSource(nested).valueForKeyPath("rows.v"), Value::array({ Value::array({ 1 }) }));
}

TEST(Core_LXExpression, SelfPathsReadTheSelfObjectWhenOneIsSet)
{
    Ref<LXTestPlayer> self = samplePlayer();
    self->setLevel(12);
    Value data = Value::dictionary({ { "self", Value::dictionary({ { "level", 3 } }) }, { "level", 4 } });

    Ref<LXExpression> expression = LXExpression::initWithExpressionString("self.level + level");
    EXPECT_EQ(expression->integerValueWithDefault_dataSource(-1, data), 7); // no self object: "self.level" as it stands
    expression->setSelfObject(self.get());
    EXPECT_EQ(expression->integerValueWithDefault_dataSource(-1, data), 16);

    // The self object is not kept; once it is gone the path goes to the data source again.
    self = nullptr;
    EXPECT_EQ(expression->selfObject(), nullptr);
    EXPECT_EQ(expression->integerValueWithDefault_dataSource(-1, data), 7);
}

TEST(Core_LXExpression, AssignmentsStoreNumbersIntoAMutableDataSource)
{
    struct Case {
        const char* text;
        float result;
        const char* key;
        float stored;
    };
    const Case cases[] = {
        { "x = 5", 5, "x", 5 }, { "x += 2", 5, "x", 5 }, { "x -= 1 + 1", 1, "x", 1 }, // x - (1 + 1)
        { "x *= x", 9, "x", 9 }, { "x /= 0", kInfinity, "x", kInfinity }, { "y = x > 1", 1, "y", 1 },
        { "= 5", 5, "x", 3 }, // an empty left operand only yields the value
    };
    for (const Case& c : cases) {
        Value data = Value::dictionary({ { "x", 3 } });
        Ref<LXExpression> expression = LXExpression::initWithExpressionString(c.text);
        EXPECT_EQ(expression->floatValueWithDefault_dataSource(kNoFloat, LXDataSource::mutableValues(data)), c.result)
            << c.text;
        EXPECT_EQ(data[c.key].floatValue(), c.stored) << c.text;
    }

    // A stored result is a number object.
    Value data = Value::dictionary();
    EXPECT_TRUE(LXExpression::initWithExpressionString("x = 5")->boolValueWithDefault_dataSource(
        false, LXDataSource::mutableValues(data)));
    EXPECT_TRUE(data["x"].isNumber());
    EXPECT_EQ(data["x"].intValue(), 5);

    // Nested entries are changed in place; nothing reached part-way stores nothing.
    Value tree = sampleData();
    Value before = tree;
    EXPECT_EQ(evaluate("player.level = 9", LXDataSource::mutableValues(tree)).integer, 9);
    EXPECT_EQ(tree.valueForKeyPath("player.level").intValue(), 9);
    EXPECT_EQ(before.valueForKeyPath("player.level").intValue(), 7); // copies are untouched
    EXPECT_EQ(evaluate("missing.level = 9", LXDataSource::mutableValues(tree)).integer, 9);
    EXPECT_FALSE(tree.contains("missing"));
    // A list reached part-way stores into each element.
    evaluate("player.pets.level = 1", LXDataSource::mutableValues(tree));
    EXPECT_EQ(tree.valueForKeyPath("player.pets").at(1)["level"].intValue(), 1);
}

TEST(Core_LXExpression, AssignmentsThatCannotStoreGiveTheDefault)
{
    // An unchangeable dictionary, a left side that is not a variable, a text walked into.
    Value data = Value::dictionary({ { "x", 3 }, { "name", "Mo" } });
    EXPECT_TRUE(evaluate("x = 5", data).failed);
    EXPECT_EQ(data["x"].intValue(), 3);
    EXPECT_TRUE(evaluate("3 = 5", LXDataSource::mutableValues(data)).failed);
    EXPECT_TRUE(evaluate("name.first = 5", LXDataSource::mutableValues(data)).failed);

    // Objects: a declared writable property stores; a missing or read-only one fails.
    Ref<LXTestPlayer> player = samplePlayer();
    EXPECT_EQ(evaluate("level += 1", player).integer, 10); // the third of four evaluations
    EXPECT_EQ(player->level(), 11);
    EXPECT_EQ(evaluate("pets.level = 4", player).integer, 4);
    EXPECT_EQ(player->pets()[2]->level(), 4);
    EXPECT_TRUE(evaluate("nope = 1", player).failed);
    EXPECT_TRUE(evaluate("xp = 1", player).failed);
    // A dictionary handed out by a property is a copy: storing into it fails.
    EXPECT_TRUE(evaluate("stats.wins = 1", player).failed);

    // What was stored before a later failure stays stored.
    Ref<LXExpression> partial = LXExpression::initWithExpressionString("(level = 2) + nope");
    EXPECT_EQ(partial->integerValueWithDefault_dataSource(-1, player), -1);
    EXPECT_EQ(player->level(), 2);

    // The self object is never written: "self." paths store into the data source.
    Value source = Value::dictionary({ { "self", Value::dictionary({ { "level", 3 } }) } });
    Ref<LXExpression> selfStore = LXExpression::initWithExpressionString("self.level = 20");
    selfStore->setSelfObject(player.get());
    selfStore->evaluate();
    selfStore->floatValueWithDefault_dataSource(0, LXDataSource::mutableValues(source));
    EXPECT_EQ(player->level(), 2);
    EXPECT_EQ(source.valueForKeyPath("self.level").intValue(), 20);
}

TEST(Core_LXExpression, TheOwnDataSourceIsBackAfterEveryEvaluationWithAnother)
{
    Ref<LXExpression> expression = LXExpression::expressionWithExpressionString("level * 10 + nope");
    Value first = Value::dictionary({ { "level", 1 }, { "nope", 0 } });
    expression->setDataSource(first);
    Ref<LXTestPlayer> player = samplePlayer(); // has no "nope": its evaluation fails

    EXPECT_EQ(expression->integerValueWithDefault_dataSource(-1, player), -1);
    EXPECT_EQ(expression->integerValueWithDefault(-1), 10);
    EXPECT_EQ(expression->integerValueWithDefault_dataSource(-1, Value::dictionary({ { "level", 4 } })), 40);
    EXPECT_EQ(expression->integerValue(), 10);
    EXPECT_TRUE(expression->evaluate());

    // Also after a text that does not parse.
    Ref<LXExpression> broken = LXExpression::initWithExpressionString("min(");
    broken->setDataSource(first);
    EXPECT_FALSE(broken->boolValueWithDefault_dataSource(false, player));
    EXPECT_EQ(broken->dataSource().valueForKeyPath("level").intValue(), 1);
}

TEST(Core_LXExpression, ExpressionsFoundInADataSourceAreEvaluatedInTurn)
{
    Ref<LXExpression> bonus = LXExpression::initWithExpressionString("2 + 3");
    Value data = Value::dictionary({ { "bonus", bonus } });
    EXPECT_EQ(evaluate("bonus * 2", data).integer, 10);

    // An expression that reaches itself ends with the default instead of recursing for ever.
    Ref<LXExpression> loop = LXExpression::initWithExpressionString("again + 1");
    loop->setDataSource(Value::dictionary({ { "again", loop } }));
    EXPECT_EQ(loop->integerValueWithDefault(-1), -1);
    loop->setDataSource({}); // breaks the cycle the dictionary made
}

TEST(Core_LXExpression, EvaluateFailsOnlyForATextThatDoesNotParse)
{
    Ref<LXTestPlayer> player = samplePlayer();
    Ref<LXExpression> failing = LXExpression::initWithExpressionString("nope");
    failing->setDataSource(player);
    EXPECT_EQ(failing->integerValueWithDefault(-1), -1);
    EXPECT_TRUE(failing->evaluate());
    EXPECT_FALSE(LXExpression::initWithExpressionString("()")->evaluate());

    Value counters = Value::dictionary({ { "visits", 1 } });
    Ref<LXExpression> increment = LXExpression::initWithExpressionString("visits += 1");
    increment->setDataSource(LXDataSource::mutableValues(counters));
    EXPECT_TRUE(increment->evaluate());
    EXPECT_EQ(counters["visits"].intValue(), 2);
}
