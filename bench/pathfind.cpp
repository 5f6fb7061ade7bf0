// Path finding on a 256 x 256 grid with 30% random walls (fixed seed) over the
// same 200 start and goal pairs:
//   LGFindPath               the game's finder (squared-distance estimate, 2048-cell budget)
//   TextbookSquaredEstimate  a binary-heap A* written here with the game's estimate and
//                            budget: the like-for-like comparison, whose ratio is printed
//   TextbookManhattan        the same A* with the admissible Manhattan estimate and no
//                            budget: shortest paths, for their length; it expands far more
//                            cells, so its speed is no yardstick for the game's finder
// Prints paths per second and the mean path length of each (the squared estimate heads
// straight for the goal and gives longer paths), then the like-for-like ratio.

#include "view/world/path/LGFindPath.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSide = 256;
constexpr int32_t kPairs = 200;
constexpr uint32_t kWall = 1;

struct Pair {
    int32_t sx, sy, gx, gy;
};

struct Scene {
    LG2DFlagGridPtr grid;
    std::vector<uint8_t> blocked; // kSide * kSide, row after row
    std::vector<Pair> pairs;
};

const Scene& scene()
{
    static const Scene built = [] {
        Scene s;
        s.grid = LG2DFlagGridMake(kSide, kSide);
        s.blocked.resize(size_t(kSide) * kSide);
        std::mt19937 random(20261214); // raw outputs only: the same walls with every library
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                if (random() % 100 < 30) {
                    s.blocked[size_t(y) * kSide + x] = 1;
                    LG2DFlagGridApplyFlagsRange(s.grid.get(), x, y, 1, 1, kWall);
                }
            }
        }
        auto freeCell = [&](int32_t& x, int32_t& y) {
            do {
                x = int32_t(random() % kSide);
                y = int32_t(random() % kSide);
            } while (s.blocked[size_t(y) * kSide + x]);
        };
        for (int32_t i = 0; i < kPairs; ++i) {
            Pair p;
            freeCell(p.sx, p.sy);
            freeCell(p.gx, p.gy);
            s.pairs.push_back(p);
        }
        return s;
    }();
    return built;
}

enum class Estimate { Squared, Manhattan };

// A* as the textbook has it: open list in a binary heap (std::priority_queue with
// lazy deletion), unit steps, closed set, parent links; the arrays are kept between
// searches and cleared for each. With the squared estimate it also gives up after
// touching as many cells as the game's finder may (its node pool), as that does.
class TextbookAStar {
public:
    static constexpr int32_t kGameBudget = 2048;

    TextbookAStar(const std::vector<uint8_t>& blocked, Estimate estimate)
        : blocked_(blocked)
        , estimate_(estimate)
        , g_(blocked.size())
        , parent_(blocked.size())
        , closed_(blocked.size())
    {
    }

    std::vector<CGPoint> find(int32_t sx, int32_t sy, int32_t gx, int32_t gy)
    {
        std::fill(g_.begin(), g_.end(), INT32_MAX);
        std::fill(closed_.begin(), closed_.end(), 0);
        using Entry = std::pair<int32_t, int32_t>; // f, cell
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        const int32_t start = sy * kSide + sx, goal = gy * kSide + gx;
        const bool squared = estimate_ == Estimate::Squared;
        auto estimate = [&](int32_t cell) {
            const int32_t dx = cell % kSide - gx, dy = cell / kSide - gy;
            return squared ? dx * dx + dy * dy : std::abs(dx) + std::abs(dy);
        };
        const int32_t budget = squared ? kGameBudget : INT32_MAX;
        int32_t touched = 1;
        g_[size_t(start)] = 0;
        parent_[size_t(start)] = -1;
        open.push({ estimate(start), start });
        while (!open.empty()) {
            const int32_t cell = open.top().second;
            open.pop();
            if (closed_[size_t(cell)])
                continue;
            if (cell == goal)
                return trace(goal);
            closed_[size_t(cell)] = 1;
            const int32_t x = cell % kSide, y = cell / kSide;
            const int32_t next[4][2] = { { x, y - 1 }, { x - 1, y }, { x, y + 1 }, { x + 1, y } };
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= kSide || n[1] >= kSide)
                    continue;
                const int32_t neighbour = n[1] * kSide + n[0];
                if (blocked_[size_t(neighbour)] || closed_[size_t(neighbour)])
                    continue;
                const int32_t g = g_[size_t(cell)] + 1;
                if (g < g_[size_t(neighbour)]) {
                    if (g_[size_t(neighbour)] == INT32_MAX && ++touched > budget)
                        return {};
                    g_[size_t(neighbour)] = g;
                    parent_[size_t(neighbour)] = cell;
                    open.push({ g + estimate(neighbour), neighbour });
                }
            }
        }
        return {};
    }

