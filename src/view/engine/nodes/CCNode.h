#pragma once

// The base of everything in the scene graph. A node has a geometry (kept in
// points for callers and in pixels for GL), children it owns ordered by z and
// then by arrival, a parent it does not own, a tag and a running state that
// follows its scene onto and off the screen. It is the usual target of actions
// and scheduled calls, and offers shortcuts for both.
//
// Two transform paths exist. `visit`/`transform` draw through the node-to-parent
// transform (`nodeToParentTransform`). Batching renderers walk subtrees with
// `updateWithTransform_block`, which keeps a local and a global (root-relative)
// transform cached per node. Each path keeps its own dirty marks, so using one
// never leaves the other stale.

#include "view/engine/nodes/CCSelector.h"
#include "view/engine/support/CCGeometry.h"
#include "view/engine/support/ccTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

class CCAction;
class CCArray;
class CCCamera;
class CCGridBase;
class CCFrameDamage;
struct CCFramebufferPlacement;

// The tag of a node or action that has none.
inline constexpr int32_t kCCNodeTagInvalid = -1;

class CCTouch;

class CCNode : public platform::Object {
public:
    using Block = std::function<void(CCNode*)>;

    // Creation and description
    CCNode();
    ~CCNode() override;
    static Ref<CCNode> node() { return makeRef<CCNode>(); }
    std::string description() const override;
    std::string recursiveDescription() const { return recursiveDescriptionWithLevel(0); }
    std::string recursiveDescriptionWithLevel(uint32_t level) const;

    // Geometry (points unless the name says pixels; angles in degrees, clockwise)
    float rotation() const { return m_rotation; }
    virtual void setRotation(float degrees);
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    virtual void setScaleX(float scale);
    virtual void setScaleY(float scale);
    float scale() const; // asserts that both scales are equal
    virtual void setScale(float scale);
    float skewX() const { return m_skewX; }
    float skewY() const { return m_skewY; }
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    CGPoint position() const { return m_position; }
    virtual void setPosition(CGPoint position);
    CGPoint positionInPixels() const { return m_positionInPixels; }
    virtual void setPositionInPixels(CGPoint position);
    CGPoint anchorPoint() const { return m_anchorPoint; }
    virtual void setAnchorPoint(CGPoint point);
    CGPoint anchorPointInPixels() const { return m_anchorPointInPixels; }
    CGSize contentSize() const { return m_contentSize; }
    virtual void setContentSize(CGSize size);
    CGSize contentSizeInPixels() const { return m_contentSizeInPixels; }
    virtual void setContentSizeInPixels(CGSize size);
    bool isRelativeAnchorPoint() const { return m_isRelativeAnchorPoint; }
    virtual void setIsRelativeAnchorPoint(bool relative);
    float vertexZ() const;
    virtual void setVertexZ(float z);
    bool visible() const { return m_visible; }
    virtual void setVisible(bool visible);
    CGRect boundingBox();
    CGRect boundingBoxInPixels();

    // Identity and ownership
    int32_t tag() const { return m_tag; }
    void setTag(int32_t tag) { m_tag = tag; }
    void* userData() const { return m_userData; }
    void setUserData(void* data) { m_userData = data; }
    CCNode* parent() const { return m_parent; }
    void setParent(CCNode* parent) { m_parent = parent; }
    CCGridBase* grid() const { return m_grid.get(); }
    void setGrid(const Ref<CCGridBase>& grid);
    // Created on the first request and kept for the node's life.
    CCCamera* camera();
    // Whether the node has a camera moved off its rest (one that changes its drawing).
    bool hasMovedCamera() const;
    int32_t zOrder() const { return m_zOrder; }
    uint32_t orderOfArrival() const { return m_orderOfArrival; }
    void setOrderOfArrival(uint32_t order) { m_orderOfArrival = order; }
    bool isRunning() const { return m_isRunning; }

