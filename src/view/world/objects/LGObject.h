#pragma once

// Everything that stands in a world: a footprint of grid cells and a world
// position tied to a display node (a world sprite) and an accessory node drawn
// over it, collision flags the world paints into its flag grid and enters into
// its collision database, a depth for drawing order and hit priority, culling
// against the world's visible frames, and the object's attachments.
//
// Every change of place or flags is reported to the world, which repaints the
// flags, updates the collision entry and the vertex depth. Subclasses (the town's
// buildings, roads, pets) override the virtual operations below; their behaviour
// runs in `update`, the world's simulation step.

#include "view/engine/support/ccTypes.h"
#include "view/world/collision/LGCollisionObject.h"
#include "view/world/nodes/LGNode.h"
#include "view/world/nodes/LGSprite.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LGAttachPoint;
class LGFrameData;
class LGObjectAttachment;
class LGShape;
class LGWorld;

// Bits of `visibilityFlags`.
inline constexpr uint8_t kLGObjectCullingEnabled = 2;
inline constexpr uint8_t kLGObjectCullingDirty = 4;
// Bit of `internalFlags`: the object's flags are painted into the flag grid.
inline constexpr uint32_t kLGObjectFlagsPainted = 1;

class LGObject : public LGCollisionObject {
public:
    using AttachmentFinishedBlock = std::function<void(LGObject&)>;

    LGObject();
    ~LGObject() override;

    // Creation
    void init();
    void initWithNode(const Ref<LGSprite>& node);
    void initWithNode_gridBounds(const Ref<LGSprite>& node, const CGRect& gridBounds);
    virtual void initWithNode_gridBounds_collisionFlags(
        const Ref<LGSprite>& node, const CGRect& gridBounds, uint32_t flags);
    void initWithNodeKey_gridBounds(const std::string& key, const CGRect& gridBounds);
    // A new node of the class's sprite class (the default node).
    virtual Ref<LGSprite> makeSpriteClassNode() const { return makeRef<LGSprite>(); }
    // The key used when a node key is unknown; none in the base.
    virtual std::string fallbackNodeKey() const { return {}; }

    // World
    LGWorld* world() const { return m_world; }
    // Set by the world when it takes the object in or out (not held).
    void setWorld(LGWorld* world) { m_world = world; }

    // Place
    CGRect gridBounds() override { return m_gridBounds; }
    CGPoint gridLocation() const { return m_gridBounds.origin; }
    virtual void setGridLocation(CGPoint cell);
    CGPoint worldPosition() const { return m_worldPosition; }
    virtual void setWorldPosition(CGPoint point);
    CGPoint position() const { return m_worldPosition; }
    void setPosition(CGPoint point) { setWorldPosition(point); }
    // Plain stores, nothing told.
    virtual void setPrimitiveGridLocation(CGPoint cell) { m_gridBounds.origin = cell; }
    void setPrimitiveWorldPosition(CGPoint point) { m_worldPosition = point; }
    void setPrimitiveGridBounds(const CGRect& bounds) { m_gridBounds = bounds; }
    void setGridBounds(const CGRect& bounds) { m_gridBounds = bounds; }

    // Derived values
    CGPoint worldCenterPosition() const;
    virtual float depth() const;
    float glDepth() const;
    // The node's box with its origin kept inside the world; zero while the node is not shown.
    CGRect worldBounds() override;
    // The node's box united with every box below it.
    CGRect spriteBounds() const;

    // Display
    LGSprite* node() const { return m_node.get(); }
    void setNode(const Ref<LGSprite>& node) { m_node = node; }
    LGNode* accessoryNode() const { return m_accessoryNode.get(); }
    void setAccessoryNode(const Ref<LGNode>& node) { m_accessoryNode = node; }
    const std::string& nodeKey() const { return m_nodeKey; }
    void setNodeKey(const std::string& key);
    LGFrameData* currentFrameData() const;
    void updateDisplay();
    virtual void updateVertexZ(float z);
    void setColor(ccColor3B color);
    void setOpacity(uint8_t opacity);
    int32_t tag() const { return m_tag; }
    void setTag(int32_t tag) { m_tag = tag; }

    // Outline of the current frame for hit tests (held while it is the outline).
    virtual LGShape* outline() const { return m_outline.get(); }
    void setOutline(const Ref<LGShape>& outline) { m_outline = outline; }