private:
    std::vector<CGPoint> trace(int32_t goal) const
    {
        std::vector<CGPoint> path;
        for (int32_t cell = goal; cell >= 0; cell = parent_[size_t(cell)])
            path.push_back(ccp(float(cell % kSide), float(cell / kSide)));
        std::reverse(path.begin(), path.end());
        return path;
    }

    const std::vector<uint8_t>& blocked_;
    Estimate estimate_;
    std::vector<int32_t> g_;
    std::vector<int32_t> parent_;
    std::vector<uint8_t> closed_;
};

struct Tally {
    int32_t found = 0;
    size_t cells = 0;
};
std::map<std::string, Tally> tallies;

void LGFindPathOnRandomWalls(benchmark::State& state)
{
    const Scene& s = scene();
    LGPathParams params;
    params.maxCost = UINT32_MAX;
    params.cellExcFlags = int32_t(kWall);
    params.goalExcFlags = int32_t(kWall);
    Tally tally;
    for (auto _ : state) {
        tally = {};
        for (const Pair& p : s.pairs) {
            std::vector<Ref<LGPathNode>> path
                = LGFindPath(ccp(float(p.sx), float(p.sy)), ccp(float(p.gx), float(p.gy)), params, s.grid.get());
            tally.found += path.empty() ? 0 : 1;
            tally.cells += path.size();
            benchmark::DoNotOptimize(path.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
    tallies["LGFindPathOnRandomWalls"] = tally;
}

void textbookOnRandomWalls(benchmark::State& state, Estimate estimate, const char* name)
{
    const Scene& s = scene();
    TextbookAStar astar(s.blocked, estimate);
    Tally tally;
    for (auto _ : state) {
        tally = {};
        for (const Pair& p : s.pairs) {
            std::vector<CGPoint> path = astar.find(p.sx, p.sy, p.gx, p.gy);
            tally.found += path.empty() ? 0 : 1;
            tally.cells += path.size();
            benchmark::DoNotOptimize(path.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
    tallies[name] = tally;
}

void TextbookSquaredEstimate(benchmark::State& state)
{
    textbookOnRandomWalls(state, Estimate::Squared, "TextbookSquaredEstimate");
}

void TextbookManhattan(benchmark::State& state)
{
    textbookOnRandomWalls(state, Estimate::Manhattan, "TextbookManhattan");
}

BENCHMARK(LGFindPathOnRandomWalls)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));
BENCHMARK(TextbookSquaredEstimate)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));
BENCHMARK(TextbookManhattan)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qvbench::TimesReporter reporter;
    qvbench::runBenchmarks(&reporter);
    const char* names[3] = { "LGFindPathOnRandomWalls", "TextbookSquaredEstimate", "TextbookManhattan" };
    double rates[3] = { 0, 0, 0 };
    for (int i = 0; i < 3; ++i) {
        double ms = reporter.time(names[i]);
        if (ms <= 0)
            continue;
        const Tally& tally = tallies[names[i]];
        rates[i] = kPairs / (ms / 1e3);
        std::printf("%-26s %10.0f paths/s, %d of %d pairs connected, mean length %.1f cells\n", names[i], rates[i],
            tally.found, kPairs, tally.found ? double(tally.cells) / tally.found : 0.0);
        if (tally.found == 0)
            qvbench::fail(std::string(names[i]) + " found no path at all");
    }
    if (rates[0] > 0 && rates[1] > 0)
        std::printf("LGFindPath / textbook A* with the same estimate and budget: %.2fx the paths per second\n",
            rates[0] / rates[1]);
    if (rates[0] > 0 && rates[2] > 0) {
        const Tally& game = tallies[names[0]];
        const Tally& shortest = tallies[names[2]];
        if (game.found && shortest.found)
            std::printf("LGFindPath's paths / the shortest: %.2fx the length\n",
                (double(game.cells) / game.found) / (double(shortest.cells) / shortest.found));
        // The Manhattan search is unbounded: every pair the game connects, it connects too.
        if (game.found > shortest.found)
            qvbench::fail("the game's finder connected pairs the unbounded search did not");
    }
    benchmark::Shutdown();
    return qvbench::exitStatus();
}
