/*
 * Implements the scene-graph node: a tree of children ordered by z and arrival, each placed by
 * position, rotation, scale, skew and anchor. Geometry setters store values and raise dirty flags,
 * and matrices are recomputed when next needed. Drawing goes through visit, which uses the GL
 * matrix stack, while updateWithTransform_block walks the tree with cached global matrices
 * instead. Entering and leaving spread the running state down the tree and resume or pause the
 * node in the shared scheduler and action manager. Positions and sizes are held in both points and
 * pixels; the transforms work in pixels.
 */
#include "engine/CCNode.h"

#include "engine/CCArray.h"
#include "engine/CCCamera.h"
#include "engine/CCGLHelpers.h"
#include "engine/CCGridBase.h"
#include "engine/CCScheduler.h"
#include "engine/CCTimer.h"
#include "engine/actions/CCAction.h"
#include "engine/actions/CCActionManager.h"
#include "engine/ccMacros.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"

#include <deque>
#include <vector>

namespace {

// Numbers every arrival of a child (adding or reordering); ties of z go by it.
uint32_t s_globalOrderOfArrival = 0;

inline CCNode* nodeAt(const ccArray* array, uint32_t index)
{
    return static_cast<CCNode*>(array->items[index]);
}

// Children may add or remove siblings (or themselves) from the calls we make:
// call a snapshot, skipping children that left meanwhile.
template <typename Call> void forEachChild(CCNode* parent, CCArray* children, Call call)
{
    if (!children || children->count() == 0)
        return;
    // Strong references keep each child alive through the pass even if a call removes it. A child
    // added meanwhile is not in the snapshot and gets no call from this pass.
    std::vector<Ref<CCNode>> pass;
    pass.reserve(children->count());
    for (platform::Object* child : *children)
        pass.emplace_back(static_cast<CCNode*>(child));
    for (const Ref<CCNode>& child : pass) {
        if (child->parent() == parent)
            call(*child);
    }
}

} // namespace

// Creation and description

CCNode::CCNode()
{
    CGAffineToGL(CGAffineTransformIdentity, transformGL_);
    // applyTransform uses this matrix without looking at the dirty flags, so it has to be valid
    // before the first update.
    CGAffineToGL(CGAffineTransformIdentity, globalTransformGL_);
}

CCNode::~CCNode()
{
    // Children held elsewhere outlive this node, so their parent pointers must not keep pointing
    // at it.
    if (children_) {
        for (platform::Object* child : *children_)
            static_cast<CCNode*>(child)->parent_ = nullptr;
    }
}

std::string CCNode::description() const
{
    return platform::stringWithFormat(
        "<%@ = %08X | Tag = %i | flags = %u>", ccClassName(*this), uintptr_t(this), tag_, flags_);
}

// Gives one line per node, indented by one space per level, with children in their current array
// order.
std::string CCNode::recursiveDescriptionWithLevel(uint32_t level) const
{
    std::string text = platform::stringWithFormat("%@%@\n", std::string(level, ' '), description());
    if (children_) {
        for (platform::Object* child : *children_)
            text += static_cast<CCNode*>(child)->recursiveDescriptionWithLevel(level + 1);
    }
    return text;
}

// Geometry

void CCNode::markTransformsDirty()
{
    // Each cache has its own flag because each is refreshed at a different moment: the parent
    // transform, its inverse, the GL matrix used by visit, and the local and global transforms of
    // the cached walk.
    isTransformDirty_ = isInverseDirty_ = isTransformGLDirty_ = true;
    isLocalTransformDirty_ = isGlobalTransformDirty_ = true;
}

CGPoint CCNode::pointsToPixels(CGPoint p) const
{
    float factor = CC_CONTENT_SCALE_FACTOR();
    return factor == 1 ? p : ccpMult(p, factor);
}

CGPoint CCNode::pixelsToPoints(CGPoint p) const
{
    float factor = CC_CONTENT_SCALE_FACTOR();
    return factor == 1 ? p : ccpMult(p, 1 / factor);
}

void CCNode::setRotation(float degrees)
{
    rotation_ = degrees;
    markTransformsDirty();
}

void CCNode::setScaleX(float scale)
{
    scaleX_ = scale;
    markTransformsDirty();
}

void CCNode::setScaleY(float scale)
{
    scaleY_ = scale;
    markTransformsDirty();
}

