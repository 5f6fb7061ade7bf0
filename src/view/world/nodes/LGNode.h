#pragma once

// World display nodes. `LGNodeProtocol` is what a world object holds for any
// node it shows (a container `LGNode` or a world sprite); every operation of it
// is the engine node's own. `LGNode` is a container that belongs to a batch
// pool: a change to it marks its subtree for rewriting once per update pass,
// and hidden or culled subtrees are skipped whole.

#include "view/engine/nodes/CCNode.h"
#include "view/world/render/LGDrawingInfo.h"

class LGBatchPool;

// Culling bits of the flags word: culling applies (16) and the node is on screen (17).
inline constexpr uint32_t kLGCullingEnabled = 0x10000;
inline constexpr uint32_t kLGCullingOnScreen = 0x20000;
inline constexpr uint32_t kLGCullingMask = 0x30000;
inline bool LGNodeIsCulled(const CCNode& node)
{
    return (node.flags() & kLGCullingMask) == kLGCullingEnabled;
}

class LGNodeProtocol {
public:
    virtual CCNode& worldNode() = 0;

protected:
    ~LGNodeProtocol() = default;
};

// Nodes that take a colour transform (containers pass it on, polygon sprites draw with it).
class LGColorTransformTarget {
public:
    virtual void setColorTransform(const LGColorTransform& transform) = 0;

protected:
    ~LGColorTransformTarget() = default;
};

class LGNode : public CCNode, public LGNodeProtocol, public LGColorTransformTarget {
public:
    static Ref<LGNode> node() { return makeRef<LGNode>(); }
    CCNode& worldNode() override { return *this; }

    // The pool that draws the node (not held).
    LGBatchPool* batchNode() const { return m_batchNode; }
    void setBatchNode(LGBatchPool* pool) { m_batchNode = pool; }
    bool dirty() const { return m_dirty; }
    bool recursiveDirty() const { return m_recursiveDirty; }
    bool hasChildren() const { return m_hasChildren; }
    bool shouldBeHidden() const { return m_shouldBeHidden; }

    void setDirtyRecursively(bool dirty) override;
    void setNeedsUpdate() override;
    CGAffineTransform nodeToParentTransform() override;
    // Nothing of its own.
    bool ownDrawingBox(CGRect& box) override;
    bool drawsNothingOfItsOwn() const override;
    void updateWithTransform_block(const CGAffineTransform& parentTransform, const Block& block) override;

    // Setters: the engine's, then (inside a pool) the subtree is marked once per pass.
    void setPosition(CGPoint position) override;
    void setRotation(float degrees) override;
    void setSkewX(float degrees) override;
    void setSkewY(float degrees) override;
    void setScaleX(float scale) override;
    void setScaleY(float scale) override;
    void setScale(float scale) override;
    void setVertexZ(float z) override;
    void setAnchorPoint(CGPoint point) override;
    void setVisible(bool visible) override;

    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    void removeChild_cleanup(const Ref<CCNode>& child, bool cleanup) override;

    // Passed on to every child; the node keeps none of them.
    void setColor(ccColor3B color);
    void setOpacity(uint8_t opacity);
    void setColorTransform(const LGColorTransform& transform) override;

private:
    void markDirtyInPool();

    LGBatchPool* m_batchNode = nullptr;
    bool m_dirty = false;
    bool m_recursiveDirty = false;
    bool m_hasChildren = false;
    bool m_shouldBeHidden = false;
};
