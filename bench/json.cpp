// JSON reading and writing on a 20 MB definitions-like document:
//   parseJSON into Value        vs  simdjson's DOM parse alone of the same bytes
//   toJSON of that Value        vs  RapidJSON's Writer<StringBuffer> of the same data
// Prints MB/s per run (and page faults per iteration, which dominate on
// machines where fresh memory is expensive; and the parsed tree's memory), then the
// two ratios (of the medians under --benchmark_repetitions). Then the reading of one
// object of 10^3 to 10^6 distinct keys, whose time per key must stay flat.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

// A small deterministic generator (64-bit LCG), so every run sees the same bytes.
class Random {
public:
    uint32_t next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(m_state >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }

private:
    uint64_t m_state = 0x5eed;
};

const char* const kWords[] = { "hut", "pet", "garden", "fountain", "bakery", "lantern", "river", "stone", "meadow",
    "cosy", "golden", "tiny", "ancient", "bright", "café", "naïve", "über", "森", "ribbon", "quill" };
const char* const kKeys[] = { "id", "name", "title", "description", "cost", "coins", "gems", "level", "xp",
    "build_time", "width", "height", "scale", "anchor_x", "anchor_y", "frames", "tags", "unlocks", "sprite", "sound",
    "category", "sort_order", "happiness", "rarity", "drops", "chance", "speed", "radius", "def_type", "requires" };

void appendText(std::string& out, Random& random, int words)
{
    out += '"';
    for (int i = 0; i < words; ++i) {
        if (i)
            out += ' ';
        out += kWords[random.below(std::size(kWords))];
    }
    if (random.below(20) == 0)
        out += " \\\"quoted\\\"\\n";
    out += '"';
}

void appendFloat(std::string& out, Random& random)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", int(random.below(5)) + 1, random.below(1000000) / 997.0);
    out += buffer;
}

void appendField(std::string& out, Random& random)
{
    switch (random.below(6)) {
    case 0:
    case 1:
        appendText(out, random, 1 + int(random.below(8)));
        break;
    case 2:
        out += std::to_string(int64_t(random.next()) - (random.below(4) == 0 ? 0 : 1000000));
        break;
    case 3:
        appendFloat(out, random);
        break;
    case 4: {
        out += '[';
        int count = int(random.below(8));
        for (int i = 0; i < count; ++i) {
            if (i)
                out += ',';
            if (random.below(2))
                out += std::to_string(random.below(100000));
            else
                appendFloat(out, random);
        }
        out += ']';
        break;
    }
    default: {
        out += '[';
        int count = 1 + int(random.below(4));
        for (int i = 0; i < count; ++i) {
            if (i)
                out += ',';
            if (random.below(3))
                appendText(out, random, 1);
            else {
                out += '[';
                out += std::to_string(random.below(50));
                out += ',';
                out += std::to_string(random.below(50));
                out += ']';
            }
        }
        out += ']';
        break;
    }
    }
}

std::string makeDocument(size_t targetBytes)
{
    Random random;
    std::string out = "[";
    out.reserve(targetBytes + 4096);
    for (size_t record = 0; out.size() < targetBytes; ++record) {
        if (record)
            out += ",\n";
        out += "{\"id\":\"def_";
        out += std::to_string(record);
        out += '"';
        // 10 to 30 fields: "id" and a run of the other keys, each once.
        int fields = 10 + int(random.below(21));
        uint32_t firstKey = random.below(std::size(kKeys) - 1);
        for (int i = 1; i < fields; ++i) {
            out += ",\"";
            out += kKeys[1 + (firstKey + i) % (std::size(kKeys) - 1)];
            out += "\":";
            appendField(out, random);
        }
        out += '}';
    }
    out += ']';
    return out;
}

// Fresh pages are expensive on some machines (virtualised page faults); the
// count per iteration shows when the allocator hands memory back and forth.
long pageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

const std::string& document()
{
    // A smoke run only shows that reading and writing still work: 1 MB.
    static const std::string text = makeDocument(qvbench::smoke() ? 1u << 20 : 20u << 20);
    return text;
}

const platform::Value& documentValue()
{
    static const platform::Value value = *platform::parseJSON(document());
    return value;
}

