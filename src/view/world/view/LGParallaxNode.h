#pragma once

// The world's backdrop layers, each sliding at its own fraction of the scroll.
// The node sits inside a scroll layer's container, which moves and scales all the
// content; every child is placed against that movement so that on screen it moves
// by its ratio times the container's movement (1 moves with the content, 0 stays
// put, 2 runs ahead as a foreground). With parallax scaling a child's on-screen
// scale also follows the zoom by its ratio.

#include "view/engine/nodes/CCNode.h"
#include "view/world/view/LGBackdropSprite.h"
#include "view/world/view/LGParallaxScroller.h"

#include <cstdint>
#include <optional>

struct ccArray;

// One child's parallax parameters.
class LGParallaxPoint : public platform::Object {
public:
    static Ref<LGParallaxPoint> pointWithCGPoint_offset_startScale(CGPoint ratio, CGPoint offset, float scale);
    void initWithCGPoint_offset_startScale(CGPoint ratio, CGPoint offset, float scale);

    CGPoint ratio() const { return m_ratio; }
    void setRatio(CGPoint ratio) { m_ratio = ratio; }
    CGPoint offset() const { return m_offset; }
    void setOffset(CGPoint offset) { m_offset = offset; }
    float originalScale() const { return m_originalScale; }
    void setOriginalScale(float scale) { m_originalScale = scale; }
    // Not owned: the parallax node holds the child.
    CCNode* child() const { return m_child; }
    void setChild(CCNode* child) { m_child = child; }

private:
    CGPoint m_ratio;
    CGPoint m_offset;
    float m_originalScale = 1;
    CCNode* m_child = nullptr;
};

class LGParallaxNode : public CCNode, public LGParallaxScroller {
public:
    LGParallaxNode();
    ~LGParallaxNode() override;
    // The reference node (the scroll layer's container) must outlive this node.
    void initWithReferenceNode_allowParallaxScaling(CCNode& reference, bool scaling);

    // LGParallaxScroller
    void addParallaxSprite_z_parallaxRatio_positionOffset(
        const Ref<CCNode>& node, int32_t z, CGPoint ratio, CGPoint offset) override;
    void scrollLayerDidZoomTo(CGPoint containerPosition) override;
    void scrollLayerDidMoveTo(CGPoint containerPosition) override;

    // Plans the backdrop layers (LGBackdropSprite children) against one another first.
    void visit() override;
    bool ownDrawingBox(CGRect& box) override { return ccDrawsNothingOfItsOwn(*this, box); }
    // Whether its backdrop layers, drawn as things stand, cover the whole window with
    // opaque texels (plans them to find out). Only the node's own part: whether it is
    // drawn at all, and how, is its ancestors' to say.
    bool backdropFillsWindowOpaquely();
    // Whether the layers behind the world's content leave out what its opaque ground
    // covers (on; off draws them whole there, for comparison).
    bool leavesOutUnderGround() const { return m_leavesOutUnderGround; }
    void setLeavesOutUnderGround(bool leaves) { m_leavesOutUnderGround = leaves; }
    void removeChild_cleanup(const Ref<CCNode>& child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    ccArray* parallaxArray() const { return m_parallaxArray; }
    CCNode* referenceNode() const { return m_referenceNode; }
    CGPoint centerPos() const { return m_centerPos; }
    CGPoint lastPosition() const { return m_lastPosition; }
    float lastScale() const { return m_lastScale; }
    bool useParallaxScaling() const { return m_useParallaxScaling; }

private:
    // Plans the backdrop layers for the director's window; true when they cover all of it.
    // `withWorld`: the layers behind the world's content leave out what its opaque ground
    // covers (drawn for their depth only).
    bool planBackdrop(bool withWorld);
    // What a plan was made for: a frame drawn in parts plans it once, for its first part,
    // the later parts drawing the same (nothing changes between them).
    struct PlanKey {
        uint32_t frame = 0;
        uint64_t changes = 0;
        float width = 0, height = 0;
        int32_t projection = 0;
        bool withWorld = false;
        bool operator==(const PlanKey&) const = default;
    };
    PlanKey planKey(bool withWorld) const;
    float referenceScale() const;
    // The reference position's displacement from the centre, in unscaled units.
    CGPoint displacementFor(CGPoint position) const;
    void place(LGParallaxPoint& point, CGPoint displacement) const;
    void applyParallaxScale(LGParallaxPoint& point, float referenceScale) const;

    ccArray* m_parallaxArray = nullptr;
    CCNode* m_referenceNode = nullptr;
    CGPoint m_centerPos;
    CGPoint m_lastPosition;
    float m_lastScale = 1;
    bool m_useParallaxScaling = false;
    bool m_leavesOutUnderGround = true;
    LGGroundCover m_groundCover;
    // The plan the layers hold for their next drawing, and the last answer of whether the
    // layers alone fill the window (that plan, left in the layers, is not the frame's).
    std::optional<PlanKey> m_drawnPlan;
    std::optional<PlanKey> m_fillsPlan;
    bool m_fills = false;
};
