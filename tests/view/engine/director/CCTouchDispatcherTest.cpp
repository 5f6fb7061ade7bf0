/*
 * Checks in which order, and to which delegates, the touch dispatcher hands out sets of touches.
 * Probe delegates registered through the fixture append a line to one shared trace as they are
 * called, and a test compares that trace with the exact sequence it expects. Targeted probes are
 * called once per touch and may claim it; standard probes are called once per set. Callbacks run
 * from inside a probe let a test change the dispatcher in the middle of a dispatch. The dispatcher
 * is a shared object, so it is purged around each test.
 */
#include "view/engine/director/CCTouchDispatcher.h"

#include "platform/foundation/Assert.h"
#include "view/engine/director/CCTouchSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Trace = std::vector<std::string>;

// A targeted delegate that records "name:kind" and claims touches when told to.
class TargetedProbe : public platform::Object, public CCTargetedTouchDelegate {
public:
    // A probe that does not claim still records the "began" it was offered, so a trace shows who
    // was asked as well as who accepted.
    TargetedProbe(std::string name, Trace& trace, bool claims = true)
        : m_name(std::move(name))
        , m_trace(trace)
        , m_claims(claims)
    {
    }
    bool ccTouchBegan_withEvent(CCTouch&, platform::Object*) override
    {
        record("began");
        return m_claims;
    }
    void ccTouchMoved_withEvent(CCTouch&, platform::Object*) override { record("moved"); }
    void ccTouchEnded_withEvent(CCTouch&, platform::Object*) override { record("ended"); }
    void ccTouchCancelled_withEvent(CCTouch&, platform::Object*) override { record("cancelled"); }

    // Runs inside the dispatcher's own call, after the entry is recorded, which is how tests add
    // or remove delegates while a set is being handed out.
    std::function<void()> onCallback;

    // Reads the claims from the handler the dispatcher keeps for this probe. The probe must be
    // registered as a targeted delegate at that time, since the handler found is cast without a
    // test for an empty result.
    const CCTouchSet& claimedTouchesOf(CCTouchDispatcher& dispatcher)
    {
        return staticRefCast<CCTargetedTouchHandler>(dispatcher.findHandler(this))->claimedTouches();
    }

private:
    void record(const char* kind)
    {
        m_trace.push_back(m_name + ":" + kind);
        if (std::function<void()> callback = onCallback) // the callback may clear itself
            callback();
    }
    std::string m_name;
    // Refers to the fixture's trace, so entries of different probes fall into one list in call
    // order. The trace must outlive the probe.
    Trace& m_trace;
    bool m_claims;
};

// A standard delegate that records "name:kind(count)".
class StandardProbe : public platform::Object, public CCStandardTouchDelegate {
public:
    StandardProbe(std::string name, Trace& trace)
        : m_name(std::move(name))
        , m_trace(trace)
    {
    }
    void ccTouchesBegan_withEvent(const CCTouchSet& t, platform::Object*) override { record("began", t); }
    void ccTouchesMoved_withEvent(const CCTouchSet& t, platform::Object*) override { record("moved", t); }
    void ccTouchesEnded_withEvent(const CCTouchSet& t, platform::Object*) override { record("ended", t); }

    std::function<void()> onCallback;

private:
    void record(const char* kind, const CCTouchSet& touches)
    {
        // The number is the size of the set passed in this one call: two touches give a single
        // "layer:began(2)", where a targeted probe would write two entries.
        m_trace.push_back(m_name + ":" + kind + "(" + std::to_string(touches.count()) + ")");
        if (std::function<void()> callback = onCallback) // the callback may clear itself
            callback();
    }
    std::string m_name;
    Trace& m_trace;
};

// Makes a new touch on each call. A test that follows one finger through several sets has to keep
// the returned reference and pass it again.
Ref<CCTouch> touchAt(float x)
{
    return CCTouch::touchWithLocation_timestamp(CGPointMake(x, 0), 0);
}

} // namespace

class Engine_CCTouchDispatcher : public ::testing::Test {
protected:
    // Handlers left in the shared dispatcher by another test would otherwise receive this test's
    // touches too.
    void SetUp() override { CCTouchDispatcher::purgeSharedDispatcher(); }
    void TearDown() override { CCTouchDispatcher::purgeSharedDispatcher(); }

