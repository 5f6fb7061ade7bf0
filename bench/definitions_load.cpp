// Loading a definitions file of 20,000 records (a mix of the registered types with
// their usual fields, gzip) into the registry, against gunzip plus simdjson's DOM
// parse alone of the same file. Prints both and the ratio.

#include "base/core/LZip.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVContentFile.h"
#include "game/model/definitions/QVDefinitions.h"
#include "platform/foundation/Format.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The index of a record, 0 to 19,999, also ends most identifiers and so keeps them unique. The
// count must be large enough for the draw to yield at least one attachment and one speed boost, or
// Targets::pick() has nothing to choose from.
constexpr int kRecords = 20000;

// A linear congruential generator with a fixed seed, so each run of the same build makes the same
// file and timings can be compared between runs. The 64-bit state wraps on overflow, which
// unsigned arithmetic allows.
class Random {
public:
    uint32_t next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat in short cycles, so only the top 31 are handed
        // out.
        return uint32_t(m_state >> 33);
    }
    // Gives 0 to n - 1; n must not be 0.
    uint32_t below(uint32_t n) { return next() % n; }

private:
    uint64_t m_state = 0xdef5;
};

const char* const kWords[] = { "cottage", "bakery", "carrot", "fountain", "lantern", "meadow", "quill", "river",
    "ribbon", "golden", "tiny", "cosy", "stone", "garden", "harbour", "orchard" };

std::string words(Random& random, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += kWords[random.below(std::size(kWords))];
    }
    return out;
}

// The word varies the text, while the index keeps two records with the same prefix and word apart.
std::string name(Random& random, const char* prefix, int index)
{
    return platform::stringWithFormat("%s_%s_%d", prefix, kWords[random.below(std::size(kWords))], index);
}

// Identifiers that references may name, so that the file validates cleanly as a
// shipped one does (rewards are not part of the mix: their class lives with the store).
struct Targets {
    std::vector<int> attachments;
    std::vector<int> boosts;
    // The list must not be empty: its size is the divisor in below().
    int pick(Random& random, const std::vector<int>& from) const { return from[random.below(uint32_t(from.size()))]; }
};

// One record of the given kind, as content authors write them: the type's own
// fields plus the odd note the game ignores.
std::string record(Random& random, int index, uint32_t kind, const Targets& targets)
{
    std::string note = "\"editor_note\": \"" + words(random, 6) + "\"";
    if (kind < 50) {
        const char* type = kind < 35 ? "BuildingUpgradeDef" : "BuildingProductDef";
        // The arguments draw from the generator in an order C++ leaves open, so another compiler
        // may produce a different file. Within one build the three benchmarks still share the same
        // bytes.
        return platform::stringWithFormat(
            R"({"def_type": "%s", "def_identifier": "%s", "build_time_seconds": %u, "cost_item": "%s", )"
            R"("cash_reward_bonus_multiplier": %u.%u, "auto_complete": %s, )"
            R"("speed_boost": "boost_%d", "reward_level": %u, "in_progress_attachment": "attach_%d", )"
            R"("completed_attachment": "attach_%d", %s})",
            type, name(random, "task", index), random.below(86400), name(random, "cost", index), random.below(4),
            random.below(10), random.below(4) ? "false" : "true", targets.pick(random, targets.boosts),
            random.below(20), targets.pick(random, targets.attachments), targets.pick(random, targets.attachments),
            note);
    }
    if (kind < 65)
        return platform::stringWithFormat(
            R"({"def_type": "TaskDef", "def_identifier": "%s", "build_time_seconds": %u, "cost_item": "%s", )"
            R"("auto_complete": %s, "speed_boost": "boost_%d", "reward_level": %u.5, %s})",
            name(random, "trip", index), random.below(7200), name(random, "cost", index),
            random.below(2) ? "false" : "true", targets.pick(random, targets.boosts), random.below(10), note);
    if (kind < 80) {
        std::string points, animations;
        for (uint32_t i = 0, n = 1 + random.below(4); i < n; ++i) {
            // The 16 here and on the next line is the length of kWords and must not exceed it.
            // These names end in a word, not in a record's index, so they never equal an
            // identifier from the target lists.
            points += platform::stringWithFormat("%s\"attach_%s\"", i ? ", " : "", kWords[random.below(16)]);
            animations += platform::stringWithFormat("%s\"anim_%s_%u\"", i ? ", " : "", kWords[random.below(16)], i);
        }
        return platform::stringWithFormat(
            R"({"def_type": "AttachmentDef", "def_identifier": "attach_%d", "attachment_points": [%s], )"
            R"("animations": [%s], %s})",
            index, points, animations, note);
    }
    if (kind < 90)
        return platform::stringWithFormat(
            R"({"def_type": "ColorDefaultDef", "def_identifier": "%s", "color": {"red": %u, "green": %u, )"
            R"("blue": %u, "alpha": %u}})",
            name(random, "colour", index), random.below(256), random.below(256), random.below(256), random.below(256));
    if (kind < 96) {
        std::string entries;
        // Two to five entries, each four times as long as the one before: 60, 240, 960, 3840 and
        // 15360 seconds.
        for (uint32_t i = 0, n = 2 + random.below(4); i < n; ++i)
            entries += platform::stringWithFormat(
                R"(%s{"seconds": %u, "store_item_id": "hurry_%u"})", i ? ", " : "", 60u << (2 * i), i);
        return platform::stringWithFormat(
            R"({"def_type": "SpeedBoostDef", "def_identifier": "boost_%d", "entries": [%s]})", index, entries);
    }
    if (kind < 99)
        return platform::stringWithFormat(
            R"({"def_type": "LanguageDef", "def_identifier": "LANG_%d", "is_font_friendly": %s, %s})", index,
            random.below(2) ? "true" : "false", note);
    std::string entries;
    // Forty levels with quadratically rising experience: level 1 needs 0, level 2 needs 10 and
    // level 40 needs 39 * 39 * 10 = 15210. This makes a curve by far the longest record of the
    // mix.
    for (int i = 0; i < 40; ++i)
        entries += platform::stringWithFormat(
            R"(%s{"user_level": %d, "xp_required": %d, "soft_currency_purchase_rate": 1.%d})", i ? ", " : "", i + 1,
            i * i * 10, i);
    return platform::stringWithFormat(
        R"({"def_type": "LevelCurveDef", "def_identifier": "curve_%d", "level_entries": [%s]})", index, entries);
}

