#pragma once

// A node whose children slide at their own fraction of the node's on-screen
// movement (scenery layers scrolling at different speeds). Each child comes
// with a ratio per axis (1 moves with the node, 0 stays fixed on screen) and an
// offset: its position when the node's absolute position is the origin.

#include "view/engine/nodes/CCNode.h"

struct ccArray;

// The parallax record of one child.
class CGPointObject : public platform::Object {
public:
    static Ref<CGPointObject> pointWithCGPoint_offset(CGPoint ratio, CGPoint offset);
    void initWithCGPoint_offset(CGPoint ratio, CGPoint offset);

    CGPoint ratio() const { return m_ratio; }
    void setRatio(CGPoint ratio) { m_ratio = ratio; }
    CGPoint offset() const { return m_offset; }
    void setOffset(CGPoint offset) { m_offset = offset; }
    // Not owned: the parallax node's child list owns the child.
    CCNode* child() const { return m_child; }
    void setChild(CCNode* child) { m_child = child; }

private:
    CGPoint m_ratio;
    CGPoint m_offset;
    CCNode* m_child = nullptr;
};

class CCParallaxNode : public CCNode {
public:
    // Creation
    CCParallaxNode() { init(); }
    ~CCParallaxNode() override;
    static Ref<CCParallaxNode> node() { return makeRef<CCParallaxNode>(); }

    // Children: only with a ratio and an offset (plain adding is an assertion).
    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    void addChild_z_parallaxRatio_positionOffset(const Ref<CCNode>& child, int32_t z, CGPoint ratio, CGPoint offset);
    void removeChild_cleanup(const Ref<CCNode>& child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Repositions the children when the absolute position moved since the last visit, then draws.
    void visit() override;
    // The node's position plus its ancestors' (no scale or rotation).
    CGPoint m_absolutePosition() const;

    // The records, one per child in order of addition. The setter takes
    // ownership of the new array and frees the old one.
    ccArray* parallaxArray() const { return m_parallaxArray; }
    void setParallaxArray(ccArray* array);

private:
    void init();

    ccArray* m_parallaxArray = nullptr;
    CGPoint m_lastPosition;
};