// Bytes the allocator hands out (heap and mapped blocks): what a parsed tree holds.
size_t allocatedBytes()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void ParseIntoValue(benchmark::State& state)
{
    const std::string& text = document();
    // The tree's memory, from one parse outside the timed loop.
    double treeMB = 0;
    {
        size_t before = allocatedBytes();
        auto tree = platform::parseJSON(text);
        size_t after = allocatedBytes();
        treeMB = after > before ? double(after - before) / (1 << 20) : 0; // 0 where the counts are not glibc's
    }
    long faultsBefore = pageFaults();
    for (auto _ : state) {
        auto result = platform::parseJSON(text);
        if (!result)
            state.SkipWithError(result.error().localizedDescription().c_str());
        benchmark::DoNotOptimize(result);
        // Freeing the tree is not part of reading it.
        state.PauseTiming();
        result = platform::Value();
        state.ResumeTiming();
    }
    state.counters["faults/iter"] = double(pageFaults() - faultsBefore) / double(state.iterations());
    state.counters["tree_MB"] = treeMB;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void SimdjsonDOMParseAlone(benchmark::State& state)
{
    const std::string& text = document();
    simdjson::dom::parser parser;
    // Google Benchmark calls this function once per trial; the reader keeps its buffers
    // from one call to the next, so the parser's are grown here, not in the first timed
    // iteration (a cold one costs several warm ones).
    {
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size(), true).get(root))
            state.SkipWithError("simdjson failed");
    }
    long faultsBefore = pageFaults();
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size(), true).get(root))
            state.SkipWithError("simdjson failed");
        benchmark::DoNotOptimize(root);
    }
    state.counters["faults/iter"] = double(pageFaults() - faultsBefore) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void WriteValue(benchmark::State& state)
{
    const platform::Value& value = documentValue();
    size_t bytes = 0;
    long faultsBefore = pageFaults();
    for (auto _ : state) {
        std::string out = platform::toJSON(value);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["faults/iter"] = double(pageFaults() - faultsBefore) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void RapidJSONWriter(benchmark::State& state)
{
    rapidjson::Document doc;
    doc.Parse(document().c_str());
    if (doc.HasParseError()) {
        state.SkipWithError("RapidJSON failed to parse");
        return;
    }
    size_t bytes = 0;
    long faultsBefore = pageFaults();
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.counters["faults/iter"] = double(pageFaults() - faultsBefore) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// One object of `count` distinct keys ("k0".."k<count-1>" in a shuffled order), as a
// hostile request or save may send: reading it must take time in proportion to the
// keys (the s/key counter stays flat from 10^3 to 10^6 keys), never their square.
std::string distinctKeysDocument(size_t count)
{
    Random random;
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    for (size_t i = count; i > 1; --i)
        std::swap(order[i - 1], order[random.below(uint32_t(i))]);
    std::string out = "{";
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += "\"k" + std::to_string(order[i]) + "\":" + std::to_string(i);
    }
    out += '}';
    return out;
}

void ParseDistinctKeys(benchmark::State& state)
{
    size_t count = size_t(state.range(0));
    std::string text = distinctKeysDocument(count);
    for (auto _ : state) {
        auto result = platform::parseJSON(text);
        if (!result || result->size() != count)
            state.SkipWithError("the keys did not read back");
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        result = platform::Value();
        state.ResumeTiming();
    }
    // Seconds per key, printed with a prefix ("45n" is 45 ns).
    state.counters["s/key"] = benchmark::Counter(
        double(count) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// simdjson's DOM parse of the same objects, which keeps every key as it comes (no
// search for repeated ones): the reader's time per key beside it shows what finding
// repeats costs, and that both grow alike with the memory the keys take.
void SimdjsonDOMDistinctKeys(benchmark::State& state)
{
    size_t count = size_t(state.range(0));
    std::string text = distinctKeysDocument(count);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::object root;
        if (parser.parse(text.data(), text.size(), true).get(root) || root.size() != count)
            state.SkipWithError("simdjson failed");
        benchmark::DoNotOptimize(root);
    }
    state.counters["s/key"] = benchmark::Counter(
        double(count) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Each first runs untimed for a while: a cold first iteration faults in the parser's
// and the allocator's fresh pages, and alone it once made a ratio of 30.
void timing(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0))->MinWarmUpTime(qvbench::minTime(0.5));
}
BENCHMARK(ParseIntoValue)->Apply(timing);
BENCHMARK(SimdjsonDOMParseAlone)->Apply(timing);
BENCHMARK(WriteValue)->Apply(timing);
BENCHMARK(RapidJSONWriter)->Apply(timing);
// 10^3 to 10^6 keys; a smoke run stops at 10^4.
BENCHMARK(ParseDistinctKeys)
    ->RangeMultiplier(10)
    ->Range(1000, qvbench::smoke() ? 10000 : 1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(qvbench::minTime(1.0));
BENCHMARK(SimdjsonDOMDistinctKeys)
    ->RangeMultiplier(10)
    ->Range(1000, qvbench::smoke() ? 10000 : 1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(qvbench::minTime(1.0));

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("document: %.1f MB\n", double(document().size()) / (1 << 20));
    qvbench::TimesReporter reporter;
    qvbench::runBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* theirs) {
        double a = reporter.time(ours);
        double b = reporter.time(theirs);
        if (a > 0 && b > 0)
            std::printf(
                "%-40s %.2fx (time %s / %s)\n", (std::string(ours) + " / " + theirs).c_str(), a / b, ours, theirs);
    };
    ratio("ParseIntoValue", "SimdjsonDOMParseAlone");
    ratio("WriteValue", "RapidJSONWriter");
    benchmark::Shutdown();
    return qvbench::exitStatus();
}