    // Children (owned; drawn by z, then by arrival)
    CCArray* children() const { return m_children.get(); }
    void addChild(const Ref<CCNode>& child);
    void addChild_z(const Ref<CCNode>& child, int32_t z);
    virtual void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag);
    virtual void reorderChild_z(const Ref<CCNode>& child, int32_t z);
    virtual void removeChild_cleanup(const Ref<CCNode>& child, bool cleanup);
    void removeChildByTag_cleanup(int32_t tag, bool cleanup);
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    CCNode* getChildByTag(int32_t tag) const;
    // With traverse: breadth-first through every descendant.
    CCNode* getChildByTag_traverse(int32_t tag, bool traverse) const;
    virtual void sortAllChildren();

    // Drawing (needs a current GL context)
    virtual void visit();
    virtual void draw() { }
    virtual void transform();
    void transformAncestors();

    // Running state
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    // Stops all actions and timers of the whole subtree.
    virtual void cleanup();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // Actions (through the shared action manager)
    Ref<CCAction> runAction(const Ref<CCAction>& action);
    void stopAllActions();
    void stopAction(const Ref<CCAction>& action);
    void stopActionByTag(int32_t tag);
    CCAction* getActionByTag(int32_t tag);
    uint32_t numberOfRunningActions();

    // Scheduling (through the shared scheduler)
    virtual void update(ccTime) { }
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int32_t priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule_interval(SEL_SCHEDULE selector, ccTime interval);
    void schedule_interval_repeat_delay(SEL_SCHEDULE selector, ccTime interval, uint32_t repeat, ccTime delay);
    void scheduleOnce_delay(SEL_SCHEDULE selector, ccTime delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();

    // Transforms (pixels)
    virtual CGAffineTransform nodeToParentTransform();
    CGAffineTransform parentToNodeTransform();
    CGAffineTransform nodeToWorldTransform();
    CGAffineTransform worldToNodeTransform();

    // Coordinate conversion (points)
    CGPoint convertToNodeSpace(CGPoint worldPoint);
    CGPoint convertToWorldSpace(CGPoint nodePoint);
    CGPoint convertToNodeSpaceAR(CGPoint worldPoint);
    CGPoint convertToWorldSpaceAR(CGPoint nodePoint);
    // In the window's (view's) coordinates, through the director; (0, 0) without one.
    CGPoint convertToWindowSpace(CGPoint nodePoint);
    // A touch's location in its view, turned to GL by the director, then into this node.
    CGPoint convertTouchToNodeSpace(const CCTouch& touch);
    CGPoint convertTouchToNodeSpaceAR(const CCTouch& touch);
    CGRect convertRectToNodeSpace(const CGRect& worldRect);
    CGRect convertRectToWorldSpace(const CGRect& nodeRect);

    // What the scene draws changed through this node (its geometry, visibility, children,
    // colour or picture): counted for the director, which draws a window's frame again only
    // when something it shows changed. Nodes off the stage count nothing. A change under a
    // node that compares what its descendants draw itself (a batch pool) is told to that
    // node instead.
    void noteDrawingChanged();
    // Changes noted so far (any thread may read it).
    static uint64_t drawingChangeCount();
    // Every change noted so far, those told to a comparing node or placed by box too: the
    // same count means nothing on stage changed through a setter since.
    static uint64_t anyDrawingChangeCount();
    // Counts a change of what the scene draws that no node's setter sees (a texture's
    // pixels redrawn, a camera moved).
    static void noteSceneDrawingChanged();
    // Whether the node finds its descendants' changes itself, by comparing what it draws.
    virtual bool comparesDescendantsDrawing() const { return false; }
    // A descendant of such a node changed.
    virtual void descendantDrawingChanged() { }
    // Such a node, before a frame shown in a window that keeps its last picture: adds to
    // `damage` what it will draw differently from the frame shown last and gets ready to
    // draw it. False when it cannot tell.
    virtual bool collectFrameDamage(CCFrameDamage&) { return false; }
    // After that frame, drawn or (nothing having changed) not: whether it drew what it
    // collected.
    virtual bool finishCollectedFrame(bool /*drawn*/) { return true; }
    // The running nodes that compare their descendants' drawing.
    static const std::vector<CCNode*>& runningComparingNodes();

    // Changes placed by box. A node outside the comparing nodes that changed is watched from
    // then on (until it rests a while): each frame shown its box on the framebuffer (its
    // own drawing and its descendants') is worked out before drawing, and a change of it is
    // no longer counted as a change of the scene but drawn again where the node was and
    // where it is (a walking pet's parts, an animated sprite). Its first change draws the
    // whole frame (unless it has nothing to draw: no children, nothing of its own by its
    // kind), as does one whose box cannot be worked out.
    //
    // The box, in the node's space, of what its own drawing covers (not its children's):
    // an empty box when it draws nothing of its own; false when the node cannot tell, or
    // visits or draws its children otherwise than the plain way (changes at it or under it
    // then draw the whole frame). Each class answers for itself only (a subclass that draws
    // otherwise is not covered by its base's answer).
    virtual bool ownDrawingBox(CGRect& box);
    // Whether the node's kind never draws anything of its own, whatever its state (only
    // its children draw). Each class answers for itself only, as for its box.
    virtual bool drawsNothingOfItsOwn() const;
    // Whether the node draws itself and its children the plain way: its own box known, and
    // nothing moving them past its transform (an active grid, a moved camera) or drawing
    // them apart (a comparing node). `own`: its own box.
    bool drawsPlainlyForBox(CGRect& own);
    // Before a frame shown in a window that keeps its last picture: works out the boxes of
    // the watched nodes under `scene` and adds to `damage` where the changed ones were and
    // are, through `placement` (the scene's parent space on the framebuffer, as the frame
    // shown last drew it). `known`: the frame shown last was collected so, with the same
    // placement (else any change is unplaced). False when a change cannot be placed.
    static bool collectBoxedChanges(
        CCNode& scene, CCFrameDamage& damage, const CCFramebufferPlacement& placement, bool known);
    // Changes of watched nodes so far (a frame drawn while one changed did not draw what
    // was collected).
    static uint64_t boxedChangeCount();

    // Flags word (bits are given meaning by the users; the engine only stores them)
    uint32_t flags() const { return m_flags; }
    // m_flags = flags | (m_flags & ~mask); the flags are not masked.
    virtual void setFlag_mask_recursive(uint32_t flags, uint32_t mask, bool recursive);
    // Returns at once, children untouched, when every bit is already set.
    virtual void applyFlag_recursive(uint32_t flags, bool recursive);
    virtual void clearFlag_recursive(uint32_t flags, bool recursive);

    // Cached transforms for batching renderers
    void updateLocalTransform();
    CGAffineTransform localTransform();
    // Walks the subtree: recomputes the local and global transforms of nodes
    // that changed (and the global ones below them) and calls `block` with
    // every node, parents before children.
    virtual void updateWithTransform_block(const CGAffineTransform& parentTransform, const Block& block);
    void updateChildrenWithTransform_block(const CGAffineTransform& transform, const Block& block);
    // As of the last walk that reached the node.
    const CGAffineTransform& globalTransform() const { return m_globalTransform; }
    // Column-major GL matrix of the global transform (z translation = vertex z).
    const float* globalTransformGL() const { return m_globalTransformGL; }
    virtual void setNeedsUpdate();
    // Marks the subtree's batch-drawn nodes for rewriting; the base passes it on to every child.
    virtual void setDirtyRecursively(bool dirty);
    // Multiplies the current GL matrix by the global transform.
    void applyTransform();
    virtual void transformAndDraw() { }
    bool isDrawable() const { return m_isDrawable; }

protected:
    // The frame every visit draws in. beginVisit pushes the matrix and, while the node's
    // grid is active, sends the drawing into it (returned, to be held until endVisit) with
    // the ancestors' transforms applied; endVisit lets that grid show what was drawn and
    // pops the matrix.
    Ref<CCGridBase> beginVisit();
    void endVisit(const Ref<CCGridBase>& drawingGrid);
    void setIsDrawable(bool drawable) { m_isDrawable = drawable; }
    // `changed`: the geometry did change (not merely set again), which is a change drawn.
    void markTransformsDirty(bool changed = true);
    void detachChild_cleanup(CCNode* child, bool cleanup);
    void _setZOrder(int32_t z) { m_zOrder = z; }
    // The children-need-sorting mark (batch nodes and batch-drawn sprites keep it themselves).
    bool isReorderChildDirty() const { return m_isReorderChildDirty; }
    void setReorderChildDirty(bool dirty) { m_isReorderChildDirty = dirty; }

private:
    CGPoint pointsToPixels(CGPoint p) const;
    CGPoint pixelsToPoints(CGPoint p) const;
    CGAffineTransform computeLocalTransform() const;
    CGPoint convertThrough(CGPoint p, const CGAffineTransform& t) const;

    float m_rotation = 0;
    float m_scaleX = 1;
    float m_scaleY = 1;
    CGPoint m_position;
    CGPoint m_positionInPixels;
    float m_skewX = 0;
    float m_skewY = 0;
    bool m_visible = true;
    CGPoint m_anchorPointInPixels;
    CGPoint m_anchorPoint;
    bool m_isRelativeAnchorPoint = true;
    CGSize m_contentSize;
    CGSize m_contentSizeInPixels;
    CGAffineTransform m_transform;
    CGAffineTransform m_inverse;
    float m_transformGL[16];
    float m_vertexZ = 0;
    Ref<CCCamera> m_camera;
    Ref<CCGridBase> m_grid;
    int32_t m_zOrder = 0;
    Ref<CCArray> m_children;
    CCNode* m_parent = nullptr;
    int32_t m_tag = kCCNodeTagInvalid;
    void* m_userData = nullptr;
    bool m_isRunning = false;

    // Drawing path (nodeToParentTransform, parentToNodeTransform, transform)
    bool m_isTransformDirty : 1 = true;
    bool m_isInverseDirty : 1 = true;
    bool m_isTransformGLDirty : 1 = true;
    bool m_isReorderChildDirty : 1 = false;
    // Cached path (updateLocalTransform, updateWithTransform_block)
    bool m_isLocalTransformDirty : 1 = true;
    bool m_isGlobalTransformDirty : 1 = true;
    bool m_isDrawable : 1 = false;
    // Between onEnter and onExit (whatever pauses its actions): its changes are drawn.
    bool m_isOnStage : 1 = false;
    bool m_isComparingListed : 1 = false; // in the running comparing nodes
    bool m_isBoxWatched : 1 = false; // among the nodes whose changes are placed by box
    bool m_isBoxPlaced : 1 = false; // watched, with its box as last shown known
    bool m_boxChanged : 1 = false; // changed since its box was last worked out
    static void unwatchBox(CCNode& node);

    CGAffineTransform m_localTransform;
    CGAffineTransform m_globalTransform;
    float m_globalTransformGL[16];
    uint32_t m_flags = 0;
    uint32_t m_orderOfArrival = 0;
};

// The own drawing box of a node of a class that draws nothing of its own: known (empty)
// for that very class only, not for a subclass (which may draw).
template <class Node> bool ccDrawsNothingOfItsOwn(const Node& node, CGRect& box)
{
    box = CGRectZero;
    return typeid(node) == typeid(Node);
}

// Plain entry points to a node's flag operations (the node's own overrides run).
void ccNodeApplyFlag(CCNode* node, uint32_t flags, bool recursive);
// Note the order: mask before flags.
void ccNodeSetFlagMask(CCNode* node, uint32_t mask, uint32_t flags, bool recursive);