    CCTouchDispatcher& dispatcher() { return CCTouchDispatcher::sharedDispatcher(); }
    // Creates and registers a probe in one step. The caller must keep the returned reference: the
    // dispatcher does not keep a delegate alive, and a probe that is dropped is no longer called.
    Ref<TargetedProbe> targeted(const std::string& name, int priority, bool swallows = false, bool claims = true)
    {
        Ref<TargetedProbe> probe = makeRef<TargetedProbe>(name, trace, claims);
        dispatcher().addTargetedDelegate_priority_swallowsTouches(probe.get(), priority, swallows);
        return probe;
    }
    Ref<StandardProbe> standard(const std::string& name, int priority)
    {
        Ref<StandardProbe> probe = makeRef<StandardProbe>(name, trace);
        dispatcher().addStandardDelegate_priority(probe.get(), priority);
        return probe;
    }

    Trace trace;
};

// Kind outranks priority: in the third case "t" at 10 is still called before the standard "layer"
// at 0. Within a kind the lower number goes first, and equal numbers go newest first, so in the
// fourth case "y" at -1 leads and "z", added after "x", precedes it at 5.
TEST_F(Engine_CCTouchDispatcher, TargetedComeFirstThenLowerPrioritiesThenNewerHandlers)
{
    struct Entry {
        const char* name;
        bool isTargeted;
        int priority;
    };
    struct Case {
        std::vector<Entry> added; // in order of addition
        Trace expected;
    };
    const Case cases[] = {
        { { { "a", true, 0 }, { "b", true, 0 } }, { "b:began", "a:began" } },
        { { { "a", true, 0 }, { "b", true, 0 }, { "menu", true, -128 } }, { "menu:began", "b:began", "a:began" } },
        { { { "layer", false, 0 }, { "t", true, 10 } }, { "t:began", "layer:began(1)" } },
        { { { "x", false, 5 }, { "y", false, -1 }, { "z", false, 5 } }, { "y:began(1)", "z:began(1)", "x:began(1)" } },
    };
    for (const Case& c : cases) {
        CCTouchDispatcher::purgeSharedDispatcher();
        trace.clear();
        // Holds the probes of this case until the touch has been dispatched; without it they would
        // be destroyed as soon as each was added.
        std::vector<Ref<platform::Object>> keep;
        for (const Entry& e : c.added) {
            if (e.isTargeted)
                keep.push_back(targeted(e.name, e.priority));
            else
                keep.push_back(standard(e.name, e.priority));
        }
        dispatcher().touchesBegan_withEvent(CCTouchSet { touchAt(1) }, nullptr);
        EXPECT_EQ(trace, c.expected);
    }
}

// The menu claims the touch in both rounds, so the only difference is the swallow flag: a claim
// alone leaves the touch visible to the others.
TEST_F(Engine_CCTouchDispatcher, SwallowedTouchIsHiddenFromLaterTargetedAndAllStandardHandlers)
{
    for (bool swallows : { true, false }) {
        SCOPED_TRACE(swallows ? "swallowing" : "not swallowing");
        CCTouchDispatcher::purgeSharedDispatcher();
        trace.clear();
        Ref<TargetedProbe> menu = targeted("menu", -128, swallows);
        Ref<TargetedProbe> other = targeted("other", 0);
        Ref<StandardProbe> layer = standard("layer", 0);

        dispatcher().touchesBegan_withEvent(CCTouchSet { touchAt(1) }, nullptr);
        if (swallows)
            EXPECT_EQ(trace, (Trace { "menu:began" }));
        else
            EXPECT_EQ(trace, (Trace { "menu:began", "other:began", "layer:began(1)" }));
    }
}

TEST_F(Engine_CCTouchDispatcher, StandardHandlersGetOnlyTheTouchesNobodySwallowed)
{
    Ref<TargetedProbe> menu = targeted("menu", -128, true);
    Ref<StandardProbe> layer = standard("layer", 0);
    Ref<CCTouch> first = touchAt(1);
    Ref<CCTouch> second = touchAt(2);
    CCTouchSet both { first, second };

    // Both touches are swallowed, so the layer is not called at all, rather than being called with
    // an empty set.
    dispatcher().touchesBegan_withEvent(both, nullptr);
    EXPECT_EQ(trace, (Trace { "menu:began", "menu:began" }));
    EXPECT_EQ(both.count(), 2u); // the caller's set is never changed

    trace.clear();
    // The first touch goes to the menu through its claim. The new one was never claimed, so it
    // alone makes up the layer's set, hence the count of 1.
    dispatcher().touchesMoved_withEvent(CCTouchSet { first, touchAt(3) }, nullptr);
    EXPECT_EQ(trace, (Trace { "menu:moved", "layer:moved(1)" }));
}

