/*
 * Works out the screen size and the allowed range of target positions once, at initialisation;
 * step then only centres the followed node and clamps the result. The boundaries are positions of
 * the moved target, not of the followed node, so their signs are opposite to world coordinates.
 */
#include "view/engine/actions/CCFollow.h"

#include "platform/foundation/Assert.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/nodes/CCNode.h"

Ref<CCFollow> CCFollow::actionWithTarget(CCNode* followedNode)
{
    Ref<CCFollow> follow = makeRef<CCFollow>();
    follow->initWithTarget(followedNode);
    return follow;
}

Ref<CCFollow> CCFollow::actionWithTarget_worldBoundary(CCNode* followedNode, const CGRect& rect)
{
    Ref<CCFollow> follow = makeRef<CCFollow>();
    follow->initWithTarget_worldBoundary(followedNode, rect);
    return follow;
}

void CCFollow::initWithTarget(CCNode* followedNode)
{
    QV_ASSERT(followedNode, "CCFollow: the followed node must be non-nil");
    m_followedNode = Ref<CCNode>(followedNode);
    m_boundarySet = false;
    m_boundaryFullyCovered = false;
    // The size is read only here, so a later change of window size does not reach this action.
    CCDirector* director = CCDirector::currentDirector();
    CGSize window = director ? director->winSize() : CGSizeZero;
    m_fullScreenSize = ccp(window.width, window.height);
    m_halfScreenSize = ccpMult(m_fullScreenSize, 0.5f);
}

void CCFollow::initWithTarget_worldBoundary(CCNode* followedNode, const CGRect& rect)
{
    // Must come first: it clears the boundary flags and fills in the screen size used below.
    initWithTarget(followedNode);
    m_boundarySet = true;
    // A world from 0 to 1000 on a screen 480 wide gives -520 here and 0 on the right.
    m_leftBoundary = -((rect.origin.x + rect.size.width) - m_fullScreenSize.x);
    m_rightBoundary = -rect.origin.x;
    m_topBoundary = -rect.origin.y;
    m_bottomBoundary = -((rect.origin.y + rect.size.height) - m_fullScreenSize.y);
    // A world narrower (or lower) than the screen stays centred on that axis.
    if (m_rightBoundary < m_leftBoundary)
        m_rightBoundary = m_leftBoundary = (m_leftBoundary + m_rightBoundary) / 2;
    // A world 200 high from 0 on a screen 320 high gives top 0 and bottom 120, so both become 60.
    if (m_topBoundary < m_bottomBoundary)
        m_topBoundary = m_bottomBoundary = (m_topBoundary + m_bottomBoundary) / 2;
    // With one allowed position on both axes, step leaves the target alone.
    if (m_topBoundary == m_bottomBoundary && m_leftBoundary == m_rightBoundary)
        m_boundaryFullyCovered = true;
}

Ref<CCAction> CCFollow::copyWithZone() const
{
    Ref<CCFollow> copy = makeRef<CCFollow>();
    copy->setTag(m_tag);
    // Copies the computed values instead of initialising again, so the copy keeps the screen size
    // read earlier.
    copy->m_followedNode = m_followedNode;
    copy->m_boundarySet = m_boundarySet;
    copy->m_boundaryFullyCovered = m_boundaryFullyCovered;
    copy->m_halfScreenSize = m_halfScreenSize;
    copy->m_fullScreenSize = m_fullScreenSize;
    copy->m_leftBoundary = m_leftBoundary;
    copy->m_rightBoundary = m_rightBoundary;
    copy->m_topBoundary = m_topBoundary;
    copy->m_bottomBoundary = m_bottomBoundary;
    return copy;
}

void CCFollow::step(ccTime)
{
    // With half a screen of 240 and the node at x 900, this gives -660, which the range above
    // limits to -520.
    CGPoint centred = ccpSub(m_halfScreenSize, m_followedNode->position());
    if (!m_boundarySet) {
        m_target->setPosition(centred);
        return;
    }
    if (m_boundaryFullyCovered)
        return;
    m_target->setPosition(
        ccp(clampf(centred.x, m_leftBoundary, m_rightBoundary), clampf(centred.y, m_bottomBoundary, m_topBoundary)));
}

bool CCFollow::isDone() const
{
    // A node that has not started running also counts as done.
    return !m_followedNode->isRunning();
}

void CCFollow::stop()
{
    // step uses m_target without a check, so it must not run after this.
    m_target = nullptr;
    CCAction::stop();
}
