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
    // The nodes outside them that change, placed by box where the frame before drew the
    // scene (collected the round before, the same placement drawn).
    const bool continuous = m_boxedRound != 0 && m_boxedRound + 1 == damage.round;
    known = CCNode::collectBoxedChanges(*this, damage, m_drawnPlacement, continuous) && known;
    m_boxedRound = damage.round;
    m_boxedChanges = CCNode::boxedChangeCount();
    m_placementDrawn = false;
    m_placementMoved = false;
    return known;
}

void CCScene::noteDrawnPlacement(const CCFramebufferPlacement& placement)
{
    if (m_placementDrawn) {
        m_placementMoved = m_placementMoved || placement != m_drawnPlacement;
        return;
    }
    m_placementMoved = placement != m_drawnPlacement;
    m_drawnPlacement = placement;
    m_placementDrawn = true;
}

bool CCScene::finishCollectedFrame(bool drawn)
{
    bool drew = true;
    for (const Ref<CCNode>& node : m_collected)
        drew = node->finishCollectedFrame(drawn) && drew;
    m_collected.clear();
    // The boxes were placed where the scene was drawn before, and no watched node changed
    // while the frame was drawn.
    if (m_placementMoved || CCNode::boxedChangeCount() != m_boxedChanges) {
        drew = false;
        m_boxedRound = 0;
    }
    m_placementMoved = false;
    return drew;
}
