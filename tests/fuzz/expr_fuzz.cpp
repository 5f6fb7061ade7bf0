// Fuzzes content expressions: any bytes as an expression text, parsed,
// printed and evaluated as boolean, integer and float against every kind of
// data source (none, a read-only dictionary, a mutable one, a model object)
// with a self object. Properties checked: nothing crashes, overflows or runs
// away; a text that does not parse gives exactly the defaults and prints
// nothing; a parsed one prints something; the data source in place before an
// evaluation is back after it; equal texts share one cached expression.

#include "base/core/expression/LXDataSource.h"
#include "base/core/expression/LXExpression.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Value.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using platform::Value;

namespace {

class FuzzPet : public platform::Object {
    QV_DECLARE_CLASS(FuzzPet)
public:
    FuzzPet() = default;
    explicit FuzzPet(int32_t level)
        : m_level(level)
    {
    }
    int32_t level() const { return m_level; }
    void setLevel(int32_t level) { m_level = level; }
    std::string name() const { return "Pip"; }

private:
    int32_t m_level = 0;
};

class FuzzPlayer : public platform::Object {
    QV_DECLARE_CLASS(FuzzPlayer)
public:
    int32_t level() const { return m_level; }
    void setLevel(int32_t level) { m_level = level; }
    float coins() const { return m_coins; }
    void setCoins(float coins) { m_coins = coins; }
    std::vector<Ref<FuzzPet>> pets() const { return m_pets; }
    void setPets(std::vector<Ref<FuzzPet>> pets) { m_pets = std::move(pets); }
    Value stats() const { return m_stats; }
    void setStats(Value stats) { m_stats = std::move(stats); }

private:
    int32_t m_level = 7;
    float m_coins = 12.5f;
    std::vector<Ref<FuzzPet>> m_pets;
    Value m_stats;
};

QV_DEFINE_CLASS(FuzzPet, platform::Object, builder)
{
    builder.property("level", &FuzzPet::level, &FuzzPet::setLevel);
    builder.property("name", &FuzzPet::name);
}

QV_DEFINE_CLASS(FuzzPlayer, platform::Object, builder)
{
    builder.property("level", &FuzzPlayer::level, &FuzzPlayer::setLevel);
    builder.property("coins", &FuzzPlayer::coins, &FuzzPlayer::setCoins);
    builder.property("pets", &FuzzPlayer::pets, &FuzzPlayer::setPets);
    builder.property("stats", &FuzzPlayer::stats, &FuzzPlayer::setStats);
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct World {
    Ref<FuzzPlayer> player;
    Ref<LXExpression> rule;
    Value data;
};

// Assignments may change the model; every evaluation starts from the same one.
void resetPlayer(FuzzPlayer& player)
{
    player.setLevel(7);
    player.setCoins(12.5f);
    player.setPets({ makeRef<FuzzPet>(2), makeRef<FuzzPet>(5) });
    player.setStats(Value::dictionary({ { "wins", 3 }, { "list", Value::array({ 1, "two", Value() }) } }));
}

World makeWorld()
{
    World world;
    world.player = makeRef<FuzzPlayer>();
    resetPlayer(*world.player);
    world.rule = LXExpression::initWithExpressionString("level * 2 + 1");
    world.data = Value::dictionary({
        { "a", 1 },
        { "b", 2.5 },
        { "x", 0 },
        { "s", "Button" },
        { "t", " -12.5e1" },
        { "n", Value() },
        { "big", 1e300 },
        { "player", world.player },
        { "rule", world.rule },
        { "self", Value::dictionary({ { "level", 4 } }) },
        { "items",
            Value::array(
                { Value::dictionary({ { "a", 1 } }), 2, Value::array({ Value::dictionary({ { "a", 3 } }) }) }) },
        { "d", Value::dictionary({ { "a", Value::dictionary({ { "b", 9 } }) } }) },
    });
    return world;
}

struct Readings {
    bool boolean;
    int32_t integer;
    float floating;
};

Readings readAll(LXExpression& expression, const LXDataSource& source, const Readings& defaults)
{
    return { expression.boolValueWithDefault_dataSource(defaults.boolean, source),
        expression.integerValueWithDefault_dataSource(defaults.integer, source),
        expression.floatValueWithDefault_dataSource(defaults.floating, source) };
}

bool same(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Random::seed(1);
    std::string text(reinterpret_cast<const char*>(data), size);
    static World world = makeWorld();

    Ref<LXExpression> expression = LXExpression::initWithExpressionString(text);
    bool parsed = expression->parse();
    std::string printed = expression->description();
    require(parsed == !printed.empty());

    const Readings defaults { true, -12345, -0.5f };
    if (!parsed) {
        Readings none = readAll(*expression, {}, defaults);
        require(
            none.boolean == defaults.boolean && none.integer == defaults.integer && none.floating == defaults.floating);
        require(!expression->evaluate());
        return 0;
    }

    // The self object and the own data source stay in place around every evaluation.
    expression->setSelfObject(world.player.get());
    expression->setDataSource(world.data);
    (void)readAll(*expression, {}, defaults);
    (void)readAll(*expression, world.data, defaults);
    Value scratch = world.data;
    (void)readAll(*expression, LXDataSource::mutableValues(scratch), defaults);
    (void)readAll(*expression, world.player, defaults);
    require(expression->dataSource().valueForKeyPath("s") == Value("Button"));
    require(expression->selfObject().get() == world.player.get());

    // Evaluation from the same state gives the same readings.
    resetPlayer(*world.player);
    platform::Random::seed(7);
    Readings first = readAll(*expression, world.data, defaults);
    resetPlayer(*world.player);
    platform::Random::seed(7);
    Readings again = readAll(*expression, world.data, defaults);
    require(first.boolean == again.boolean && first.integer == again.integer && same(first.floating, again.floating));
    require(expression->evaluate());

    resetPlayer(*world.player);

    Ref<LXExpression> cached = LXExpression::expressionWithExpressionString(text);
    require(LXExpression::expressionWithExpressionString(text).get() == cached.get());
    return 0;
}