TEST_F(Engine_CCTouchDispatcher, ClaimedTouchGoesOnlyToItsHandlerUntilItEnds)
{
    // Being asked first and declining does not stop the touch: it passes on to "claims". That one
    // does not swallow, so "late" is offered the touch as well, but neither decliner hears of the
    // later move or end.
    Ref<TargetedProbe> declines = targeted("declines", -1, false, false);
    Ref<TargetedProbe> claims = targeted("claims", 0);
    Ref<TargetedProbe> late = targeted("late", 1, false, false);
    Ref<CCTouch> finger = touchAt(1);

    dispatcher().touchesBegan_withEvent(CCTouchSet { finger }, nullptr);
    dispatcher().touchesMoved_withEvent(CCTouchSet { finger }, nullptr);
    dispatcher().touchesEnded_withEvent(CCTouchSet { finger }, nullptr);
    dispatcher().touchesMoved_withEvent(CCTouchSet { finger }, nullptr); // after its end: nobody's
    dispatcher().touchesCancelled_withEvent(CCTouchSet { touchAt(2) }, nullptr); // never began: nobody's

    EXPECT_EQ(trace, (Trace { "declines:began", "claims:began", "late:began", "claims:moved", "claims:ended" }));
}

TEST_F(Engine_CCTouchDispatcher, RemovalDuringDispatchTakesEffectAfterTheCurrentSet)
{
    Ref<TargetedProbe> leaver = targeted("leaver", 0);
    Ref<StandardProbe> layer = standard("layer", 0);
    // The callback runs for both touches of the set, so the second call asks for a removal that is
    // already pending, and this must do no harm.
    leaver->onCallback = [&] { dispatcher().removeDelegate(leaver.get()); };

    dispatcher().touchesBegan_withEvent(CCTouchSet { touchAt(1), touchAt(2) }, nullptr);
    // The leaver still receives the second touch although it asked to go during the first.
    EXPECT_EQ(trace, (Trace { "leaver:began", "leaver:began", "layer:began(2)" }));
    EXPECT_FALSE(dispatcher().findHandler(leaver.get()));

    trace.clear();
    dispatcher().touchesBegan_withEvent(CCTouchSet { touchAt(3) }, nullptr);
    EXPECT_EQ(trace, (Trace { "layer:began(1)" }));
}

TEST_F(Engine_CCTouchDispatcher, AdditionDuringDispatchSeesOnlyLaterSetsAndRemoveAllWins)
{
    Ref<TargetedProbe> opener = targeted("opener", 0);
    Ref<TargetedProbe> added = makeRef<TargetedProbe>("added", trace);
    opener->onCallback = [&] {
        // Cleared first so that the set's second touch does not ask for the same addition again.
        opener->onCallback = nullptr;
        dispatcher().addTargetedDelegate_priority_swallowsTouches(added.get(), -5, false);
    };
    dispatcher().touchesBegan_withEvent(CCTouchSet { touchAt(1), touchAt(2) }, nullptr);
    EXPECT_EQ(trace, (Trace { "opener:began", "opener:began" }));

    trace.clear();
    dispatcher().touchesBegan_withEvent(CCTouchSet { touchAt(3) }, nullptr);
    // The new probe's priority of -5 puts it ahead of the opener at 0 once the addition has been
    // applied.
    EXPECT_EQ(trace, (Trace { "added:began", "opener:began" }));

    // An addition and a remove-all queued in one dispatch: nothing is left.
    Ref<TargetedProbe> third = makeRef<TargetedProbe>("third", trace);
    // The addition is requested before the removal, yet it must not survive it. The earlier
    // "added" and the opener itself go as well.
    opener->onCallback = [&] {
        opener->onCallback = nullptr;
        dispatcher().addTargetedDelegate_priority_swallowsTouches(third.get(), 0, false);
        dispatcher().removeAllDelegates();
    };
    dispatcher().touchesBegan_withEvent(CCTouchSet { touchAt(4) }, nullptr);
    EXPECT_TRUE(dispatcher().targetedHandlers().empty());
    EXPECT_TRUE(dispatcher().standardHandlers().empty());
}

