#pragma once

// Keeps a node in view: every frame it moves its target (the layer holding the
// node) so that the followed node sits in the middle of the screen, optionally
// without showing anything outside a world rectangle. It ends when the followed
// node leaves the running scene. The screen is the running director's window
// (none without a director).

#include "view/engine/actions/CCAction.h"
#include "view/engine/support/CCGeometry.h"

class CCFollow : public CCAction {
public:
    // Creation
    static Ref<CCFollow> actionWithTarget(CCNode* followedNode);
    static Ref<CCFollow> actionWithTarget_worldBoundary(CCNode* followedNode, const CGRect& rect);
    void initWithTarget(CCNode* followedNode);
    void initWithTarget_worldBoundary(CCNode* followedNode, const CGRect& rect);
    // Follows the same node within the same boundary.
    Ref<CCAction> copyWithZone() const override;

    // Running
    void step(ccTime dt) override;
    bool isDone() const override;
    void stop() override;

    bool boundarySet() const { return m_boundarySet; }
    void setBoundarySet(bool set) { m_boundarySet = set; }

private:
    Ref<CCNode> m_followedNode;
    bool m_boundarySet = false;
    bool m_boundaryFullyCovered = false;
    CGPoint m_halfScreenSize;
    CGPoint m_fullScreenSize;
    float m_leftBoundary = 0;
    float m_rightBoundary = 0;
    float m_topBoundary = 0;
    float m_bottomBoundary = 0;
};
