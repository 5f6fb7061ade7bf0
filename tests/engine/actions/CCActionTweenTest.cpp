/*
 * Runs tween actions on a node and compares the exact series of values they write. The action does
 * not know the node's properties: it passes target, key and value to a setter installed for all
 * tweens, which here records them by key. That setter has to be in place before an action runs,
 * and is removed after each test.
 */
#include "engine/actions/CCActionTween.h"

#include "ActionTestSupport.h"

#include <map>
#include <string>

namespace {

// A node with named float properties, set the way the class runtime sets them.
class TweenedNode : public CCNode {
public:
    // Keeps each written value in order, so repeated or skipped steps show up as well as the final
    // value.
    std::map<std::string, std::vector<float>> writes;
};

class Engine_ActionTween : public ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        CCActionTween::setKeyValueSetter([](platform::Object& target, const std::string& key, float value) {
            auto* node = dynamic_cast<TweenedNode*>(&target);
            // Answering false tells the action that the key was not accepted.
            if (!node || key == "unknown")
                return false;
            node->writes[key].push_back(value);
            return true;
        });
    }
    void TearDown() override
    {
        CCActionTween::setKeyValueSetter(nullptr);
        ActionTest::TearDown();
    }
};

} // namespace

TEST_F(Engine_ActionTween, WritesTheNamedPropertyEndingExactlyOnTo)
{
    Ref<TweenedNode> node = runningNode<TweenedNode>();
    Ref<CCActionTween> tween = CCActionTween::actionWithDuration_key_from_to(2, "glow", 0, 100);
    node->runAction(tween);
    // The first tick counts as time zero, so five ticks of 0.5 cover the 2 seconds.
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

TEST_F(Engine_ActionTween, EqualEndsWriteTheSameValueAndUnknownKeysAreLeftToTheSetter)
{
    Ref<TweenedNode> node = runningNode<TweenedNode>();
    node->runAction(CCActionTween::actionWithDuration_key_from_to(1, "glow", 7.5f, 7.5f));
    node->runAction(CCActionTween::actionWithDuration_key_from_to(1, "unknown", 0, 1));
    tick(0.5f, 3);
    EXPECT_EQ(node->writes["glow"], (std::vector<float> { 7.5f, 7.5f, 7.5f }));
    // The refused key does not keep its action alive: both finish on time.
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}