TEST_F(Engine_CCTouchDispatcher, DelegateThatWentAwayIsNeverCalled)
{
    Ref<TargetedProbe> gone = targeted("gone", -1);
    Ref<StandardProbe> goneLayer = standard("goneLayer", 0);
    Ref<TargetedProbe> stays = targeted("stays", 0);
    // Drops the last reference while the probe is still registered, without any call to
    // removeDelegate.
    gone = nullptr;
    goneLayer = nullptr;

    dispatcher().touchesBegan_withEvent(CCTouchSet { touchAt(1) }, nullptr);
    EXPECT_EQ(trace, (Trace { "stays:began" }));
    // The handlers of the vanished delegates have left the lists too by the end of the dispatch,
    // so only the one for "stays" remains.
    EXPECT_EQ(dispatcher().targetedHandlers().size(), 1u);
    EXPECT_TRUE(dispatcher().standardHandlers().empty());
}

TEST_F(Engine_CCTouchDispatcher, DisabledDispatchDropsSetsButReleasesClaimsOfEndedTouches)
{
    Ref<TargetedProbe> menu = targeted("menu", 0);
    Ref<TargetedProbe> other = targeted("other", 1, false, false);
    Ref<StandardProbe> layer = standard("layer", 0);
    Ref<CCTouch> finger = touchAt(1);
    // Leaves the finger claimed by the menu only; "other" declines it and the layer, being
    // standard, holds no claim.
    dispatcher().touchesBegan_withEvent(CCTouchSet { finger }, nullptr);
    trace.clear();

    // Moves are dropped and the claim stays.
    dispatcher().setDispatchEvents(false);
    dispatcher().touchesMoved_withEvent(CCTouchSet { finger }, nullptr);
    dispatcher().touchesBegan_withEvent(CCTouchSet { touchAt(2) }, nullptr);
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(menu->claimedTouchesOf(dispatcher()).containsTouch(*finger));

    // The end releases the claim; only the claiming handler hears of it, as a cancellation.
    dispatcher().touchesEnded_withEvent(CCTouchSet { finger }, nullptr);
    EXPECT_EQ(trace, (Trace { "menu:cancelled" }));
    EXPECT_FALSE(menu->claimedTouchesOf(dispatcher()).containsTouch(*finger));

    dispatcher().setDispatchEvents(true);
    trace.clear();
    // The same end again, now enabled: the menu is silent because its claim is gone, while the
    // layer gets the touch as an ordinary unclaimed one.
    dispatcher().touchesEnded_withEvent(CCTouchSet { finger }, nullptr);
    EXPECT_EQ(trace, (Trace { "layer:ended(1)" }));
}

TEST_F(Engine_CCTouchDispatcher, SetPriorityReordersHandlers)
{
    Ref<TargetedProbe> a = targeted("a", 0);
    Ref<TargetedProbe> b = targeted("b", 1);
    // Moves "a" from 0 to 2, behind "b" at 1. With the old priorities "a" would have been called
    // first.
    dispatcher().setPriority_forDelegate(2, a.get());
    dispatcher().touchesBegan_withEvent(CCTouchSet { touchAt(1) }, nullptr);
    EXPECT_EQ(trace, (Trace { "b:began", "a:began" }));
}

// Registering a delegate twice, passing null, and changing the priority of an unregistered
// delegate each raise the assertion exception.
TEST_F(Engine_CCTouchDispatcher, MisuseIsAProgrammingError)
{
    Ref<TargetedProbe> a = targeted("a", 0);
    Ref<TargetedProbe> stranger = makeRef<TargetedProbe>("stranger", trace);
    using platform::AssertionFailedException;
    EXPECT_THROW(dispatcher().addTargetedDelegate_priority_swallowsTouches(a.get(), 5, true), AssertionFailedException);
    EXPECT_THROW(dispatcher().addTargetedDelegate_priority_swallowsTouches(nullptr, 0, true), AssertionFailedException);
    EXPECT_THROW(dispatcher().setPriority_forDelegate(1, stranger.get()), AssertionFailedException);
    EXPECT_THROW(dispatcher().setPriority_forDelegate(1, nullptr), AssertionFailedException);
    // Touch type 4 is refused even though the set is empty and there is nothing to deliver.
    EXPECT_THROW(dispatcher().touches_withEvent_withTouchType(CCTouchSet {}, nullptr, 4), AssertionFailedException);
    // The shared dispatcher already exists here, created through the helper above, and
    // constructing another directly is refused.
    EXPECT_THROW(makeRef<CCTouchDispatcher>(), AssertionFailedException);
}