struct File {
    std::string json;
    std::vector<uint8_t> gzip;
};

const File& file()
{
    // Built on the first call and kept, so later callers get the same bytes at no cost.
    static const File made = [] {
        Random random;
        std::vector<uint32_t> kinds(kRecords);
        Targets targets;
        for (int i = 0; i < kRecords; ++i) {
            // All kinds are drawn before any record is written, because a record may refer to one
            // that comes later in the file. A draw of 70 at index 12, for example, makes attach_12
            // a valid target for record 3.
            kinds[size_t(i)] = random.below(100);
            if (kinds[size_t(i)] >= 65 && kinds[size_t(i)] < 80)
                targets.attachments.push_back(i);
            else if (kinds[size_t(i)] >= 90 && kinds[size_t(i)] < 96)
                targets.boosts.push_back(i);
        }
        File f;
        f.json = "[\n";
        for (int i = 0; i < kRecords; ++i) {
            if (i)
                f.json += ",\n";
            f.json += record(random, i, kinds[size_t(i)], targets);
        }
        f.json += "\n]\n";
        f.gzip = *NSData::deflate(std::span(reinterpret_cast<const uint8_t*>(f.json.data()), f.json.size()));
        return f;
    }();
    return made;
}

void LoadIntoRegistry(benchmark::State& state)
{
    // Kept outside the loop and so untimed, though the library may call this function several
    // times while it settles the iteration count and for each repetition.
    QVDefinitions::definitionSetup();
    const File& f = file();
    size_t loaded = 0;
    for (auto _ : state) {
        platform::Expected<platform::Value> records
            = QVContentFile::parseJSON(f.gzip, platform::Value::Type::Array, "bench");
        if (!records) {
            state.SkipWithError("the generated file did not parse");
            return;
        }
        LGameDefinition::LoadSummary summary = LGameDefinition::loadDefinitions(*records);
        if (!summary.findings.empty()) {
            state.SkipWithError("the generated file has dangling references");
            return;
        }
        loaded = summary.loaded;
        // Each iteration must load into an empty registry, but emptying it is not part of a load.
        // The parsed records and the summary are freed after the clock resumes, so their
        // destruction does count.
        state.PauseTiming();
        LGameDefinition::clearDefinitions();
        state.ResumeTiming();
    }
    state.counters["records"] = double(loaded);
    // Counts the unpacked JSON, not the gzip bytes, as the other two benchmarks do, so the
    // throughputs compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.json.size()));
}