float CCNode::scale() const
{
    QV_ASSERT(scaleX_ == scaleY_, "CCNode#scale. ScaleX != ScaleY. Don't know which one to return");
    return scaleX_;
}

void CCNode::setScale(float scale)
{
    scaleX_ = scaleY_ = scale;
    markTransformsDirty();
}

void CCNode::setSkewX(float degrees)
{
    skewX_ = degrees;
    markTransformsDirty();
}

void CCNode::setSkewY(float degrees)
{
    skewY_ = degrees;
    markTransformsDirty();
}

void CCNode::setPosition(CGPoint position)
{
    position_ = position;
    // Converted once, with the scale factor in force at this call; computeLocalTransform reads the
    // stored pixels.
    positionInPixels_ = pointsToPixels(position);
    markTransformsDirty();
}

void CCNode::setPositionInPixels(CGPoint position)
{
    positionInPixels_ = position;
    position_ = pixelsToPoints(position);
    markTransformsDirty();
}

void CCNode::setAnchorPoint(CGPoint point)
{
    if (point == anchorPoint_)
        return;
    anchorPoint_ = point;
    // The anchor is a fraction of the content size: (0.5, 0.5) of 200 by 100 pixels is (100, 50).
    // Both size setters repeat this product, since it depends on the size as well.
    anchorPointInPixels_ = { point.x * contentSizeInPixels_.width, point.y * contentSizeInPixels_.height };
    markTransformsDirty();
}

void CCNode::setContentSize(CGSize size)
{
    if (size == contentSize_)
        return;
    contentSize_ = size;
    float factor = CC_CONTENT_SCALE_FACTOR();
    contentSizeInPixels_ = factor == 1 ? size : CGSize { size.width * factor, size.height * factor };
    anchorPointInPixels_
        = { anchorPoint_.x * contentSizeInPixels_.width, anchorPoint_.y * contentSizeInPixels_.height };
    markTransformsDirty();
}

void CCNode::setContentSizeInPixels(CGSize size)
{
    if (size == contentSizeInPixels_)
        return;
    contentSizeInPixels_ = size;
    float factor = CC_CONTENT_SCALE_FACTOR();
    contentSize_ = factor == 1 ? size : CGSize { size.width / factor, size.height / factor };
    anchorPointInPixels_
        = { anchorPoint_.x * contentSizeInPixels_.width, anchorPoint_.y * contentSizeInPixels_.height };
    markTransformsDirty();
}

void CCNode::setIsRelativeAnchorPoint(bool relative)
{
    isRelativeAnchorPoint_ = relative;
    markTransformsDirty();
}

float CCNode::vertexZ() const
{
    return vertexZ_ / CC_CONTENT_SCALE_FACTOR();
}

void CCNode::setVertexZ(float z)
{
    // Held in pixels because transform() hands it straight to glTranslatef; vertexZ() divides it
    // back into points.
    vertexZ_ = z * CC_CONTENT_SCALE_FACTOR();
}

CGRect CCNode::boundingBoxInPixels()
{
    CGRect rect { CGPointZero, contentSizeInPixels_ };
    // The box is upright in the parent's space and covers this node's content size, not its
    // children. A 100 by 100 node turned by 45 degrees reports about 141 by 141.
    return CGRectApplyAffineTransform(rect, nodeToParentTransform());
}

CGRect CCNode::boundingBox()
{
    CGRect rect = boundingBoxInPixels();
    float factor = CC_CONTENT_SCALE_FACTOR();
    if (factor == 1)
        return rect;
    return { { rect.origin.x / factor, rect.origin.y / factor },
        { rect.size.width / factor, rect.size.height / factor } };
}

void CCNode::setGrid(const Ref<CCGridBase>& grid)
{
    grid_ = grid;
}

CCCamera* CCNode::camera()
{
    // Created on first request. From then on transform() runs the camera for this node, so merely
    // asking for it changes the path taken when drawing.
    if (!camera_)
        camera_ = makeRef<CCCamera>();
    return camera_.get();
}

// Children

void CCNode::addChild(const Ref<CCNode>& child)
{
    QV_ASSERT(child, "Argument must be non-nil");
    addChild_z_tag(child, child->zOrder_, child->tag_);
}

void CCNode::addChild_z(const Ref<CCNode>& child, int32_t z)
{
    QV_ASSERT(child, "Argument must be non-nil");
    addChild_z_tag(child, z, child->tag_);
}

