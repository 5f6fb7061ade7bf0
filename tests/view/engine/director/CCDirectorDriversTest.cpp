// The four frame drivers in virtual time: which one setDirectorType makes, what each
// does on a second start, and how the main-loop and threaded drivers pace frames.
// The threaded driver's cases also run in the ThreadSanitizer build.

#include "platform/foundation/Assert.h"
#include "support/DirectorTestSupport.h"
#include "support/TraceCapture.h"
#include "view/engine/director/CCDirectorFast.h"
#include "view/engine/director/CCDirectorFastThreaded.h"
#include "view/engine/director/CCDirectorTimer.h"

#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

// Records the thread of every scheduler tick.
class TickRecorder : public CCNode {
public:
    void update(ccTime) override { threads.push_back(std::this_thread::get_id()); }
    std::vector<std::thread::id> threads;
};

} // namespace

class Engine_FrameDrivers : public DirectorTest {
protected:
    // A running scene with a ticking node on the shared director.
    TickRecorder& run(CCDirector& director)
    {
        Ref<CCScene> root = CCScene::node();
        Ref<TickRecorder> recorder = makeRef<TickRecorder>();
        root->addChild(recorder);
        director.runWithScene(root);
        recorder->scheduleUpdate();
        return *recorder;
    }
    static bool logged(const testsupport::TraceCapture& trace, const std::string& text)
    {
        for (const std::string& line : trace.lines()) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(Engine_FrameDrivers, DirectorTypeMakesItsKindAndASecondStartIsAProgrammingError)
{
    struct Case {
        int32_t type;
        const std::type_info& kind;
        const char* secondStart;
    };
    const Case cases[] = {
        { kCCDirectorTypeNSTimer, typeid(CCDirectorTimer), "animationTimer must be nil" },
        { kCCDirectorTypeMainLoop, typeid(CCDirectorFast), "isRunning must be NO" },
        { kCCDirectorTypeThreadMainLoop, typeid(CCDirectorFastThreaded), "isRunning must be NO" },
        { kCCDirectorTypeDisplayLink, typeid(CCDirectorDisplayLink), "displayLink must be nil" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CCDirector::setDirectorType(c.type)) << c.type;
        CCDirector* director = CCDirector::currentDirector();
        ASSERT_TRUE(director);
        EXPECT_EQ(typeid(*director), c.kind) << c.type;
        // An existing shared director is kept, whatever kind is asked for next.
        EXPECT_TRUE(CCDirector::setDirectorType((c.type + 1) % 4));
        EXPECT_EQ(CCDirector::currentDirector(), director);

        director->startAnimation();
        try {
            director->startAnimation();
            ADD_FAILURE() << c.type << ": a second start is accepted";
        } catch (const platform::AssertionFailedException& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.secondStart), std::string::npos) << failure.what();
        }
        director->stopAnimation();
        director->end();
        CCDirector::setSharedDirector(nullptr);
    }
    EXPECT_THROW(CCDirector::setDirectorType(9), platform::AssertionFailedException);
    EXPECT_FALSE(CCDirector::currentDirector());
    // Asked for before any kind was chosen, the shared director is the default kind's.
    EXPECT_EQ(CCDirector::defaultDirector(), kCCDirectorTypeNSTimer);
    CCDirector* made = CCDirector::sharedDirector();
    ASSERT_TRUE(made);
    EXPECT_EQ(typeid(*made), typeid(CCDirectorTimer));
    made->end();
    CCDirector::setSharedDirector(nullptr);
}

TEST_F(Engine_FrameDrivers, MainLoopDrawsOneFramePerPassOfTheMainRunLoop)
{
    CCDirector::setDirectorType(kCCDirectorTypeMainLoop);
    auto& director = static_cast<CCDirectorFast&>(*CCDirector::currentDirector());
    testsupport::TraceCapture trace;
    director.setAnimationInterval(0.5);
    EXPECT_DOUBLE_EQ(director.animationInterval(), 1.0 / 60);
    EXPECT_TRUE(logged(trace, "FastDirectory doesn't support setAnimationInterval, yet"));

    TickRecorder& recorder = run(director);
    platform::RunLoop& loop = platform::RunLoop::main();
    // Other work still runs between frames.
    int performed = 0;
    loop.perform([&] { ++performed; });
    for (int i = 0; i < 10; ++i)
        loop.runOnce();
    EXPECT_EQ(director.totalFrames(), 10u);
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(recorder.threads.size(), 9u) << "the first frame enters the scene";

    // Paused: a frame every quarter second of virtual time, nothing ticked.
    director.pause();
    recorder.threads.clear();
    uint32_t before = director.totalFrames();
    double start = clock.now();
    loop.runUntil([&] { return director.totalFrames() == before + 4; });
    EXPECT_DOUBLE_EQ(clock.now() - start, 1.0);
    EXPECT_TRUE(recorder.threads.empty());
    director.resume();

    // Stopped and started again in one pass: one chain of frames, not two.
    director.stopAnimation();
    director.startAnimation();
    before = director.totalFrames();
    for (int i = 0; i < 5; ++i)
        loop.runOnce();
    EXPECT_EQ(director.totalFrames(), before + 5);

    director.stopAnimation();
    before = director.totalFrames();
    loop.runFor(1);
    EXPECT_EQ(director.totalFrames(), before);
}

TEST_F(Engine_FrameDrivers, ThreadedDriverHasEveryFrameDrawnOnTheMainThread)
{
    CCDirector::setDirectorType(kCCDirectorTypeThreadMainLoop);
    auto& director = static_cast<CCDirectorFastThreaded&>(*CCDirector::currentDirector());
    testsupport::TraceCapture trace;
    director.setAnimationInterval(0.5);
    EXPECT_DOUBLE_EQ(director.animationInterval(), 1.0 / 60);
    EXPECT_TRUE(logged(trace, "FastDirector doesn't support setAnimationInterval, yet"));

    TickRecorder& recorder = run(director);
    platform::RunLoop& loop = platform::RunLoop::main();
    ASSERT_TRUE(loop.runUntil([&] { return recorder.threads.size() >= 20; }));
    for (std::thread::id id : recorder.threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // Paused: the main thread holds each frame a quarter second of virtual time.
    director.pause();
    recorder.threads.clear();
    uint32_t before = director.totalFrames();
    double start = clock.now();
    loop.runUntil([&] { return director.totalFrames() == before + 3; });
    EXPECT_DOUBLE_EQ(clock.now() - start, 0.75);
    EXPECT_TRUE(recorder.threads.empty());
    director.resume();

    // Stopped: the thread ends, and a frame it had asked for is not drawn.
    director.stopAnimation();
    EXPECT_FALSE(director.isRunning());
    before = director.totalFrames();
    loop.runFor(1);
    EXPECT_EQ(director.totalFrames(), before);

    // Started again and dropped while running: the thread is stopped and joined.
    director.startAnimation();
    ASSERT_TRUE(loop.runUntil([&] { return director.totalFrames() >= before + 3; }));
    director.end();
    CCDirector::setSharedDirector(nullptr);
    loop.runFor(1);
}