    // Collision
    bool collisionEnabled() const { return m_collisionEnabled; }
    void setCollisionEnabled(bool enabled);
    uint32_t collisionFlags() const { return m_collisionEnabled ? m_collisionFlags : 0; }
    void setCollisionFlags(uint32_t flags);
    virtual uint32_t collisionIncFlags() const { return 0; }
    virtual uint32_t collisionExcFlags() const { return 0; }
    uint32_t paintedCollisionFlags() const { return m_paintedCollisionFlags; }
    void setPaintedCollisionFlags(uint32_t flags) { m_paintedCollisionFlags = flags; }
    CGRect paintedCollisionFlagsBounds() const { return m_paintedCollisionFlagsBounds; }
    void setPaintedCollisionFlagsBounds(const CGRect& bounds) { m_paintedCollisionFlagsBounds = bounds; }
    uint32_t internalFlags() const { return m_internalFlags; }
    void setInternalFlags(uint32_t flags) { m_internalFlags = flags; }

    // Notifications to the world (nothing without one)
    void notifyObjectDidMoveFromGridLocation(CGPoint oldLocation);
    void notifyObjectDidChangeCollisionFlags_atGridLocation(uint32_t oldFlags, CGPoint location);
    void notifyObjectDidChangeBounds(const CGRect& bounds);

    // Culling and highlight
    bool cullingEnabled() const { return (m_visibilityFlags & kLGObjectCullingEnabled) != 0; }
    void setCullingEnabled(bool enabled);
    void setCullingStateDirty() { m_visibilityFlags |= kLGObjectCullingDirty; }
    uint8_t visibilityFlags() const { return m_visibilityFlags; }
    bool nodeAnimationsPaused() const { return m_nodeAnimationsPaused; }
    // The simulation step; the base culls. Subclasses call it from theirs.
    virtual void update(float seconds);
    void updateDrawingStateForVisibleRect(const CGRect& rect);
    void updateAnimationStateForVisibleRect(const CGRect& rect);
    static void updateAnimationsForNode_pause(CCNode& node, bool pause);
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    ccColor4B highlightColor() const { return m_highlightColor; }
    void setHighlightColor(ccColor4B color) { m_highlightColor = color; }
    // Attachments removed, highlight off; the world calls it when it takes the object out.
    virtual void cleanup();

    // Attachments
    const std::vector<Ref<LGObjectAttachment>>& attachments() const { return m_attachments; }
    bool attachmentsVisible() const { return m_attachmentsVisible; }
    LGAttachPoint* attachPointWithName(const std::string& name) const;
    virtual Ref<LGObjectAttachment> attachAnimation_withAttachPoint_node(
        const std::string& key, const Ref<LGAttachPoint>& attachPoint, CCNode* node);
    Ref<LGObjectAttachment> attachAnimation_withAttachPoint(
        const std::string& key, const Ref<LGAttachPoint>& attachPoint);
    Ref<LGObjectAttachment> attachAnimation_atPoint_node(
        const std::string& key, const std::string& pointName, CCNode* node);
    Ref<LGObjectAttachment> attachAnimation_atPoint(const std::string& key, const std::string& pointName);
    Ref<LGObjectAttachment> attachOneShotAnimation_withAttachPoint_animFinishedBlock_node(
        const std::string& key, const Ref<LGAttachPoint>& attachPoint, AttachmentFinishedBlock block, CCNode* node);
    Ref<LGObjectAttachment> attachOneShotAnimation_withAttachPoint_animFinishedBlock(
        const std::string& key, const Ref<LGAttachPoint>& attachPoint, AttachmentFinishedBlock block);
    void removeAttachmentWithName(const std::string& key);
    void removeAllAttachments();
    void hideAllAttachments();
    void showAllAttachments();

    // Collision-object answers for the hit tests.
    CGPoint hitTestScale() override;
    std::span<const CGPoint> hitTestOutline() override;

    std::string description() const override;

private:
    LGWorld* m_world = nullptr;
    CGRect m_gridBounds;
    CGPoint m_worldPosition;
    std::string m_nodeKey;
    Ref<LGSprite> m_node;
    Ref<LGNode> m_accessoryNode;
    Ref<LGShape> m_outline;
    int32_t m_tag = 0;
    bool m_collisionEnabled = false;
    uint32_t m_collisionFlags = 0;
    uint32_t m_paintedCollisionFlags = 0;
    CGRect m_paintedCollisionFlagsBounds;
    uint32_t m_internalFlags = 0;
    std::vector<Ref<LGObjectAttachment>> m_attachments;
    bool m_attachmentsVisible = false;
    bool m_highlighted = false;
    ccColor4B m_highlightColor { 0, 0, 0, 0 };
    bool m_nodeAnimationsPaused = false;
    uint8_t m_visibilityFlags = kLGObjectCullingEnabled | kLGObjectCullingDirty;
};