void CCNode::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    QV_ASSERT(child, "Argument must be non-nil");
    // A node has at most one parent; to move it, remove it from the old one first.
    QV_ASSERT(!child->parent_, "child already added. It can't be added again");
    if (!children_)
        children_ = makeRef<CCArray>(4);
    children_->addObject(child.get());
    isReorderChildDirty_ = true;
    child->_setZOrder(z);
    child->setTag(tag);
    child->setParent(this);
    // The newest child gets the highest number, so among children of equal z it is drawn last and
    // appears on top.
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->isGlobalTransformDirty_ = true; // it now stands in our space
    // This node's own onEnter has already passed, so the child has to be started here. Parent, tag
    // and z are set by now, and the child's hooks can rely on them.
    if (isRunning_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void CCNode::reorderChild_z(const Ref<CCNode>& child, int32_t z)
{
    QV_ASSERT(child, "Child must be non-nil");
    isReorderChildDirty_ = true;
    // A fresh number moves the child behind all others of the same z, even when z itself does not
    // change. The array keeps its old order until sortAllChildren runs.
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(z);
}

void CCNode::removeChild_cleanup(const Ref<CCNode>& child, bool cleanup)
{
    // A node that is not a direct child is ignored without complaint.
    if (!child || !children_ || !children_->containsObject(child.get()))
        return;
    detachChild_cleanup(child.get(), cleanup);
}

void CCNode::detachChild_cleanup(CCNode* child, bool cleanup)
{
    // The array may hold the child's last reference, and onExit/cleanup call out.
    Ref<CCNode> protect { *child };
    // onExit and cleanup run while the child still has its parent and its place in the array; the
    // link is cut only afterwards.
    if (isRunning_)
        child->onExit();
    if (cleanup)
        child->cleanup();
    child->setParent(nullptr);
    children_->removeObject(child);
}

void CCNode::removeChildByTag_cleanup(int32_t tag, bool cleanup)
{
    QV_ASSERT(tag != kCCNodeTagInvalid, "Invalid tag");
    // Removes the first match only; further children with the same tag stay.
    if (CCNode* child = getChildByTag(tag))
        removeChild_cleanup(Ref<CCNode>(child), cleanup);
}

void CCNode::removeFromParentAndCleanup(bool cleanup)
{
    Ref<CCNode> protect { *this }; // the parent may own our last reference
    if (parent_)
        parent_->removeChild_cleanup(protect, cleanup);
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!children_)
        return;
    // Looping over a copy keeps the iteration intact when onExit or cleanup changes children_.
    Ref<CCArray> detached = children_->copy();
    for (platform::Object* object : *detached) {
        auto* child = static_cast<CCNode*>(object);
        if (isRunning_)
            child->onExit();
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    children_->removeAllObjects();
}

CCNode* CCNode::getChildByTag(int32_t tag) const
{
    QV_ASSERT(tag != kCCNodeTagInvalid, "Invalid tag");
    if (!children_)
        return nullptr;
    // Looks at direct children only, in array order, so with duplicate tags the current order
    // decides which one is returned.
    for (platform::Object* child : *children_) {
        if (static_cast<CCNode*>(child)->tag_ == tag)
            return static_cast<CCNode*>(child);
    }
    return nullptr;
}

CCNode* CCNode::getChildByTag_traverse(int32_t tag, bool traverse) const
{
    if (!traverse)
        return getChildByTag(tag);
    QV_ASSERT(tag != kCCNodeTagInvalid, "Invalid tag");
    // Breadth-first search: a nearer level is finished before a deeper one, so of two equal tags
    // the one closer to this node wins. The node's own tag is not compared.
    std::deque<const CCNode*> queue { this };
    while (!queue.empty()) {
        const CCNode* node = queue.front();
        queue.pop_front();
        if (!node->children_)
            continue;
        for (platform::Object* object : *node->children_) {
            auto* child = static_cast<CCNode*>(object);
            if (child->tag_ == tag)
                return child;
            queue.push_back(child);
        }
    }
    return nullptr;
}

void CCNode::sortAllChildren()
{
    if (!isReorderChildDirty_)
        return;
    if (children_) {
        // Stable insertion sort by (z, arrival): children are nearly sorted between frames.
        platform::Object** items = children_->data->items;
        // Items are shifted as plain pointers in place, so sorting leaves the reference counts
        // alone.
        uint32_t count = children_->data->count;
        for (uint32_t i = 1; i < count; ++i) {
            platform::Object* moving = items[i];
            auto* node = static_cast<CCNode*>(moving);
            // Signed, so that the index can reach -1 and end the loop when the moving child
            // belongs at the front.
            int64_t j = int64_t(i) - 1;
            while (j >= 0) {
                auto* before = static_cast<CCNode*>(items[j]);
                // Pairs of z and arrival (1, 5), (0, 7), (0, 6) end up as (0, 6), (0, 7), (1, 5).
                // A full tie does not shift, which keeps the sort stable.
                bool after = before->zOrder_ > node->zOrder_
                    || (before->zOrder_ == node->zOrder_ && before->orderOfArrival_ > node->orderOfArrival_);
                if (!after)
                    break;
                items[j + 1] = items[j];
                --j;
            }
            items[j + 1] = moving;
        }
    }
    isReorderChildDirty_ = false;
}

// Drawing

void CCNode::visit()
{
    if (!visible_)
        return;
    // The matching pop confines this node's transform to its own subtree; without it, later
    // siblings would inherit it.
    glPushMatrix();
    bool gridActive = grid_ && grid_->active();
    if (gridActive) {
        grid_->beforeDraw();
        transformAncestors();
    }
    transform();
    if (children_) {
        // The split below needs sorted children: the first loop stops at the first z that is not
        // negative. With z values -1, 0 and 2 the order is child -1, this node, child 0, child 2.
        sortAllChildren();
        const ccArray* array = children_->data;
        uint32_t i = 0;
        for (; i < array->count; ++i) {
            CCNode* child = nodeAt(array, i);
            if (child->zOrder_ >= 0)
                break;
            child->visit();
        }
        draw();
        for (; i < array->count; ++i)
            nodeAt(array, i)->visit();
    } else {
        draw();
    }
    // Comes after the last child, when the whole subtree has been drawn into the grid's texture,
    // and before the matrix is popped.
    if (gridActive)
        grid_->afterDraw(*this);
    glPopMatrix();
}

void CCNode::transform()
{
    if (isTransformGLDirty_) {
        CGAffineToGL(nodeToParentTransform(), transformGL_);
        isTransformGLDirty_ = false;
    }
    // GL multiplies on the right, so this matrix acts on vertices before those of the ancestors
    // already on the stack.
    glMultMatrixf(transformGL_);
    if (vertexZ_ != 0)
        glTranslatef(0, 0, vertexZ_);
    // An active grid applies the camera itself when it draws its texture.
    if (camera_ && !(grid_ && grid_->active())) {
        // The camera works about the anchor: shift there, apply it, shift back. An anchor at the
        // origin needs neither shift.
        bool translate = anchorPointInPixels_.x != 0 || anchorPointInPixels_.y != 0;
        if (translate)
            glTranslatef(anchorPointInPixels_.x, anchorPointInPixels_.y, 0);
        camera_->locate();
        if (translate)
            glTranslatef(-anchorPointInPixels_.x, -anchorPointInPixels_.y, 0);
    }
}

void CCNode::transformAncestors()
{
    if (!parent_)
        return;
    // Recursing first multiplies the matrices from the root downwards, the same order in which
    // nested visits apply them.
    parent_->transformAncestors();
    parent_->transform();
}

// Running state

void CCNode::onEnter()
{
    // Children enter before this node resumes; onExit goes the other way and pauses this node
    // before its children leave.
    forEachChild(this, children_.get(), [](CCNode& child) { child.onEnter(); });
    resumeSchedulerAndActions();
    isRunning_ = true;
}

void CCNode::onEnterTransitionDidFinish()
{
    forEachChild(this, children_.get(), [](CCNode& child) { child.onEnterTransitionDidFinish(); });
}

void CCNode::onExit()
{
    pauseSchedulerAndActions();
    isRunning_ = false;
    forEachChild(this, children_.get(), [](CCNode& child) { child.onExit(); });
}

void CCNode::cleanup()
{
    Ref<CCNode> protect { *this }; // the scheduler and action manager may hold our last references
    // Unlike the pause in onExit, this drops actions and timers for good, here and in the whole
    // subtree. A node meant to be used again must set them up anew.
    stopAllActions();
    unscheduleAllSelectors();
    forEachChild(this, children_.get(), [](CCNode& child) { child.cleanup(); });
}

void CCNode::pauseSchedulerAndActions()
{
    CCScheduler::sharedScheduler()->pauseTarget(this);
    CCActionManager::sharedManager()->pauseTarget(this);
    // With the flag cleared, actions and timers added from now on start paused, and added children
    // are not entered.
    isRunning_ = false;
}

void CCNode::resumeSchedulerAndActions()
{
    CCScheduler::sharedScheduler()->resumeTarget(this);
    CCActionManager::sharedManager()->resumeTarget(this);
    isRunning_ = true;
}

// Actions

Ref<CCAction> CCNode::runAction(const Ref<CCAction>& action)
{
    QV_ASSERT(action, "Argument must be non-nil");
    // On a node that is not running the action is registered but paused, and waits for
    // resumeSchedulerAndActions, which onEnter calls.
    CCActionManager::sharedManager()->addAction_target_paused(action.get(), this, !isRunning_);
    return action;
}

void CCNode::stopAllActions()
{
    CCActionManager::sharedManager()->removeAllActionsFromTarget(this);
}

void CCNode::stopAction(const Ref<CCAction>& action)
{
    CCActionManager::sharedManager()->removeAction(action.get());
}

void CCNode::stopActionByTag(int32_t tag)
{
    QV_ASSERT(tag != kCCNodeTagInvalid, "Invalid tag");
    CCActionManager::sharedManager()->removeActionByTag_target(tag, this);
}

CCAction* CCNode::getActionByTag(int32_t tag)
{
    QV_ASSERT(tag != kCCNodeTagInvalid, "Invalid tag");
    return CCActionManager::sharedManager()->getActionByTag_target(tag, this);
}

uint32_t CCNode::numberOfRunningActions()
{
    return CCActionManager::sharedManager()->numberOfRunningActionsInTarget(this);
}

// Scheduling

void CCNode::scheduleUpdateWithPriority(int32_t priority)
{
    // Follows the same rule as actions: registered at once, but paused until the node runs.
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget_priority_paused(this, priority, !isRunning_);
}

void CCNode::unscheduleUpdate()
{
    CCScheduler::sharedScheduler()->unscheduleUpdateForTarget(this);
}

void CCNode::schedule(SEL_SCHEDULE selector)
{
    schedule_interval_repeat_delay(selector, 0, kCCRepeatForever, 0);
}

void CCNode::schedule_interval(SEL_SCHEDULE selector, ccTime interval)
{
    schedule_interval_repeat_delay(selector, interval, kCCRepeatForever, 0);
}

void CCNode::schedule_interval_repeat_delay(SEL_SCHEDULE selector, ccTime interval, uint32_t repeat, ccTime delay)
{
    QV_ASSERT(selector, "Argument must be non-nil");
    QV_ASSERT(interval >= 0, "Arguemnt must be positive");
    CCScheduler::sharedScheduler()->scheduleSelector_forTarget_interval_paused_repeat_delay(
        selector, this, interval, !isRunning_, repeat, delay);
}

void CCNode::scheduleOnce_delay(SEL_SCHEDULE selector, ccTime delay)
{
    // A repeat count of 0 asks for a single call without repetition, once the delay has passed.
    schedule_interval_repeat_delay(selector, 0, 0, delay);
}

void CCNode::unschedule(SEL_SCHEDULE selector)
{
    // A null selector is tolerated here, whereas scheduling one trips an assert.
    if (!selector)
        return;
    CCScheduler::sharedScheduler()->unscheduleSelector_forTarget(selector, this);
}

void CCNode::unscheduleAllSelectors()
{
    CCScheduler::sharedScheduler()->unscheduleAllSelectorsForTarget(this);
}

// Transforms

CGAffineTransform CCNode::computeLocalTransform() const
{
    float x = positionInPixels_.x;
    float y = positionInPixels_.y;
    // When the anchor is not relative, the position places the node's origin instead of its
    // anchor. Adding the anchor here cancels its subtraction in tx and ty for an unscaled,
    // unturned node.
    if (!isRelativeAnchorPoint_) {
        x += anchorPointInPixels_.x;
        y += anchorPointInPixels_.y;
    }
    float cs = 1, sn = 0;
    if (rotation_ != 0) {
        // Positive rotation turns clockwise, while the maths runs counter-clockwise, hence the
        // minus. At 90 degrees cs is 0 and sn is -1, so (1, 0) maps to (0, -1).
        float radians = -CC_DEGREES_TO_RADIANS(rotation_);
        cs = std::cos(radians);
        sn = std::sin(radians);
    }
    float kx = 0, ky = 0;
    if (skewX_ != 0 || skewY_ != 0) {
        kx = std::tan(CC_DEGREES_TO_RADIANS(skewX_));
        ky = std::tan(CC_DEGREES_TO_RADIANS(skewY_));
    }
    CGAffineTransform t;
    // These four terms are the product of scale, then skew, then rotation, in the order a point
    // meets them. With no skew and no rotation they reduce to the two scales on the diagonal.
    t.a = scaleX_ * (cs - sn * ky);
    t.b = scaleX_ * (sn + cs * ky);
    t.c = scaleY_ * (cs * kx - sn);
    t.d = scaleY_ * (cs + sn * kx);
    float ax = anchorPointInPixels_.x, ay = anchorPointInPixels_.y;
    // The translation is chosen so that the anchor lands on (x, y) whatever the matrix. For anchor
    // 50, scale 2 and position 100, tx is 100 - 100 = 0, and the anchor maps to 50 * 2 + 0 = 100.
    t.tx = x - ax * t.a - ay * t.c;
    t.ty = y - ax * t.b - ay * t.d;
    return t;
}

CGAffineTransform CCNode::nodeToParentTransform()
{
    if (isTransformDirty_) {
        transform_ = computeLocalTransform();
        isTransformDirty_ = false;
    }
    return transform_;
}

CGAffineTransform CCNode::parentToNodeTransform()
{
    if (isInverseDirty_) {
        // Asking nodeToParentTransform also refreshes the forward transform if needed. With a
        // scale of 0 there is no inverse, and the forward transform itself is stored.
        inverse_ = CGAffineTransformInvert(nodeToParentTransform());
        isInverseDirty_ = false;
    }
    return inverse_;
}

CGAffineTransform CCNode::nodeToWorldTransform()
{
    CGAffineTransform t = nodeToParentTransform();
    // The node's own transform applies first and the root's last. The product is formed anew at
    // every call, so a moved ancestor is always taken into account, at a cost that grows with
    // depth.
    for (CCNode* p = parent_; p; p = p->parent_)
        t = CGAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

CGAffineTransform CCNode::worldToNodeTransform()
{
    return CGAffineTransformInvert(nodeToWorldTransform());
}

// Coordinate conversion

CGPoint CCNode::convertThrough(CGPoint p, const CGAffineTransform& t) const
{
    float factor = CC_CONTENT_SCALE_FACTOR();
    if (factor == 1)
        return CGPointApplyAffineTransform(p, t);
    // Points go up to pixels, through the transform and back down. At factor 2, point 10 under a
    // shift of 20 pixels becomes 20 + 20 = 40 pixels, which is 20 points.
    return ccpMult(CGPointApplyAffineTransform(ccpMult(p, factor), t), 1 / factor);
}

CGPoint CCNode::convertToNodeSpace(CGPoint worldPoint)
{
    return convertThrough(worldPoint, worldToNodeTransform());
}

CGPoint CCNode::convertToWorldSpace(CGPoint nodePoint)
{
    return convertThrough(nodePoint, nodeToWorldTransform());
}

CGPoint CCNode::convertToNodeSpaceAR(CGPoint worldPoint)
{
    // The anchor offset lies in node space, so it is subtracted after the conversion here and
    // added before it in convertToWorldSpaceAR.
    return ccpSub(convertToNodeSpace(worldPoint), pixelsToPoints(anchorPointInPixels_));
}

CGPoint CCNode::convertToWorldSpaceAR(CGPoint nodePoint)
{
    return convertToWorldSpace(ccpAdd(nodePoint, pixelsToPoints(anchorPointInPixels_)));
}

namespace {

// Does for rectangles what convertThrough does for points. The result is the upright box around
// the mapped corners, so under rotation it grows, and converting there and back need not return
// the original.
CGRect convertRect(const CGRect& rect, const CGAffineTransform& t)
{
    float factor = CC_CONTENT_SCALE_FACTOR();
    if (factor == 1)
        return CGRectApplyAffineTransform(rect, t);
    CGRect pixels { { rect.origin.x * factor, rect.origin.y * factor },
        { rect.size.width * factor, rect.size.height * factor } };
    CGRect mapped = CGRectApplyAffineTransform(pixels, t);
    return { { mapped.origin.x / factor, mapped.origin.y / factor },
        { mapped.size.width / factor, mapped.size.height / factor } };
}

} // namespace

CGRect CCNode::convertRectToNodeSpace(const CGRect& worldRect)
{
    return convertRect(worldRect, worldToNodeTransform());
}

CGRect CCNode::convertRectToWorldSpace(const CGRect& nodeRect)
{
    return convertRect(nodeRect, nodeToWorldTransform());
}

// Flags word

void CCNode::setFlag_mask_recursive(uint32_t flags, uint32_t mask, bool recursive)
{
    // Clears the bits of mask and then sets all of flags, including any outside mask. Bits 0110
    // with mask 0011 and flags 0001 become 0101.
    flags_ = flags | (flags_ & ~mask);
    if (!recursive || !children_)
        return;
    const ccArray* array = children_->data;
    for (uint32_t i = 0; i < array->count; ++i)
        nodeAt(array, i)->setFlag_mask_recursive(flags, mask, true);
}

void CCNode::applyFlag_recursive(uint32_t flags, bool recursive)
{
    // The walk ends at a node that already holds all the bits, so its children are not looked at,
    // whatever their own flags are.
    if ((flags_ & flags) == flags)
        return;
    flags_ |= flags;
    if (!recursive || !children_)
        return;
    const ccArray* array = children_->data;
    for (uint32_t i = 0; i < array->count; ++i)
        nodeAt(array, i)->applyFlag_recursive(flags, true);
}

void CCNode::clearFlag_recursive(uint32_t flags, bool recursive)
{
    // There is no early exit as in applyFlag_recursive: a node without the bits may still have
    // descendants that hold them.
    flags_ &= ~flags;
    if (!recursive || !children_)
        return;
    const ccArray* array = children_->data;
    for (uint32_t i = 0; i < array->count; ++i)
        nodeAt(array, i)->clearFlag_recursive(flags, true);
}

void ccNodeApplyFlag(CCNode* node, uint32_t flags, bool recursive)
{
    node->applyFlag_recursive(flags, recursive);
}

void ccNodeSetFlagMask(CCNode* node, uint32_t mask, uint32_t flags, bool recursive)
{
    // This function takes mask before flags and the method takes flags first. Both are uint32_t,
    // so a mix-up would compile unnoticed.
    node->setFlag_mask_recursive(flags, mask, recursive);
}

// Cached transforms

void CCNode::updateLocalTransform()
{
    if (!isLocalTransformDirty_)
        return;
    localTransform_ = computeLocalTransform();
    isLocalTransformDirty_ = false;
    isGlobalTransformDirty_ = true;
}

CGAffineTransform CCNode::localTransform()
{
    updateLocalTransform();
    return localTransform_;
}

void CCNode::updateWithTransform_block(const CGAffineTransform& parentTransform, const Block& block)
{
    // Has to come before the test below, because refreshing the local transform raises the global
    // flag.
    updateLocalTransform();
    // The flag decides, not the argument: a different parentTransform by itself causes no
    // recomputation. Setters, addChild and a recomputed parent raise the flag.
    if (isGlobalTransformDirty_) {
        globalTransform_ = CGAffineTransformConcat(localTransform_, parentTransform);
        CGAffineToGL(globalTransform_, globalTransformGL_);
        // Element 14 is the z translation of a column-major matrix. It is set to this node's own
        // value, so the parents' z is not added up.
        if (vertexZ_ != 0)
            globalTransformGL_[14] = vertexZ_;
        isGlobalTransformDirty_ = false;
        // Children stand in this node's space: their global transforms moved with it.
        if (children_) {
            const ccArray* array = children_->data;
            for (uint32_t i = 0; i < array->count; ++i)
                nodeAt(array, i)->isGlobalTransformDirty_ = true;
        }
    }
    // The block sees this node's matrices up to date and runs before any child is updated.
    if (block)
        block(this);
    updateChildrenWithTransform_block(globalTransform_, block);
}

void CCNode::updateChildrenWithTransform_block(const CGAffineTransform& transform, const Block& block)
{
    if (!children_)
        return;
    const ccArray* array = children_->data;
    for (uint32_t i = 0; i < array->count; ++i)
        nodeAt(array, i)->updateWithTransform_block(transform, block);
}

void CCNode::setNeedsUpdate()
{
    markTransformsDirty();
}

void CCNode::applyTransform()
{
    // The cached matrix already contains the parents' transforms, so the current GL matrix must
    // not contain them too. It is as fresh as the last updateWithTransform_block.
    glMultMatrixf(globalTransformGL_);
}
