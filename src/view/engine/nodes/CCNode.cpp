/*
 * Implements the scene tree: visit() walks it, multiplies each visible node's transform into GL
 * and draws children with negative z, then the node, then the other children. Setters mark cached
 * matrices dirty and report to noteDrawingChanged(), which passes the change to a comparing
 * ancestor, the node's watched box or the whole scene; collectBoxedChanges() later turns watched
 * boxes into frame damage. onEnter() and onExit() carry the running state down the tree and resume
 * or pause scheduler and actions. The lists of comparing and watched nodes are shared by the whole
 * tree and hold raw pointers, so nodes leave them on exit or destruction.
 */
#include "view/engine/nodes/CCNode.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"
#include "view/engine/actions/CCAction.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/CCTouch.h"
#include "view/engine/effects/CCGridBase.h"
#include "view/engine/nodes/CCCamera.h"
#include "view/engine/nodes/CCFrameDamage.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/nodes/CCTimer.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/CCGLHelpers.h"
#include "view/engine/support/ccMacros.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <typeinfo>
#include <vector>

namespace {

// Numbers every arrival of a child (adding or reordering); ties of z go by it.
uint32_t s_globalOrderOfArrival = 0;

// The cast is unchecked: the array must hold nodes, and the index must be below its count.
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
    // The snapshot holds references, so a child removed by an earlier call stays alive until the
    // pass ends.
    std::vector<Ref<CCNode>> pass;
    pass.reserve(children->count());
    for (platform::Object* child : *children)
        pass.emplace_back(static_cast<CCNode*>(child));
    for (const Ref<CCNode>& child : pass) {
        // A child that was detached meanwhile has another parent or none, which is how it is told
        // apart here. A child added meanwhile is not in the snapshot and is not called by this
        // pass.
        if (child->parent() == parent)
            call(*child);
    }
}

} // namespace

// Creation and description

CCNode::CCNode()
{
    CGAffineToGL(CGAffineTransformIdentity, m_transformGL);
    CGAffineToGL(CGAffineTransformIdentity, m_globalTransformGL);
}

namespace {

// The running nodes that compare their descendants' drawing (main thread).
std::vector<CCNode*>& comparingNodes()
{
    // A static inside a function is built at its first use, so the list does not depend on the
    // order in which globals are initialised.
    static std::vector<CCNode*> nodes;
    return nodes;
}

} // namespace

CCNode::~CCNode()
{
    // Both lists hold raw pointers; an entry left behind would point to a destroyed node.
    if (m_isComparingListed)
        std::erase(comparingNodes(), this);
    if (m_isBoxWatched)
        unwatchBox(*this);
    if (m_children) {
        // A child may be referenced elsewhere and outlive this node, so its pointer back is
        // cleared.
        for (platform::Object* child : *m_children)
            static_cast<CCNode*>(child)->m_parent = nullptr;
    }
}

std::string CCNode::description() const
{
    return platform::stringWithFormat(
        "<%@ = %08X | Tag = %i | flags = %u>", ccClassName(*this), uintptr_t(this), m_tag, m_flags);
}

std::string CCNode::recursiveDescriptionWithLevel(uint32_t level) const
{
    // Each level adds one space of indent, so from level 0 a grandchild's line starts with two.
    std::string text = platform::stringWithFormat("%@%@\n", std::string(level, ' '), description());
    if (m_children) {
        for (platform::Object* child : *m_children)
            text += static_cast<CCNode*>(child)->recursiveDescriptionWithLevel(level + 1);
    }
    return text;
}

// Geometry

namespace {

// Changes counted for the whole scene, because neither a comparing ancestor nor a placed box took
// them.
std::atomic<uint64_t> s_drawingChanges { 0 };
// Changes of nodes with a placed box, which collectBoxedChanges() can turn into damage.
std::atomic<uint64_t> s_boxedChanges { 0 };
// Rises with each change noted, whichever of the paths it then takes. The three counters are
// relaxed atomics: they only count, and no other data is published through them.
std::atomic<uint64_t> s_anyChanges { 0 };

// A node whose changes are placed by box, and its box on the framebuffer as last worked out.
struct BoxWatchedNode {
    // Not owned; unwatchBox() takes the entry out before the node goes away.
    CCNode* node = nullptr;
    // Whether the box below describes where the node was at the last collection. Placed and empty
    // together mean that it is known to have shown nothing.
    bool placed = false;
    bool empty = true;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Collections in a row without a change noted by the node itself.
    uint32_t restingFrames = 0;
};

std::vector<BoxWatchedNode>& boxWatchedNodes()
{
    static std::vector<BoxWatchedNode> nodes;
    return nodes;
}

// Frames shown a watched node may rest (no change) before it is no longer watched.
constexpr uint32_t kBoxRestingFrames = 120;
// The most nodes a watched node's box may take in (itself and its descendants).
constexpr int32_t kBoxMostNodes = 256;

} // namespace

