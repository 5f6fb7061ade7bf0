/*
 * Checks that a tween writes a property found by its name, using a node that keeps a list of the
 * values written to it. The class runtime links the key "glow" to the node's accessors; the tests
 * then run tweens frame by frame and compare the whole list, so missing, extra or inexact writes
 * show up.
 */
#include "view/engine/actions/CCActionTween.h"

#include "platform/foundation/Class.h"
#include "support/ActionTestSupport.h"

#include <map>
#include <string>

namespace {

// A node with a float property declared to the class runtime, recording every write.
class TweenedNode : public CCNode {
    QV_DECLARE_CLASS(TweenedNode)

public:
    // Gives the last value written, or 0 before the first. An entry must never be left with an
    // empty list, as back() needs an element; setGlow creates and fills it in one step, and the
    // tests clear the whole map.
    float glow() const { return writes.count("glow") ? writes.at("glow").back() : 0; }
    void setGlow(float value) { writes["glow"].push_back(value); }

    std::map<std::string, std::vector<float>> writes;
};

QV_DEFINE_CLASS(TweenedNode, platform::Object, builder)
{
    // The string has to match the key given to the tween.
    builder.property("glow", &TweenedNode::glow, &TweenedNode::setGlow);
}

using Engine_ActionTween = ActionTest;

} // namespace

TEST_F(Engine_ActionTween, WritesTheNamedPropertyEndingExactlyOnTo)
{
    Ref<TweenedNode> node = runningNode<TweenedNode>();
    Ref<CCActionTween> tween = CCActionTween::actionWithDuration_key_from_to(2, "glow", 0, 100);
    node->runAction(tween);
    // The first frame starts the clock, so five frames stand at 0, 0.5, 1, 1.5 and 2 s, a quarter
    // of the way apart.
    tick(0.5f, 5);
    EXPECT_EQ(node->writes["glow"], (std::vector<float> { 0, 25, 50, 75, 100 }));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // The reverse runs back, a copy runs the same way again.
    node->writes.clear();
    node->runAction(tween->reverse());
    tick(1, 3);
    EXPECT_EQ(node->writes["glow"], (std::vector<float> { 100, 50, 0 }));
    node->writes.clear();
    node->runAction(ccCopyAction(*tween));
    tick(1, 3);
    EXPECT_EQ(node->writes["glow"], (std::vector<float> { 0, 50, 100 }));
}

TEST_F(Engine_ActionTween, EqualEndsWriteTheSameValueAndUnknownKeysWriteNothing)
{
    Ref<TweenedNode> node = runningNode<TweenedNode>();
    node->runAction(CCActionTween::actionWithDuration_key_from_to(1, "glow", 7.5f, 7.5f));
    node->runAction(CCActionTween::actionWithDuration_key_from_to(1, "unknown", 0, 1));
    tick(0.5f, 3);
    // Three frames, three writes, though the start and end values are equal. The tween with the
    // unknown key runs alongside and must add nothing.
    EXPECT_EQ(node->writes["glow"], (std::vector<float> { 7.5f, 7.5f, 7.5f }));
    EXPECT_EQ(node->writes.count("unknown"), 0u);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}
