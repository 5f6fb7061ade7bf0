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

#include "engine/CCGeometry.h"
#include "engine/CCSelector.h"
#include "engine/ccTypes.h"

#include <cstdint>
#include <functional>
#include <string>

class CCAction;
class CCArray;
class CCCamera;
class CCGridBase;

// The tag of a node or action that has none.
inline constexpr int32_t kCCNodeTagInvalid = -1;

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
    float rotation() const { return rotation_; }
    virtual void setRotation(float degrees);
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    virtual void setScaleX(float scale);
    virtual void setScaleY(float scale);
    float scale() const; // asserts that both scales are equal
    virtual void setScale(float scale);
    float skewX() const { return skewX_; }
    float skewY() const { return skewY_; }
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    CGPoint position() const { return position_; }
    virtual void setPosition(CGPoint position);
    CGPoint positionInPixels() const { return positionInPixels_; }
    virtual void setPositionInPixels(CGPoint position);
    CGPoint anchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(CGPoint point);
    CGPoint anchorPointInPixels() const { return anchorPointInPixels_; }
    CGSize contentSize() const { return contentSize_; }
    virtual void setContentSize(CGSize size);
    CGSize contentSizeInPixels() const { return contentSizeInPixels_; }
    virtual void setContentSizeInPixels(CGSize size);
    bool isRelativeAnchorPoint() const { return isRelativeAnchorPoint_; }
    virtual void setIsRelativeAnchorPoint(bool relative);
    float vertexZ() const;
    virtual void setVertexZ(float z);
    bool visible() const { return visible_; }
    virtual void setVisible(bool visible) { visible_ = visible; }
    CGRect boundingBox();
    CGRect boundingBoxInPixels();

    // Identity and ownership
    int32_t tag() const { return tag_; }
    void setTag(int32_t tag) { tag_ = tag; }
    void* userData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }
    CCNode* parent() const { return parent_; }
    void setParent(CCNode* parent) { parent_ = parent; }
    CCGridBase* grid() const { return grid_.get(); }
    void setGrid(const Ref<CCGridBase>& grid);
    // Created on the first request and kept for the node's life.
    CCCamera* camera();
    int32_t zOrder() const { return zOrder_; }
    uint32_t orderOfArrival() const { return orderOfArrival_; }
    void setOrderOfArrival(uint32_t order) { orderOfArrival_ = order; }
    bool isRunning() const { return isRunning_; }

    // Children (owned; drawn by z, then by arrival)
    CCArray* children() const { return children_.get(); }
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
    CGRect convertRectToNodeSpace(const CGRect& worldRect);
    CGRect convertRectToWorldSpace(const CGRect& nodeRect);

    // Flags word (bits are given meaning by the users; the engine only stores them)
    uint32_t flags() const { return flags_; }
    // flags_ = flags | (flags_ & ~mask); the flags are not masked.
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
    const CGAffineTransform& globalTransform() const { return globalTransform_; }
    // Column-major GL matrix of the global transform (z translation = vertex z).
    const float* globalTransformGL() const { return globalTransformGL_; }
    virtual void setNeedsUpdate();
    // Multiplies the current GL matrix by the global transform.
    void applyTransform();
    virtual void transformAndDraw() { }
    bool isDrawable() const { return isDrawable_; }

protected:
    void setIsDrawable(bool drawable) { isDrawable_ = drawable; }
    void markTransformsDirty();
    void detachChild_cleanup(CCNode* child, bool cleanup);
    void _setZOrder(int32_t z) { zOrder_ = z; }

private:
    CGPoint pointsToPixels(CGPoint p) const;
    CGPoint pixelsToPoints(CGPoint p) const;
    CGAffineTransform computeLocalTransform() const;
    CGPoint convertThrough(CGPoint p, const CGAffineTransform& t) const;

    float rotation_ = 0;
    float scaleX_ = 1;
    float scaleY_ = 1;
    CGPoint position_;
    CGPoint positionInPixels_;
    float skewX_ = 0;
    float skewY_ = 0;
    bool visible_ = true;
    CGPoint anchorPointInPixels_;
    CGPoint anchorPoint_;
    bool isRelativeAnchorPoint_ = true;
    CGSize contentSize_;
    CGSize contentSizeInPixels_;
    CGAffineTransform transform_;
    CGAffineTransform inverse_;
    float transformGL_[16];
    float vertexZ_ = 0;
    Ref<CCCamera> camera_;
    Ref<CCGridBase> grid_;
    int32_t zOrder_ = 0;
    Ref<CCArray> children_;
    CCNode* parent_ = nullptr;
    int32_t tag_ = kCCNodeTagInvalid;
    void* userData_ = nullptr;
    bool isRunning_ = false;

    // Drawing path (nodeToParentTransform, parentToNodeTransform, transform)
    bool isTransformDirty_ : 1 = true;
    bool isInverseDirty_ : 1 = true;
    bool isTransformGLDirty_ : 1 = true;
    bool isReorderChildDirty_ : 1 = false;
    // Cached path (updateLocalTransform, updateWithTransform_block)
    bool isLocalTransformDirty_ : 1 = true;
    bool isGlobalTransformDirty_ : 1 = true;
    bool isDrawable_ : 1 = false;

    CGAffineTransform localTransform_;
    CGAffineTransform globalTransform_;
    float globalTransformGL_[16];
    uint32_t flags_ = 0;
    uint32_t orderOfArrival_ = 0;
};

// Plain entry points to a node's flag operations (the node's own overrides run).
void ccNodeApplyFlag(CCNode* node, uint32_t flags, bool recursive);
// Note the order: mask before flags.
void ccNodeSetFlagMask(CCNode* node, uint32_t mask, uint32_t flags, bool recursive);
