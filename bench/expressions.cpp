// Content expressions, per call:
//   EvaluatePriceWithDictionary  a cached price expression (a few operators, two
//                                data-source reads) against a dictionary
//   EvaluatePriceWithObject      the same against a model object's properties
//   LookUpSharedExpression       finding the shared expression for a text
//   ParseNewText                 making and parsing an expression for a new text
// Prints nanoseconds per call.

#include "base/core/expression/LXDataSource.h"
#include "base/core/expression/LXExpression.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Value.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Both evaluation benchmarks run the same price text through floatValueWithDefault_dataSource, one
// over a dictionary and one over a BenchItem, and check the result once after timing. The two
// sources carry equal values, so their times can be compared and both must give 120 * (100 - 15) /
// 100 + 5 = 107. The other two benchmarks stop short of evaluating: one fetches the expression for
// the text, the other builds and parses one on every pass.
constexpr const char* kPrice = "price * (100 - discount) / 100 + 5";

class BenchItem : public platform::Object {
    QV_DECLARE_CLASS(BenchItem)
public:
    int32_t price() const { return 120; }
    int32_t discount() const { return 15; }
};

QV_DEFINE_CLASS(BenchItem, platform::Object, builder)
{
    // These names must match the identifiers in kPrice, which refers to the values by name.
    builder.property("price", &BenchItem::price);
    builder.property("discount", &BenchItem::discount);
}

void EvaluatePriceWithDictionary(benchmark::State& state)
{
    Ref<LXExpression> expression = LXExpression::expressionWithExpressionString(kPrice);
    LXDataSource data = platform::Value::dictionary(
        { { "price", 120 }, { "discount", 15 }, { "player", platform::Value::dictionary({ { "level", 7 } }) } });
    for (auto _ : state)
        benchmark::DoNotOptimize(expression->floatValueWithDefault_dataSource(0.0f, data));
    // The fallback is 0, so an evaluation that merely returned it fails here instead of passing as
    // a price.
    if (expression->floatValueWithDefault_dataSource(0.0f, data) != 107.0f)
        state.SkipWithError("wrong price");
}

void EvaluatePriceWithObject(benchmark::State& state)
{
    Ref<LXExpression> expression = LXExpression::expressionWithExpressionString(kPrice);
    Ref<BenchItem> item = makeRef<BenchItem>();
    LXDataSource data = item;
    for (auto _ : state)
        benchmark::DoNotOptimize(expression->floatValueWithDefault_dataSource(0.0f, data));
    if (expression->floatValueWithDefault_dataSource(0.0f, data) != 107.0f)
        state.SkipWithError("wrong price");
}

void LookUpSharedExpression(benchmark::State& state)
{
    // Keeps a reference for the whole loop, so the expression outlives each temporary result
    // below.
    Ref<LXExpression> held = LXExpression::expressionWithExpressionString(kPrice);
    std::string text = kPrice;
    for (auto _ : state)
        benchmark::DoNotOptimize(LXExpression::expressionWithExpressionString(text));
}

void ParseNewText(benchmark::State& state)
{
    std::string text = kPrice;
    for (auto _ : state) {
        // Creates a separate object on each pass and calls parse() explicitly, so construction,
        // parsing and release all fall inside the timed loop.
        Ref<LXExpression> expression = LXExpression::initWithExpressionString(text);
        benchmark::DoNotOptimize(expression->parse());
    }
}

} // namespace

BENCHMARK(EvaluatePriceWithDictionary)->Unit(benchmark::kNanosecond);
BENCHMARK(EvaluatePriceWithObject)->Unit(benchmark::kNanosecond);
BENCHMARK(LookUpSharedExpression)->Unit(benchmark::kNanosecond);
BENCHMARK(ParseNewText)->Unit(benchmark::kNanosecond);

QV_BENCH_MAIN()
