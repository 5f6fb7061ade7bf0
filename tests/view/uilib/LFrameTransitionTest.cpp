/*
 * Checks that one screen hands over to the next with its appearance calls in the right order, both
 * with frames flying out and in and with no steps at all. FramedScreen supplies the frames, the
 * tables of steps that name them, and a log of its calls. The log goes through a global pointer to
 * the fixture's vector, set in SetUp and cleared in TearDown. The test moves virtual time forward
 * with runTo and compares the log along the way.
 */
#include "view/uilib/LFrame.h"
#include "view/uilib/LViewController.h"

#include "UilibTestSupport.h"

#include <gtest/gtest.h>

using platform::Rect;

namespace {

std::vector<std::string>* g_transitionCalls = nullptr;

// A screen of three frames that fly out by preset 8 at delays 0, 0.1 and 0.2.
class FramedScreen : public LViewController {
    QV_DECLARE_CLASS(FramedScreen)
public:
    FramedScreen() = default;
    FramedScreen(std::string name, bool withSteps)
        : m_name(std::move(name))
        , m_withSteps(withSteps)
    {
    }
    void loadView() override
    {
        setView(makeRef<platform::View>(Rect::make(0, 0, 480, 320)).get());
        // Frames are made anew on each load, so the members and the properties that read them
        // refer to the view just built.
        for (Ref<LFrame>* frame : { &a, &b, &c }) {
            *frame = makeRef<LFrame>(Rect::make(10, 10, 50, 50));
            view()->addSubview(**frame);
        }
    }
    const LFrameTransitionInstruction* getDisappearInstructionArrayOfSize(size_t* count) override
    {
        // Static because the caller gets a bare pointer, which must stay valid after this returns.
        // The strings match the property names registered below, so rename both together.
        static const LFrameTransitionInstruction steps[] = { { "a", 8, 0 }, { "b", 8, 0.1f }, { "c", 8, 0.2f } };
        *count = m_withSteps ? 3 : 0;
        return m_withSteps ? steps : nullptr;
    }
    const LFrameTransitionInstruction* getAppearInstructionArrayOfSize(size_t* count) override
    {
        // There is no step for c, so the way in also covers a frame that no instruction names.
        static const LFrameTransitionInstruction steps[] = { { "a", 4, 0 }, { "b", 4, 0.1f } };
        *count = m_withSteps ? 2 : 0;
        return m_withSteps ? steps : nullptr;
    }
    void viewWillAppear(bool x) override
    {
        LViewController::viewWillAppear(x);
        note("viewWillAppear");
    }
    void viewDidAppear(bool x) override
    {
        LViewController::viewDidAppear(x);
        note("viewDidAppear");
    }
    void viewWillDisappear(bool x) override
    {
        LViewController::viewWillDisappear(x);
        note("viewWillDisappear");
    }
    void viewDidDisappear(bool x) override
    {
        LViewController::viewDidDisappear(x);
        note("viewDidDisappear");
    }
    Ref<LFrame> getA() const { return a; }
    void setA(Ref<LFrame> f) { a = std::move(f); }
    Ref<LFrame> getB() const { return b; }
    void setB(Ref<LFrame> f) { b = std::move(f); }
    Ref<LFrame> getC() const { return c; }
    void setC(Ref<LFrame> f) { c = std::move(f); }

    Ref<LFrame> a, b, c;

private:
    void note(const char* call)
    {
        // A null log means no fixture is listening, and the call is dropped.
        if (g_transitionCalls)
            g_transitionCalls->push_back(m_name + "." + call);
    }
    std::string m_name;
    bool m_withSteps = false;
};

QV_DEFINE_CLASS(FramedScreen, LViewController, builder)
{
    builder.property("a", &FramedScreen::getA, &FramedScreen::setA);
    builder.property("b", &FramedScreen::getB, &FramedScreen::setB);
    builder.property("c", &FramedScreen::getC, &FramedScreen::setC);
}

class UILib_LFrameTransition : public uilibtest::VirtualTime {
protected:
    void SetUp() override
    {
        VirtualTime::SetUp();
        g_transitionCalls = &calls;
        stage = makeRef<platform::View>(Rect::make(0, 0, 480, 320));
    }
    void TearDown() override
    {
        g_transitionCalls = nullptr;
        VirtualTime::TearDown();
    }
    std::vector<std::string> calls;
    Ref<platform::View> stage;
};

TEST_F(UILib_LFrameTransition, FramesFlyOutThenInWithTheAppearanceCallsInOrder)
{
    for (bool withSteps : { false, true }) {
        calls.clear();
        auto first = makeRef<FramedScreen>("Old", withSteps);
        auto second = makeRef<FramedScreen>("New", withSteps);
        LViewController::animatedTransitionFromViewController_toViewController_inSuperView_withSound(
            nullptr, *first, stage.get(), 2);
        // Lets the first screen finish arriving; its calls are then cleared so that the log holds
        // the handover alone.
        runTo(now() + 1);
        calls.clear();
        first->animatedTransitionToViewController(*second);
        // The last flight ends at 0.2 + 0.3 = 0.5 s, so at 0.45 s the old screen must not have
        // reported viewDidDisappear. Without steps there is no flight to catch halfway.
        if (withSteps) {
            runTo(now() + 0.45); // the last element (delay 0.2, 0.3 s) is still flying out
            EXPECT_EQ(calls, (std::vector<std::string> { "Old.viewWillDisappear" }));
        }
        runTo(now() + 2);
        EXPECT_EQ(calls,
            (std::vector<std::string> {
                "Old.viewWillDisappear", "Old.viewDidDisappear", "New.viewWillAppear", "New.viewDidAppear" }))
            << withSteps;
        // The new view takes over the same superview, the old screen has let its view go, and the
        // new one accepts touches again.
        EXPECT_EQ(second->view()->superview(), stage.get());
        EXPECT_FALSE(first->isViewLoaded());
        EXPECT_TRUE(second->view()->isUserInteractionEnabled());
    }
}

} // namespace
