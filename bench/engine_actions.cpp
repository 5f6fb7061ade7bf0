// Cost of stepping running actions: one scheduler tick with 10,000 nodes each
// running an action (plain moves and turns, eased moves, scripted sequences),
// and the cost of actions that start and finish every frame.
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/actions/CCEaseInOut.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCRotateBy.h"
#include "view/engine/actions/CCScaleTo.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCScheduler.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

constexpr int kNodes = 10000;
constexpr float kFrame = 1.0f / 60;

using MakeAction = std::function<Ref<CCActionInterval>(int index)>;

class Stage {
public:
    Stage()
    {
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        nodes.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            nodes.push_back(makeRef<CCNode>());
            nodes.back()->onEnter();
        }
    }
    ~Stage()
    {
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
    }
    // Every node loops its action forever, so each frame steps exactly kNodes actions.
    void runForever(const MakeAction& make)
    {
        for (int i = 0; i < kNodes; ++i)
            nodes[i]->runAction(CCRepeatForever::actionWithAction(make(i)));
    }

    std::vector<Ref<CCNode>> nodes;
};

void stepFrames(benchmark::State& state, const MakeAction& make)
{
    Stage stage;
    stage.runForever(make);
    CCScheduler* scheduler = CCScheduler::sharedScheduler();
    scheduler->tick(kFrame); // the first frame only starts the clocks
    for (auto _ : state)
        scheduler->tick(kFrame);
    state.SetItemsProcessed(state.iterations() * kNodes); // the time column is the cost of one frame
    // The frames must have stepped the actions: every node still runs its one action
    // and the last node has left its starting pose.
    CCNode& last = *stage.nodes.back();
    bool moved = last.position().x != 0 || last.position().y != 0 || last.rotation() != 0 || last.scaleX() != 1;
    if (last.numberOfRunningActions() != 1 || !moved)
        state.SkipWithError("the actions did not run");
}

void BM_MoveBy(benchmark::State& state)
{
    stepFrames(state, [](int i) { return CCMoveBy::actionWithDuration_position(1 + i % 7 * 0.1f, ccp(10, 5)); });
}

void BM_RotateBy(benchmark::State& state)
{
    stepFrames(state, [](int i) { return CCRotateBy::actionWithDuration_angle(0.5f + i % 5 * 0.1f, 90); });
}

void BM_EasedMove(benchmark::State& state)
{
    stepFrames(state, [](int i) {
        return CCEaseInOut::actionWithAction_rate(
            CCMoveBy::actionWithDuration_position(1 + i % 7 * 0.1f, ccp(10, 5)), 2);
    });
}

// Move, scale and turn one after the other: each frame walks a chain of pairs.
void BM_Sequence(benchmark::State& state)
{
    stepFrames(state, [](int i) {
        float d = 0.2f + i % 3 * 0.05f;
        return CCSequence::actionOne_two(CCSequence::actionOne_two(CCMoveBy::actionWithDuration_position(d, ccp(4, 0)),
                                             CCScaleTo::actionWithDuration_scale(d, 1.5f)),
            CCRotateBy::actionWithDuration_angle(d, 45));
    });
}

// Actions that last one frame: every iteration adds 10,000, steps them and drops them.
void BM_StartAndFinish(benchmark::State& state)
{
    Stage stage;
    CCScheduler* scheduler = CCScheduler::sharedScheduler();
    for (auto _ : state) {
        for (const Ref<CCNode>& node : stage.nodes)
            node->runAction(CCMoveBy::actionWithDuration_position(kFrame, ccp(1, 0)));
        scheduler->tick(kFrame); // progress 0
        scheduler->tick(kFrame); // progress 1: stopped and removed
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    if (stage.nodes.back()->numberOfRunningActions() != 0 || stage.nodes.back()->position().x <= 0)
        state.SkipWithError("the one-frame actions did not run and finish");
}

} // namespace

BENCHMARK(BM_MoveBy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotateBy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EasedMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sequence)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartAndFinish)->Unit(benchmark::kMicrosecond);

QV_BENCH_MAIN()
