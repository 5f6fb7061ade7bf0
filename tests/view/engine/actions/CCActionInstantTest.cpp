/*
 * Checks actions that do their work the moment they start: visibility, flipping and calls to an
 * object. The first tests start an action directly on a node and read the node's state. The call
 * tests let a Listener append a word to its trace for each call, so one string comparison covers
 * which operations ran, their order and their arguments.
 */
#include "view/engine/actions/CCActionInstant.h"

#include "support/ActionTestSupport.h"
#include "view/engine/actions/CCCallFunc.h"
#include "view/engine/actions/CCCallFuncN.h"
#include "view/engine/actions/CCCallFuncND.h"
#include "view/engine/actions/CCCallFuncO.h"
#include "view/engine/actions/CCFlipX.h"
#include "view/engine/actions/CCHide.h"
#include "view/engine/actions/CCShow.h"
#include "view/engine/actions/CCToggleVisibility.h"

#include <string>

using Engine_ActionInstant = ActionTest;

namespace {

class Listener : public platform::Object {
public:
    void opened() { trace += "opened "; }
    void landed(CCNode* node) { trace += node ? "landed(node) " : "landed(none) "; }
    // The data arrives as an untyped pointer, so whoever sets up the call must pass the address of
    // an int that is still alive.
    void landedWithData(CCNode*, void* data) { trace += "data(" + std::to_string(*static_cast<int*>(data)) + ") "; }
    void sold(platform::Object* item) { trace += item ? "sold(item) " : "sold(none) "; }
    std::string trace;
};

} // namespace

TEST_F(Engine_ActionInstant, VisibilityActionsAndTheirReverses)
{
    Ref<CCNode> node = makeRef<CCNode>();
    CCToggleVisibility::action()->startWithTarget(node.get());
    EXPECT_FALSE(node->visible());
    CCToggleVisibility::action()->startWithTarget(node.get());
    EXPECT_TRUE(node->visible());
    // Show and hide reverse into each other, so a reversed show hides the node.
    CCShow::action()->reverse()->startWithTarget(node.get());
    EXPECT_FALSE(node->visible());
    CCHide::action()->reverse()->startWithTarget(node.get());
    EXPECT_TRUE(node->visible());
}

TEST_F(Engine_ActionInstant, FlipReverseUndoesTheFlip)
{
    Ref<FlipNode> sprite = makeRef<FlipNode>();
    Ref<CCFiniteTimeAction> flip = CCFlipX::actionWithFlipX(true);
    flip->startWithTarget(sprite.get());
    EXPECT_TRUE(sprite->flipX);
    // The reverse carries the opposite flag, false here; it does not restore a remembered state.
    flip->reverse()->startWithTarget(sprite.get());
    EXPECT_FALSE(sprite->flipX);
}

TEST_F(Engine_ActionInstant, CallActionsCallTheirOperationWhenRunAndOnceMorePerCopy)
{
    Ref<CCNode> node = runningNode();
    Ref<Listener> listener = makeRef<Listener>();
    Ref<Listener> item = makeRef<Listener>();
    int data = 42;
    Ref<CCCallFunc> calls[] = {
        CCCallFunc::actionWithTarget_selector(listener.get(), CC_SELECTOR(Listener::opened)),
        CCCallFuncN::actionWithTarget_selector(listener.get(), CC_SELECTOR(Listener::landed)),
        CCCallFuncND::actionWithTarget_selector_data(listener.get(), CC_SELECTOR(Listener::landedWithData), &data),
        CCCallFuncO::actionWithTarget_selector_object(listener.get(), CC_SELECTOR(Listener::sold), item.get()),
    };
    for (const Ref<CCCallFunc>& call : calls)
        node->runAction(call);
    // The trace is complete before any tick, because the calls happen inside runAction().
    EXPECT_EQ(listener->trace, "opened landed(node) data(42) sold(item) ");
    listener->trace.clear();
    // The originals are still on the node, as no frame has finished them, and one instance cannot
    // be run twice at once. A reverse is a separate action that makes the same call.
    for (const Ref<CCCallFunc>& call : calls)
        node->runAction(call->reverse()); // a copy
    EXPECT_EQ(listener->trace, "opened landed(node) data(42) sold(item) ");
    tick(0.1f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(Engine_ActionInstant, CallActionKeepsItsObjectAliveAndDescribesTheCall)
{
    Weak<Listener> watched;
    Ref<CCCallFunc> call;
    {
        Ref<Listener> listener = makeRef<Listener>();
        watched = listener;
        call = CCCallFunc::actionWithTarget_selector(listener.get(), CC_SELECTOR(Listener::opened));
    }
    // The local reference is gone, so only the action can be holding the listener.
    EXPECT_FALSE(watched.expired());
    call->setTag(3);
    std::string text = call->description();
    // A search backwards from position 0 can match only at the start, so this tests the prefix.
    // The text between it and the tag is left open.
    EXPECT_EQ(text.rfind("<CCCallFunc = ", 0), 0u) << text;
    EXPECT_NE(text.find("| Tag = 3 | target = (anonymous namespace)::Listener | selector = Listener::opened>"),
        std::string::npos)
        << text;
    call = nullptr;
    EXPECT_TRUE(watched.expired());
}