// Sends a change along one of three paths. The nearest ancestor that compares its descendants'
// drawing takes it; failing that, a node with a placed box only marks itself; failing that, the
// node becomes watched and the change counts for the whole scene. No box is worked out here, which
// is left to collectBoxedChanges().
void CCNode::noteDrawingChanged()
{
    // Before onEnter() and after onExit() the node is not on stage, so a setter has nothing to
    // report. Its arrival and its removal are noted by the parent.
    if (!m_isOnStage)
        return;
    s_anyChanges.fetch_add(1, std::memory_order_relaxed);
    // The search starts at the parent, so a comparing node's own change is not handed to itself.
    for (CCNode* up = m_parent; up; up = up->m_parent) {
        if (up->comparesDescendantsDrawing()) {
            up->descendantDrawingChanged();
            return;
        }
    }
    if (m_isBoxPlaced) {
        m_boxChanged = true;
        s_boxedChanges.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The first change of a node usually falls through to the scene's count, since no earlier box
    // is known. The entry made here lets a later change go by box, once a collection has placed
    // the node.
    if (!m_isBoxWatched) {
        m_isBoxWatched = true;
        // A node that has nothing to draw (no drawing of its own by its kind, no children)
        // had nothing in the picture shown either: a child it lost was taken away after the
        // change was noted, so it still had it then. Its change is placed from the first one
        // (an empty accessory node moved along with its walking pet).
        if (!m_children || m_children->count() == 0) {
            if (drawsNothingOfItsOwn()) {
                // The entry keeps its default empty box, so the next collection has no old area to
                // add, only the place where the node's subtree is then.
                boxWatchedNodes().push_back({ .node = this, .placed = true });
                m_isBoxPlaced = m_boxChanged = true;
                s_boxedChanges.fetch_add(1, std::memory_order_relaxed);
                return;
            }
        }
        boxWatchedNodes().push_back({ this });
    }
    s_drawingChanges.fetch_add(1, std::memory_order_relaxed);
}

uint64_t CCNode::drawingChangeCount()
{
    return s_drawingChanges.load(std::memory_order_relaxed);
}

uint64_t CCNode::anyDrawingChangeCount()
{
    return s_anyChanges.load(std::memory_order_relaxed);
}

// For changes that do not come from one node, such as a camera's. There is no search for a
// comparing ancestor or a box, so both totals rise directly.
void CCNode::noteSceneDrawingChanged()
{
    s_anyChanges.fetch_add(1, std::memory_order_relaxed);
    s_drawingChanges.fetch_add(1, std::memory_order_relaxed);
}

void CCNode::setVisible(bool visible)
{
    if (visible != m_visible)
        noteDrawingChanged();
    m_visible = visible;
}

// Marks the caches of both transform paths, the one used by visit() and the one used by
// updateWithTransform_block(). `changed` only decides whether a redraw is noted; the caches are
// marked even when a setter stores an equal value.
void CCNode::markTransformsDirty(bool changed)
{
    if (changed)
        noteDrawingChanged();
    m_isTransformDirty = m_isInverseDirty = m_isTransformGLDirty = true;
    m_isLocalTransformDirty = m_isGlobalTransformDirty = true;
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
    // Compared before the store, as the old value is gone afterwards. The other geometry setters
    // follow the same order.
    const bool changed = degrees != m_rotation;
    m_rotation = degrees;
    markTransformsDirty(changed);
}

void CCNode::setScaleX(float scale)
{
    const bool changed = scale != m_scaleX;
    m_scaleX = scale;
    markTransformsDirty(changed);
}

void CCNode::setScaleY(float scale)
{
    const bool changed = scale != m_scaleY;
    m_scaleY = scale;
    markTransformsDirty(changed);
}

float CCNode::scale() const
{
    QV_ASSERT(m_scaleX == m_scaleY, "CCNode#scale. ScaleX != ScaleY. Don't know which one to return");
    return m_scaleX;
}

void CCNode::setScale(float scale)
{
    const bool changed = scale != m_scaleX || scale != m_scaleY;
    m_scaleX = m_scaleY = scale;
    markTransformsDirty(changed);
}

void CCNode::setSkewX(float degrees)
{
    const bool changed = degrees != m_skewX;
    m_skewX = degrees;
    markTransformsDirty(changed);
}

void CCNode::setSkewY(float degrees)
{
    const bool changed = degrees != m_skewY;
    m_skewY = degrees;
    markTransformsDirty(changed);
}

void CCNode::setPosition(CGPoint position)
{
    const bool changed = position != m_position;
    m_position = position;
    // Both units are stored together. The transforms read the pixels and callers mostly think in
    // points, so a write to one alone would leave the two out of step.
    m_positionInPixels = pointsToPixels(position);
    markTransformsDirty(changed);
}

void CCNode::setPositionInPixels(CGPoint position)
{
    const bool changed = position != m_positionInPixels;
    m_positionInPixels = position;
    m_position = pixelsToPoints(position);
    markTransformsDirty(changed);
}

void CCNode::setAnchorPoint(CGPoint point)
{
    if (point == m_anchorPoint)
        return;
    m_anchorPoint = point;
    // The anchor point is a fraction of the content size: (0.5, 0.5) on 200 x 100 pixels gives
    // (100, 50). The content size setters repeat this product, since it depends on both values.
    m_anchorPointInPixels = { point.x * m_contentSizeInPixels.width, point.y * m_contentSizeInPixels.height };
    markTransformsDirty();
}

void CCNode::setContentSize(CGSize size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    float factor = CC_CONTENT_SCALE_FACTOR();
    m_contentSizeInPixels = factor == 1 ? size : CGSize { size.width * factor, size.height * factor };
    m_anchorPointInPixels
        = { m_anchorPoint.x * m_contentSizeInPixels.width, m_anchorPoint.y * m_contentSizeInPixels.height };
    markTransformsDirty();
}

void CCNode::setContentSizeInPixels(CGSize size)
{
    if (size == m_contentSizeInPixels)
        return;
    m_contentSizeInPixels = size;
    float factor = CC_CONTENT_SCALE_FACTOR();
    m_contentSize = factor == 1 ? size : CGSize { size.width / factor, size.height / factor };
    m_anchorPointInPixels
        = { m_anchorPoint.x * m_contentSizeInPixels.width, m_anchorPoint.y * m_contentSizeInPixels.height };
    markTransformsDirty();
}

void CCNode::setIsRelativeAnchorPoint(bool relative)
{
    m_isRelativeAnchorPoint = relative;
    markTransformsDirty();
}

float CCNode::vertexZ() const
{
    return m_vertexZ / CC_CONTENT_SCALE_FACTOR();
}

void CCNode::setVertexZ(float z)
{
    noteDrawingChanged();
    m_vertexZ = z * CC_CONTENT_SCALE_FACTOR();
}

// Carries the content rectangle into the parent's space. The result is upright, so it grows when
// the node is turned: 100 x 100 pixels at 45 degrees give about 141 x 141.
CGRect CCNode::boundingBoxInPixels()
{
    CGRect rect { CGPointZero, m_contentSizeInPixels };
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
    noteDrawingChanged();
    m_grid = grid;
}

// The camera is made at the first request and stays owned by the node. Asking for it alone moves
// nothing, as a new camera is at rest.
CCCamera* CCNode::camera()
{
    if (!m_camera)
        m_camera = makeRef<CCCamera>();
    return m_camera.get();
}

bool CCNode::hasMovedCamera() const
{
    return m_camera && m_camera->dirty();
}

// Children

void CCNode::addChild(const Ref<CCNode>& child)
{
    QV_ASSERT(child, "Argument must be non-nil");
    addChild_z_tag(child, child->m_zOrder, child->m_tag);
}

void CCNode::addChild_z(const Ref<CCNode>& child, int32_t z)
{
    QV_ASSERT(child, "Argument must be non-nil");
    addChild_z_tag(child, z, child->m_tag);
}

// The shorter forms end here. The child must have no parent; it is appended at the end of the
// array and moved to its place by z at the next sort. All links are set before it enters, so its
// onEnter() already finds its parent, z and tag.
void CCNode::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    QV_ASSERT(child, "Argument must be non-nil");
    QV_ASSERT(!child->m_parent, "child already added. It can't be added again");
    if (!m_children)
        m_children = makeRef<CCArray>(4);
    m_children->addObject(child.get());
    m_isReorderChildDirty = true;
    child->_setZOrder(z);
    child->setTag(tag);
    child->setParent(this);
    // The sort breaks ties of z by this number, so of two siblings with equal z the later arrival
    // is drawn on top.
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->m_isGlobalTransformDirty = true; // it now stands in our space
    noteDrawingChanged();
    // A running parent brings the child on stage at once. Otherwise the child enters later,
    // together with the parent.
    if (m_isRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

// The new arrival number puts the child behind its siblings of equal z in the drawing order, and
// so on top of them, even when z itself stays the same. The array is not sorted until the next
// visit.
void CCNode::reorderChild_z(const Ref<CCNode>& child, int32_t z)
{
    QV_ASSERT(child, "Child must be non-nil");
    noteDrawingChanged();
    m_isReorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(z);
}

void CCNode::removeChild_cleanup(const Ref<CCNode>& child, bool cleanup)
{
    // Null and nodes that are not children here are ignored, so detachChild_cleanup() can count on
    // m_children existing and holding the child.
    if (!child || !m_children || !m_children->containsObject(child.get()))
        return;
    detachChild_cleanup(child.get(), cleanup);
}

void CCNode::detachChild_cleanup(CCNode* child, bool cleanup)
{
    // The array may hold the child's last reference, and onExit/cleanup call out.
    Ref<CCNode> protect { *child };
    // Noted on the parent, whose box from the last collection still takes in the child; that way
    // the area the child uncovers can be drawn again.
    noteDrawingChanged();
    // The child pauses first, then drops its actions and selectors if asked to. Its parent link is
    // cleared after both, so code running in them can still reach the parent.
    if (m_isRunning)
        child->onExit();
    if (cleanup)
        child->cleanup();
    child->setParent(nullptr);
    m_children->removeObject(child);
}

void CCNode::removeChildByTag_cleanup(int32_t tag, bool cleanup)
{
    QV_ASSERT(tag != kCCNodeTagInvalid, "Invalid tag");
    if (CCNode* child = getChildByTag(tag))
        removeChild_cleanup(Ref<CCNode>(child), cleanup);
}

void CCNode::removeFromParentAndCleanup(bool cleanup)
{
    Ref<CCNode> protect { *this }; // the parent may own our last reference
    if (m_parent)
        m_parent->removeChild_cleanup(protect, cleanup);
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!m_children)
        return;
    // A copy is walked because onExit() and cleanup() call out and may change m_children; the real
    // array is emptied after the loop.
    Ref<CCArray> detached = m_children->copy();
    if (detached->count() > 0)
        noteDrawingChanged();
    for (platform::Object* object : *detached) {
        auto* child = static_cast<CCNode*>(object);
        if (m_isRunning)
            child->onExit();
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    m_children->removeAllObjects();
}

// Looks at direct children only and returns the first match in array order. When siblings share a
// tag, sorting by z can change which of them that is.
CCNode* CCNode::getChildByTag(int32_t tag) const
{
    QV_ASSERT(tag != kCCNodeTagInvalid, "Invalid tag");
    if (!m_children)
        return nullptr;
    for (platform::Object* child : *m_children) {
        if (static_cast<CCNode*>(child)->m_tag == tag)
            return static_cast<CCNode*>(child);
    }
    return nullptr;
}

CCNode* CCNode::getChildByTag_traverse(int32_t tag, bool traverse) const
{
    if (!traverse)
        return getChildByTag(tag);
    QV_ASSERT(tag != kCCNodeTagInvalid, "Invalid tag");
    // The queue makes the search breadth first, so a nearer descendant wins over a deeper one with
    // the same tag. The starting node itself is not tested.
    std::deque<const CCNode*> queue { this };
    while (!queue.empty()) {
        const CCNode* node = queue.front();
        queue.pop_front();
        if (!node->m_children)
            continue;
        for (platform::Object* object : *node->m_children) {
            auto* child = static_cast<CCNode*>(object);
            if (child->m_tag == tag)
                return child;
            queue.push_back(child);
        }
    }
    return nullptr;
}

void CCNode::sortAllChildren()
{
    if (!m_isReorderChildDirty)
        return;
    if (m_children) {
        // Stable insertion sort by (z, arrival): children are nearly sorted between frames.
        platform::Object** items = m_children->data->items;
        uint32_t count = m_children->data->count;
        for (uint32_t i = 1; i < count; ++i) {
            platform::Object* moving = items[i];
            auto* node = static_cast<CCNode*>(moving);
            // Signed and wider than the index, so that it can reach -1 when an item moves to the
            // very front.
            int64_t j = int64_t(i) - 1;
            while (j >= 0) {
                auto* before = static_cast<CCNode*>(items[j]);
                // Equal keys do not count as out of order, so they keep their places. With z
                // values 0, 2, -1 the last item passes 2 and then 0, giving -1, 0, 2.
                bool after = before->m_zOrder > node->m_zOrder
                    || (before->m_zOrder == node->m_zOrder && before->m_orderOfArrival > node->m_orderOfArrival);
                if (!after)
                    break;
                items[j + 1] = items[j];
                --j;
            }
            items[j + 1] = moving;
        }
    }
    m_isReorderChildDirty = false;
}

// Drawing

Ref<CCGridBase> CCNode::beginVisit()
{
    glPushMatrix();
    Ref<CCGridBase> drawingGrid;
    if (m_grid && m_grid->active()) {
        // Held by reference and returned, so endVisit() can still finish with this very grid if
        // m_grid is replaced during the visit.
        drawingGrid = m_grid;
        drawingGrid->beforeDraw();
        // Multiplies in the transforms of the ancestors, root first, for the drawing that goes
        // into the grid; visit() adds the node's own next.
        transformAncestors();
    }
    return drawingGrid;
}

void CCNode::endVisit(const Ref<CCGridBase>& drawingGrid)
{
    // The grid that took the drawing shows it, unless it was switched off or replaced
    // meanwhile; either way drawing goes back where it went before.
    if (drawingGrid && drawingGrid == m_grid && drawingGrid->active())
        drawingGrid->afterDraw(*this);
    else if (drawingGrid)
        drawingGrid->abandonDraw();
    // Balances the push in beginVisit(), so the next sibling starts from the parent's matrix
    // again. The two calls have to stay paired on all paths.
    glPopMatrix();
}

void CCNode::visit()
{
    // Leaves before beginVisit(), so a hidden node skips its whole subtree and has nothing to
    // undo.
    if (!m_visible)
        return;
    Ref<CCGridBase> drawingGrid = beginVisit();
    transform();
    if (m_children) {
        sortAllChildren();
        // The children are read live by index here, without the snapshot that forEachChild()
        // takes, so draw() and visit() must not add or remove children of this node.
        const ccArray* array = m_children->data;
        uint32_t i = 0;
        for (; i < array->count; ++i) {
            CCNode* child = nodeAt(array, i);
            // The array is sorted, so the first child at 0 or above ends the group behind the
            // node. With z values -2, -1, 0, 3, two children are visited before draw() and two
            // after it.
            if (child->m_zOrder >= 0)
                break;
            child->visit();
        }
        draw();
        for (; i < array->count; ++i)
            nodeAt(array, i)->visit();
    } else {
        draw();
    }
    endVisit(drawingGrid);
}

void CCNode::transform()
{
    if (m_isTransformGLDirty) {
        // Rebuilt only after a setter has marked it, so a node at rest reuses its matrix from
        // frame to frame.
        CGAffineToGL(nodeToParentTransform(), m_transformGL);
        m_isTransformGLDirty = false;
    }
    glMultMatrixf(m_transformGL);
    if (m_vertexZ != 0)
        glTranslatef(0, 0, m_vertexZ);
    // An active grid applies the camera itself when it draws its texture.
    if (m_camera && !(m_grid && m_grid->active())) {
        // The look-at is meant to work around the anchor point, so the origin is moved there for
        // it and moved back afterwards.
        bool translate = m_anchorPointInPixels.x != 0 || m_anchorPointInPixels.y != 0;
        if (translate)
            glTranslatef(m_anchorPointInPixels.x, m_anchorPointInPixels.y, 0);
        m_camera->locate();
        if (translate)
            glTranslatef(-m_anchorPointInPixels.x, -m_anchorPointInPixels.y, 0);
    }
}

void CCNode::transformAncestors()
{
    if (!m_parent)
        return;
    // The recursion comes first, so the root's matrix is multiplied before those of the nodes
    // below it.
    m_parent->transformAncestors();
    m_parent->transform();
}

// Running state

const std::vector<CCNode*>& CCNode::runningComparingNodes()
{
    return comparingNodes();
}

void CCNode::onEnter()
{
    forEachChild(this, m_children.get(), [](CCNode& child) { child.onEnter(); });
    // The flag keeps the node from being listed a second time if it enters again without an exit
    // between.
    if (!m_isComparingListed && comparesDescendantsDrawing()) {
        comparingNodes().push_back(this);
        m_isComparingListed = true;
    }
    m_isOnStage = true;
    resumeSchedulerAndActions();
    m_isRunning = true;
}

void CCNode::onEnterTransitionDidFinish()
{
    forEachChild(this, m_children.get(), [](CCNode& child) { child.onEnterTransitionDidFinish(); });
}

void CCNode::onExit()
{
    // Watching ends with the exit, since the remembered box would describe a picture the node is
    // no longer in. If it comes back, it starts again as an unwatched node.
    if (m_isBoxWatched)
        unwatchBox(*this);
    if (m_isComparingListed) {
        std::erase(comparingNodes(), this);
        m_isComparingListed = false;
    }
    m_isOnStage = false;
    pauseSchedulerAndActions();
    m_isRunning = false;
    // The children go last here, the reverse of onEnter(), so this node is already paused when
    // they exit.
    forEachChild(this, m_children.get(), [](CCNode& child) { child.onExit(); });
}

// Removes actions and selectors for good, where onExit() merely pauses them, and then does the
// same through the whole subtree.
void CCNode::cleanup()
{
    Ref<CCNode> protect { *this }; // the scheduler and action manager may hold our last references
    stopAllActions();
    unscheduleAllSelectors();
    forEachChild(this, m_children.get(), [](CCNode& child) { child.cleanup(); });
}

void CCNode::pauseSchedulerAndActions()
{
    CCScheduler::sharedScheduler()->pauseTarget(this);
    CCActionManager::sharedManager()->pauseTarget(this);
    // Clearing the flag here also makes actions and selectors added during the pause start out
    // paused.
    m_isRunning = false;
}

void CCNode::resumeSchedulerAndActions()
{
    CCScheduler::sharedScheduler()->resumeTarget(this);
    CCActionManager::sharedManager()->resumeTarget(this);
    m_isRunning = true;
}

// Actions

Ref<CCAction> CCNode::runAction(const Ref<CCAction>& action)
{
    QV_ASSERT(action, "Argument must be non-nil");
    // An action given to a node that is not running is added paused and starts when the node is
    // resumed, for example by onEnter().
    CCActionManager::sharedManager()->addAction_target_paused(action.get(), this, !m_isRunning);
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
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget_priority_paused(this, priority, !m_isRunning);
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
        selector, this, interval, !m_isRunning, repeat, delay);
}

void CCNode::scheduleOnce_delay(SEL_SCHEDULE selector, ccTime delay)
{
    schedule_interval_repeat_delay(selector, 0, 0, delay);
}

void CCNode::unschedule(SEL_SCHEDULE selector)
{
    // Null is ignored here, whereas scheduling a null selector trips an assertion.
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
    // The position says where the anchor point lands in the parent. When the anchor is not
    // relative, the offset added below cancels the one taken off at the end, so that an unscaled,
    // unturned node has its origin corner at the position.
    float x = m_positionInPixels.x;
    float y = m_positionInPixels.y;
    if (!m_isRelativeAnchorPoint) {
        x += m_anchorPointInPixels.x;
        y += m_anchorPointInPixels.y;
    }
    float cs = 1, sn = 0;
    if (m_rotation != 0) {
        // The sign makes positive degrees turn clockwise with y pointing up: 90 gives cs = 0 and
        // sn = -1, which sends the point (1, 0) to (0, -1).
        float radians = -CC_DEGREES_TO_RADIANS(m_rotation);
        cs = std::cos(radians);
        sn = std::sin(radians);
    }
    float kx = 0, ky = 0;
    if (m_skewX != 0 || m_skewY != 0) {
        // Skews enter as tangents: 45 degrees of skew x give about 1, so on an otherwise plain
        // node a point at height 10 moves 10 along x.
        kx = std::tan(CC_DEGREES_TO_RADIANS(m_skewX));
        ky = std::tan(CC_DEGREES_TO_RADIANS(m_skewY));
    }
    CGAffineTransform t;
    // The four factors are rotation times skew times scale, so a point is scaled first, then
    // skewed, then turned. Another order would give a different shape as soon as the two scales
    // differ.
    t.a = m_scaleX * (cs - sn * ky);
    t.b = m_scaleX * (sn + cs * ky);
    t.c = m_scaleY * (cs * kx - sn);
    t.d = m_scaleY * (cs + sn * kx);
    float ax = m_anchorPointInPixels.x, ay = m_anchorPointInPixels.y;
    // Chosen so that the anchor lands exactly on x, y. With a scale of 2, an anchor at 50 and x =
    // 200, tx is 200 - 100 = 100, and the anchor maps to 50 * 2 + 100 = 200.
    t.tx = x - ax * t.a - ay * t.c;
    t.ty = y - ax * t.b - ay * t.d;
    return t;
}

CGAffineTransform CCNode::nodeToParentTransform()
{
    if (m_isTransformDirty) {
        m_transform = computeLocalTransform();
        m_isTransformDirty = false;
    }
    return m_transform;
}

CGAffineTransform CCNode::parentToNodeTransform()
{
    if (m_isInverseDirty) {
        // Asks through nodeToParentTransform(), so a stale forward matrix is rebuilt before it is
        // inverted.
        m_inverse = CGAffineTransformInvert(nodeToParentTransform());
        m_isInverseDirty = false;
    }
    return m_inverse;
}

CGAffineTransform CCNode::nodeToWorldTransform()
{
    // Worked out on each call and not cached, because a setter marks only its own node and
    // descendants are not told that an ancestor moved. Each step applies the transform gathered so
    // far first and the next parent's after it.
    CGAffineTransform t = nodeToParentTransform();
    for (CCNode* p = m_parent; p; p = p->m_parent)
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
    // The matrices are in pixels while callers pass points, so the point is scaled up before and
    // down after. At a factor of 2, a coordinate of 10 goes in as 20, and a result of 60 comes
    // back as 30.
    float factor = CC_CONTENT_SCALE_FACTOR();
    if (factor == 1)
        return CGPointApplyAffineTransform(p, t);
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
    // Measured from the anchor point instead of the node's origin: with the anchor at (50, 50),
    // the node point (60, 50) becomes (10, 0).
    return ccpSub(convertToNodeSpace(worldPoint), pixelsToPoints(m_anchorPointInPixels));
}

CGPoint CCNode::convertToWorldSpaceAR(CGPoint nodePoint)
{
    return convertToWorldSpace(ccpAdd(nodePoint, pixelsToPoints(m_anchorPointInPixels)));
}

CGPoint CCNode::convertToWindowSpace(CGPoint nodePoint)
{
    CCDirector* director = CCDirector::currentDirector();
    // Without a current director the result is (0, 0), which a caller cannot tell from a real
    // point there.
    return director ? director->convertToUI(convertToWorldSpace(nodePoint)) : CGPointZero;
}

namespace {

CGPoint touchInGL(const CCTouch& touch)
{
    CCDirector* director = CCDirector::currentDirector();
    // Without a current director the touch stays in the view's coordinates, unconverted.
    return director ? director->convertToGL(touch.locationInView()) : touch.locationInView();
}

} // namespace

CGPoint CCNode::convertTouchToNodeSpace(const CCTouch& touch)
{
    return convertToNodeSpace(touchInGL(touch));
}

CGPoint CCNode::convertTouchToNodeSpaceAR(const CCTouch& touch)
{
    return convertToNodeSpaceAR(touchInGL(touch));
}

namespace {

// Does for rectangles what convertThrough() does for points. The result is the upright box around
// the mapped corners, so converting there and back through a turned node can give a larger
// rectangle.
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
    // Bits outside the mask are kept unless `flags` sets them. Starting from 1011, flags 0100 with
    // mask 0110 give 1001 | 0100 = 1101 in binary.
    m_flags = flags | (m_flags & ~mask);
    if (!recursive || !m_children)
        return;
    const ccArray* array = m_children->data;
    for (uint32_t i = 0; i < array->count; ++i)
        nodeAt(array, i)->setFlag_mask_recursive(flags, mask, true);
}

void CCNode::applyFlag_recursive(uint32_t flags, bool recursive)
{
    // A node that already has all the flags ends the walk, and its descendants are not looked at.
    // clearFlag_recursive() has no such stop and goes through the whole subtree.
    if ((m_flags & flags) == flags)
        return;
    m_flags |= flags;
    if (!recursive || !m_children)
        return;
    const ccArray* array = m_children->data;
    for (uint32_t i = 0; i < array->count; ++i)
        nodeAt(array, i)->applyFlag_recursive(flags, true);
}

void CCNode::clearFlag_recursive(uint32_t flags, bool recursive)
{
    m_flags &= ~flags;
    if (!recursive || !m_children)
        return;
    const ccArray* array = m_children->data;
    for (uint32_t i = 0; i < array->count; ++i)
        nodeAt(array, i)->clearFlag_recursive(flags, true);
}

void ccNodeApplyFlag(CCNode* node, uint32_t flags, bool recursive)
{
    node->applyFlag_recursive(flags, recursive);
}

void ccNodeSetFlagMask(CCNode* node, uint32_t mask, uint32_t flags, bool recursive)
{
    // The free function takes the mask before the flags, the method the flags before the mask.
    node->setFlag_mask_recursive(flags, mask, recursive);
}

// Cached transforms

void CCNode::updateLocalTransform()
{
    if (!m_isLocalTransformDirty)
        return;
    // This cache is kept apart from m_transform and has its own dirty flag, so reading one path
    // does not mark the other as fresh. A new local transform also makes the global one stale.
    m_localTransform = computeLocalTransform();
    m_isLocalTransformDirty = false;
    m_isGlobalTransformDirty = true;
}

CGAffineTransform CCNode::localTransform()
{
    updateLocalTransform();
    return m_localTransform;
}

// Brings the global transforms of the subtree up to date from the top down. parentTransform is
// used only while this node's global transform is dirty, so a caller that passes a different one
// must have marked the node first.
void CCNode::updateWithTransform_block(const CGAffineTransform& parentTransform, const Block& block)
{
    updateLocalTransform();
    if (m_isGlobalTransformDirty) {
        m_globalTransform = CGAffineTransformConcat(m_localTransform, parentTransform);
        CGAffineToGL(m_globalTransform, m_globalTransformGL);
        // Element 14 is the z translation in GL's column-major layout, which the 2D transform has
        // no room for.
        if (m_vertexZ != 0)
            m_globalTransformGL[14] = m_vertexZ;
        m_isGlobalTransformDirty = false;
        // Children stand in this node's space: their global transforms moved with it.
        if (m_children) {
            const ccArray* array = m_children->data;
            for (uint32_t i = 0; i < array->count; ++i)
                nodeAt(array, i)->m_isGlobalTransformDirty = true;
        }
    }
    // Runs when this node's matrices are fresh but its children's are not yet, so a block that
    // moves a child has that picked up in the same pass.
    if (block)
        block(this);
    updateChildrenWithTransform_block(m_globalTransform, block);
}

void CCNode::updateChildrenWithTransform_block(const CGAffineTransform& transform, const Block& block)
{
    if (!m_children)
        return;
    const ccArray* array = m_children->data;
    for (uint32_t i = 0; i < array->count; ++i)
        nodeAt(array, i)->updateWithTransform_block(transform, block);
}

void CCNode::setNeedsUpdate()
{
    markTransformsDirty();
}

void CCNode::setDirtyRecursively(bool)
{
    if (!m_children)
        return;
    const ccArray* array = m_children->data;
    for (uint32_t i = 0; i < array->count; ++i)
        nodeAt(array, i)->setDirtyRecursively(true);
}

// The matrix already contains the ancestors' transforms, so it belongs on a GL matrix without
// them; transform() is the one for step-by-step walks. It holds what updateWithTransform_block()
// last stored.
void CCNode::applyTransform()
{
    glMultMatrixf(m_globalTransformGL);
}

CCFramebufferPlacement CCFramebufferPlacement::current()
{
    GLfloat projection[16], modelView[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // clip = projection * modelView (column-major).
    float m[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            // Entry (row, column) sits at column * 4 + row, so this sums a row of the projection
            // against a column of the model view.
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + row] * modelView[column * 4 + k];
            m[column * 4 + row] = sum;
        }
    }
    CCFramebufferPlacement placement;
    // No perspective, and x and y not moved by z: a plain 2D placement.
    const float epsilon = 1e-6f;
    // Elements 3, 7 and 11 at 0 and 15 at 1 keep w at 1, so no division is needed; 8 and 9 are
    // what z adds to x and y. With anything else the placement stays invalid, and addBox() then
    // asks for the whole frame.
    if (std::fabs(m[3]) > epsilon || std::fabs(m[7]) > epsilon || std::fabs(m[11]) > epsilon
        || std::fabs(m[15] - 1) > epsilon || std::fabs(m[8]) > epsilon || std::fabs(m[9]) > epsilon)
        return placement;
    // Clip space runs from -1 to 1, so half the viewport is the scale. For a viewport 800 wide
    // that starts at 0, a clip x of 0.5 lands at 0.5 * 400 + 400 = 600.
    const float halfWidth = float(viewport[2]) / 2, halfHeight = float(viewport[3]) / 2;
    placement.valid = true;
    placement.a = m[0] * halfWidth;
    placement.b = m[1] * halfHeight;
    placement.c = m[4] * halfWidth;
    placement.d = m[5] * halfHeight;
    placement.tx = (m[12] + 1) * halfWidth + float(viewport[0]);
    placement.ty = (m[13] + 1) * halfHeight + float(viewport[1]);
    return placement;
}

