/*
 * Moves the target opposite to a followed node so that the node stays at the middle of the screen.
 * An optional world rectangle limits the movement so the view stays within it. The screen size is
 * read once at initialisation, and each step works from it.
 */
#include "engine/actions/CCFollow.h"

#include "engine/CCDirector.h"
#include "engine/CCNode.h"
#include "platform/foundation/Assert.h"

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
    boundaryFullyCovered = false;
    CCDirector* director = CCDirector::currentDirector();
    // Without a director the screen counts as zero-sized, so the limits are then computed from the
    // rectangle alone.
    CGSize window = director ? director->winSize() : CGSizeZero;
    fullScreenSize = ccp(window.width, window.height);
    halfScreenSize = ccpMult(fullScreenSize, 0.5f);
}

void CCFollow::initWithTarget_worldBoundary(CCNode* followedNode, const CGRect& rect)
{
    // This comes first because it fills fullScreenSize, used below, and clears m_boundarySet.
    initWithTarget(followedNode);
    m_boundarySet = true;
    // Limits are target positions, hence the negation: a world from 0 to 1000 on a 480-wide screen
    // allows x from -520 to 0.
    leftBoundary = -((rect.origin.x + rect.size.width) - fullScreenSize.x);
    rightBoundary = -rect.origin.x;
    topBoundary = -rect.origin.y;
    bottomBoundary = -((rect.origin.y + rect.size.height) - fullScreenSize.y);
    // A world narrower (or lower) than the screen stays centred on that axis.
    if (rightBoundary < leftBoundary)
        rightBoundary = leftBoundary = (leftBoundary + rightBoundary) / 2;
    // The pair arrives crossed when the world is too low: height 200 on a 320 screen gives 0 and
    // 120, so both become 60.
    if (topBoundary < bottomBoundary)
        topBoundary = bottomBoundary = (topBoundary + bottomBoundary) / 2;
    if (topBoundary == bottomBoundary && leftBoundary == rightBoundary)
        boundaryFullyCovered = true;
}

Ref<CCAction> CCFollow::copyWithZone() const
{
    // Fields are copied directly, so the limits need no rectangle to be rebuilt.
    Ref<CCFollow> copy = makeRef<CCFollow>();
    copy->setTag(m_tag);
    copy->m_followedNode = m_followedNode;
    copy->m_boundarySet = m_boundarySet;
    copy->boundaryFullyCovered = boundaryFullyCovered;
    copy->halfScreenSize = halfScreenSize;
    copy->fullScreenSize = fullScreenSize;
    copy->leftBoundary = leftBoundary;
    copy->rightBoundary = rightBoundary;
    copy->topBoundary = topBoundary;
    copy->bottomBoundary = bottomBoundary;
    return copy;
}

void CCFollow::step(ccTime)
{
    CGPoint centred = ccpSub(halfScreenSize, m_followedNode->position());
    if (!m_boundarySet) {
        m_target->setPosition(centred);
        return;
    }
    // With no room to move on either axis, the target's position is left untouched.
    if (boundaryFullyCovered)
        return;
    m_target->setPosition(
        ccp(clampf(centred.x, leftBoundary, rightBoundary), clampf(centred.y, bottomBoundary, topBoundary)));
}

bool CCFollow::isDone() const
{
    return !m_followedNode->isRunning();
}

void CCFollow::stop()
{
    m_target = nullptr;
    CCAction::stop();
}