// The first half of LoadIntoRegistry alone, to show where its time goes.
void GunzipAndParseIntoValue(benchmark::State& state)
{
    const File& f = file();
    for (auto _ : state) {
        platform::Expected<platform::Value> records
            = QVContentFile::parseJSON(f.gzip, platform::Value::Type::Array, "bench");
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.json.size()));
}

void GunzipAndDOMParseAlone(benchmark::State& state)
{
    const File& f = file();
    // Lives across iterations so that its buffers are reused; the parsed element points into them
    // and holds only until the next parse.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        platform::Expected<std::vector<uint8_t>> inflated = NSData::inflate(f.gzip);
        // simdjson reads a little past the end of its input, so the bytes are copied into a buffer
        // with the padding it needs. The copy is timed too.
        simdjson::padded_string padded(reinterpret_cast<const char*>(inflated->data()), inflated->size());
        simdjson::dom::element root;
        // get() returns an error code, and zero means success.
        if (parser.parse(padded).get(root)) {
            state.SkipWithError("simdjson failed to parse");
            return;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.json.size()));
}

BENCHMARK(LoadIntoRegistry)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(qvbench::minTime(1.0))
    ->Repetitions(qvbench::repetitions(5));
BENCHMARK(GunzipAndParseIntoValue)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(qvbench::minTime(1.0))
    ->Repetitions(qvbench::repetitions(5));
BENCHMARK(GunzipAndDOMParseAlone)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(qvbench::minTime(1.0))
    ->Repetitions(qvbench::repetitions(5));

// Keeps the fastest repetition of each benchmark: on a shared machine the other
// repetitions measure the neighbours' load, not this code.
class RatioReporter : public qvbench::CheckedReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates. A standard deviation taken for
            // a time would easily win as the fastest.
            if (run.run_type != Run::RT_Iteration)
                continue;
            // The bare function name, without the suffixes for minimum time and repetitions, is
            // the key main() looks up. The time is in the benchmark's own unit, milliseconds for
            // all three.
            keepFastest(times, run.run_name.function_name, run.GetAdjustedRealTime());
            keepFastest(cpuTimes, run.run_name.function_name, run.GetAdjustedCPUTime());
        }
        CheckedReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpuTimes;

private:
    static void keepFastest(std::map<std::string, double>& table, const std::string& name, double time)
    {
        // try_emplace leaves an existing entry alone and returns it, so times of 41, 38 and 40 end
        // as 38.
        auto [slot, inserted] = table.try_emplace(name, time);
        if (!inserted && time < slot->second)
            slot->second = time;
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Calling file() here, before any benchmark starts, keeps the generation and compression out
    // of the measurements.
    std::printf("definitions file: %d records, %.1f MB JSON, %.2f MB gzip\n", kRecords,
        double(file().json.size()) / (1 << 20), double(file().gzip.size()) / (1 << 20));
    RatioReporter reporter;
    qvbench::runBenchmarks(&reporter);
    // The fastest of five repetitions, in real and in CPU time.
    for (auto* table : { &reporter.times, &reporter.cpuTimes }) {
        const char* kind = table == &reporter.times ? "real" : "cpu";
        // operator[] adds a zero for a benchmark that did not run, for instance one left out by a
        // filter; the check below then skips the line instead of dividing by zero.
        double ours = (*table)["LoadIntoRegistry"];
        double parse = (*table)["GunzipAndParseIntoValue"];
        double alone = (*table)["GunzipAndDOMParseAlone"];
        if (ours <= 0 || alone <= 0)
            continue;
        // With 90 ms for the load, 60 for the parse into values and 50 for the DOM parse, this
        // prints 30 ms of building and 1.80x. The three minima may come from different
        // repetitions, so the 30 is an estimate. The target is only printed; missing it does not
        // change the exit status here.
        std::printf("%s: LoadIntoRegistry %.2f ms (gunzip + parse into values %.2f ms, building and registering "
                    "%.2f ms), GunzipAndDOMParseAlone %.2f ms: %.2fx (target: within 2x)\n",
            kind, ours, parse, ours - parse, alone, ours / alone);
    }
    benchmark::Shutdown();
    return qvbench::exitStatus();
}