void CCFramebufferPlacement::addBox(CCFrameDamage& damage, float x0, float y0, float x1, float y1) const
{
    if (!valid) {
        damage.addWhole();
        return;
    }
    // All four corners are mapped, since under a turn or a mirroring scale it is not known
    // beforehand which of them lie outermost.
    const float xs[4] = { x0, x1, x0, x1 }, ys[4] = { y0, y0, y1, y1 };
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const float x = a * xs[i] + c * ys[i] + tx, y = b * xs[i] + d * ys[i] + ty;
        // NaN and infinity would make the minimum and maximum meaningless, so the whole frame is
        // drawn instead.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            damage.addWhole();
            return;
        }
        minX = i ? std::min(minX, x) : x, maxX = i ? std::max(maxX, x) : x;
        minY = i ? std::min(minY, y) : y, maxY = i ? std::max(maxY, y) : y;
    }
    damage.addBox(minX, minY, maxX, maxY);
}

// Changes placed by box

bool CCNode::drawsNothingOfItsOwn() const
{
    // Compares the exact type: a subclass may draw in its own draw(), so it does not pass for an
    // empty node here.
    return typeid(*this) == typeid(CCNode);
}

// Answers in the node's own space, in pixels. True with an empty box means that nothing is drawn;
// false means that the extent is not known, and the node then cannot be placed by box.
bool CCNode::ownDrawingBox(CGRect& box)
{
    // A plain node draws nothing of its own; a subclass answers for itself.
    box = CGRectZero;
    return typeid(*this) == typeid(CCNode);
}

