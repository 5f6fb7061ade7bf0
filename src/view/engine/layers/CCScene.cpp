#include "view/engine/layers/CCScene.h"

#include "view/engine/director/CCDirector.h"
#include "view/engine/nodes/CCFrameDamage.h"

CCScene::CCScene()
{
    setIsRelativeAnchorPoint(false);
    setAnchorPoint(ccp(0.5f, 0.5f));
    CCDirector* director = CCDirector::currentDirector();
    setContentSize(director ? director->winSize() : CGSizeZero);
}

namespace {

// Shown with the scene: under it, with every node up to it visible.
bool ccSceneShows(const CCScene& scene, CCNode& node)
{
    for (CCNode* up = &node; up; up = up->parent()) {
        if (!up->visible())
            return false;
        if (up == &scene)
            return true;
    }
    return false;
}

} // namespace

bool CCScene::collectFrameDamage(CCFrameDamage& damage)
{
    m_collected.clear();
    static uint64_t s_rounds = 0;
    damage.round = ++s_rounds;
    // A copy: collecting may not change the set, but nothing here relies on it.
    const std::vector<CCNode*> nodes = runningComparingNodes();
    bool known = true;
    for (CCNode* node : nodes) {
        if (!ccSceneShows(*this, *node))
            continue;
        m_collected.push_back(Ref<CCNode>(node));
        known = node->collectFrameDamage(damage) && known;
    }
    return known;
}

bool CCScene::finishCollectedFrame(bool drawn)
{
    bool drew = true;
    for (const Ref<CCNode>& node : m_collected)
        drew = node->finishCollectedFrame(drawn) && drew;
    m_collected.clear();
    return drew;
}
