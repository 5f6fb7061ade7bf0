#pragma once

// A node whose children slide at their own fraction of the node's on-screen
// movement (scenery layers scrolling at different speeds). Each child comes
// with a ratio per axis (1 moves with the node, 0 stays fixed on screen) and an
// offset: its position when the node's absolute position is the origin.

#include "engine/CCNode.h"

struct ccArray;

// The parallax record of one child.
class CGPointObject : public platform::Object {
public:
    static Ref<CGPointObject> pointWithCGPoint_offset(CGPoint ratio, CGPoint offset);
    void initWithCGPoint_offset(CGPoint ratio, CGPoint offset);

    CGPoint ratio() const { return ratio_; }
    void setRatio(CGPoint ratio) { ratio_ = ratio; }
    CGPoint offset() const { return offset_; }
    void setOffset(CGPoint offset) { offset_ = offset; }
    // Not owned: the parallax node's child list owns the child.
    CCNode* child() const { return child_; }
    void setChild(CCNode* child) { child_ = child; }

private:
    CGPoint ratio_;
    CGPoint offset_;
    CCNode* child_ = nullptr;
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
    CGPoint absolutePosition_() const;

    // The records, one per child in order of addition. The setter takes
    // ownership of the new array and frees the old one.
    ccArray* parallaxArray() const { return parallaxArray_; }
    void setParallaxArray(ccArray* array);

private:
    void init();

    ccArray* parallaxArray_ = nullptr;
    CGPoint lastPosition;
};