uint64_t CCNode::boxedChangeCount()
{
    return s_boxedChanges.load(std::memory_order_relaxed);
}

bool CCNode::drawsPlainlyForBox(CGRect& own)
{
    // Under an active grid or a dirty camera the picture is not where the node transforms alone
    // put it, and a comparing node takes its descendants' changes itself. No box is given for any
    // of these.
    if (comparesDescendantsDrawing() || (m_grid && m_grid->active()) || (m_camera && m_camera->dirty()))
        return false;
    return ownDrawingBox(own);
}

void CCNode::unwatchBox(CCNode& node)
{
    std::vector<BoxWatchedNode>& nodes = boxWatchedNodes();
    auto found
        = std::find_if(nodes.begin(), nodes.end(), [&](const BoxWatchedNode& entry) { return entry.node == &node; });
    // The last entry fills the gap, as the order of the list carries no meaning. The node's flags
    // are cleared below whether or not an entry was found.
    if (found != nodes.end()) {
        *found = nodes.back();
        nodes.pop_back();
    }
    node.m_isBoxWatched = node.m_isBoxPlaced = node.m_boxChanged = false;
}

namespace {

// Grows one upright box around the rectangles added to it. The coordinates mean nothing while
// `empty` is true.
struct CCBoxBounds {
    bool empty = true;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    void add(const CGRect& rect, const CGAffineTransform& t)
    {
        // A rectangle without area draws nothing, and it must not stretch the box to where it
        // lies. The zero box of a plain node is dropped here.
        if (rect.size.width <= 0 || rect.size.height <= 0)
            return;
        const CGRect box = CGRectApplyAffineTransform(rect, t);
        const float bx0 = box.origin.x, by0 = box.origin.y;
        const float bx1 = bx0 + box.size.width, by1 = by0 + box.size.height;
        // The first box is taken as it is; joined with the initial zeros, it would always reach to
        // the origin.
        if (empty) {
            x0 = bx0, y0 = by0, x1 = bx1, y1 = by1;
            empty = false;
            return;
        }
        x0 = std::min(x0, bx0), y0 = std::min(y0, by0);
        x1 = std::max(x1, bx1), y1 = std::max(y1, by1);
    }
};

// Adds the node's drawing and its visible descendants' (through `t`, the node's space to
// the scene's parent space) to `bounds`; false when one of them cannot be placed.
bool ccAddSubtreeBox(CCNode& node, const CGAffineTransform& t, CCBoxBounds& bounds, int32_t& budget)
{
    // The budget is shared by the whole walk through the reference. Starting at 256, the 256th
    // node still passes and the 257th fails, which makes the subtree count as not placeable. A
    // hidden node uses up one unit, its descendants none.
    if (--budget < 0)
        return false;
    // Hidden is a known answer and not a failure: the node adds no box, and the walk goes on.
    if (!node.visible())
        return true;
    CGRect own;
    if (!node.drawsPlainlyForBox(own))
        return false;
    bounds.add(own, t);
    if (CCArray* children = node.children()) {
        for (platform::Object* object : *children) {
            auto* child = static_cast<CCNode*>(object);
            if (!ccAddSubtreeBox(*child, CGAffineTransformConcat(child->nodeToParentTransform(), t), bounds, budget))
                return false;
        }
    }
    return true;
}

} // namespace

// Works out where each watched node's subtree is drawn now and compares that with the box in its
// entry; a node that changed or moved adds its old and new boxes to `damage`. `known` tells
// whether the entries describe the picture shown. The result is false when some change had no
// usable place before or now, so the boxes alone do not cover it.
bool CCNode::collectBoxedChanges(
    CCNode& scene, CCFrameDamage& damage, const CCFramebufferPlacement& placement, bool known)
{
    bool placedAll = true;
    std::vector<BoxWatchedNode>& nodes = boxWatchedNodes();
    for (size_t i = 0; i < nodes.size();) {
        BoxWatchedNode& entry = nodes[i];
        CCNode& node = *entry.node;
        const bool changed = node.m_boxChanged;
        // Cleared before the measuring, so the next change noted counts for the next collection.
        node.m_boxChanged = false;
        // Where it draws now: under the scene, every node above it drawing it plainly.
        CCBoxBounds bounds;
        bool placed = placement.valid;
        bool shown = true;
        CCNode* top = &node;
        // Each ancestor has to draw plainly, and the topmost has to be `scene`, for the node to be
        // placed. A hidden ancestor only turns `shown` off, which leaves the node placed with an
        // empty box.
        for (CCNode* up = node.m_parent; placed && up; up = up->m_parent) {
            CGRect ignored;
            placed = up->drawsPlainlyForBox(ignored);
            shown = shown && up->m_visible;
            top = up;
        }
        placed = placed && top == &scene;
        if (placed && shown) {
            int32_t budget = kBoxMostNodes;
            placed = ccAddSubtreeBox(node, node.nodeToWorldTransform(), bounds, budget);
        }
        // The mapped box goes into a local collector first, because it must be compared with the
        // entry before anything reaches `damage`.
        CCFrameDamage box;
        if (placed && !bounds.empty)
            placement.addBox(box, bounds.x0, bounds.y0, bounds.x1, bounds.y1);
        const bool wasPlaced = entry.placed && known;
        float nx0 = 0, ny0 = 0, nx1 = 0, ny1 = 0;
        const bool nowEmpty = !placed || !box.bounds(nx0, ny0, nx1, ny1);
        // Catches what the node did not note itself: when an ancestor moves, the boxes differ
        // although m_boxChanged is false.
        const bool moved
            = nowEmpty != entry.empty || nx0 != entry.x0 || ny0 != entry.y0 || nx1 != entry.x1 || ny1 != entry.y1;
        if (changed || moved) {
            // Drawn again where it was and where it is.
            if (!wasPlaced || !placed) {
                // With the earlier or the present place missing, the pixels to draw again are not
                // known.
                placedAll = false;
            } else {
                if (!entry.empty)
                    damage.addBox(entry.x0, entry.y0, entry.x1, entry.y1);
                if (!nowEmpty)
                    damage.addBox(nx0, ny0, nx1, ny1);
            }
        }
        // Stored with or without a change, since the next collection compares against it.
        entry.placed = placed;
        entry.empty = nowEmpty;
        entry.x0 = nx0, entry.y0 = ny0, entry.x1 = nx1, entry.y1 = ny1;
        // Decides how noteDrawingChanged() treats the next change: by box when placed, otherwise
        // as the whole scene's.
        node.m_isBoxPlaced = placed;
        // Only the node's own changes reset the count; being carried along by an ancestor does
        // not.
        entry.restingFrames = changed ? 0 : entry.restingFrames + 1;
        if (entry.restingFrames > kBoxRestingFrames) {
            // At rest: its next change is counted as the scene's again.
            node.m_isBoxWatched = node.m_isBoxPlaced = false;
            // The last entry takes this slot and the index stays, so the entry moved here is
            // handled next and not skipped.
            entry = nodes.back();
            nodes.pop_back();
            continue;
        }
        ++i;
    }
    return placedAll;
}
