/*
 * Carries changes of a container down to its subtree once per update pass. An overridden setter
 * runs the engine's version and then markDirtyInPool, which does the walk only if m_recursiveDirty
 * is still clear. updateWithTransform_block later refreshes the transforms and clears both flags,
 * or returns early for a hidden or culled node. Children join and leave through the pool as well
 * as the engine's child list, and colours are handed to the children.
 */
#include "view/world/nodes/LGNode.h"

#include "platform/foundation/Assert.h"
#include "view/engine/nodes/CCRGBAProtocol.h"
#include "view/engine/support/CCArray.h"
#include "view/world/nodes/LGBatchPool.h"

#include <typeinfo>

// `dirty` applies to this node's own flags; the base call passes true whichever value came in.
void LGNode::setDirtyRecursively(bool dirty)
{
    m_dirty = m_recursiveDirty = dirty;
    if (m_hasChildren)
        CCNode::setDirtyRecursively(true);
}

void LGNode::markDirtyInPool()
{
    // With m_recursiveDirty set the subtree is already marked: setPosition followed by setRotation
    // walks the children once. setNeedsUpdate sets m_dirty alone, so it does not block this walk.
    if (!m_batchNode || m_recursiveDirty)
        return;
    m_recursiveDirty = m_dirty = true;
    if (m_hasChildren)
        CCNode::setDirtyRecursively(true);
}

void LGNode::setNeedsUpdate()
{
    CCNode::setNeedsUpdate();
    m_dirty = true;
}

CGAffineTransform LGNode::nodeToParentTransform()
{
    return localTransform();
}

void LGNode::updateWithTransform_block(const CGAffineTransform& parentTransform, const Block& block)
{
    if (m_dirty)
        markTransformsDirty();
    CCNode* up = parent();
    // The pool's own visible() is left out of the parent test.
    m_shouldBeHidden
        = !visible() || LGNodeIsCulled(*this) || (up && up != static_cast<CCNode*>(m_batchNode) && !up->visible());
    if (m_shouldBeHidden)
        return; // stays dirty until a pass reaches it
    CCNode::updateWithTransform_block(parentTransform, block);
    m_recursiveDirty = m_dirty = false;
}

void LGNode::setPosition(CGPoint position)
{
    CCNode::setPosition(position);
    markDirtyInPool();
}

void LGNode::setRotation(float degrees)
{
    CCNode::setRotation(degrees);
    markDirtyInPool();
}

void LGNode::setSkewX(float degrees)
{
    CCNode::setSkewX(degrees);
    markDirtyInPool();
}

void LGNode::setSkewY(float degrees)
{
    CCNode::setSkewY(degrees);
    markDirtyInPool();
}

void LGNode::setScaleX(float scale)
{
    CCNode::setScaleX(scale);
    markDirtyInPool();
}

void LGNode::setScaleY(float scale)
{
    CCNode::setScaleY(scale);
    markDirtyInPool();
}

void LGNode::setScale(float scale)
{
    CCNode::setScale(scale);
    markDirtyInPool();
}

void LGNode::setVertexZ(float z)
{
    CCNode::setVertexZ(z);
    markDirtyInPool();
}

void LGNode::setAnchorPoint(CGPoint point)
{
    CCNode::setAnchorPoint(point);
    markDirtyInPool();
}

// Marks the subtree because polygon sprites below test their parent's visible() when they write
// vertices.
void LGNode::setVisible(bool visible)
{
    CCNode::setVisible(visible);
    markDirtyInPool();
}

void LGNode::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    QV_ASSERT(child, "Argument must be non-nil");
    CCNode::addChild_z_tag(child, z, tag);
    // The child is given the container's culling bits, which LGNodeIsCulled reads.
    ccNodeApplyFlag(child.get(), flags() & kLGCullingMask, true);
    if (m_batchNode) {
        m_batchNode->setTextureAtlasForNode(*child);
        setNeedsUpdate();
        child->setNeedsUpdate();
    }
    m_hasChildren = true;
}

void LGNode::removeChild_cleanup(const Ref<CCNode>& child, bool cleanup)
{
    Ref<CCNode> held = child; // the pool's bookkeeping may drop the last other reference
    if (m_batchNode && child)
        m_batchNode->removeChild_cleanup(child, cleanup);
    CCNode::removeChild_cleanup(child, cleanup);
    // Counted again instead of cleared, since siblings may remain.
    m_hasChildren = children() && children()->count() > 0;
}

void LGNode::setColor(ccColor3B color)
{
    if (!children())
        return;
    // LGNode is tried first because its own setColor reaches the grandchildren. Children that
    // match neither type are passed over, and one added later does not get the colour.
    for (platform::Object* object : *children()) {
        if (auto* node = dynamic_cast<LGNode*>(object))
            node->setColor(color);
        else if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(object))
            rgba->setColor(color);
    }
}

void LGNode::setOpacity(uint8_t opacity)
{
    if (!children())
        return;
    for (platform::Object* object : *children()) {
        if (auto* node = dynamic_cast<LGNode*>(object))
            node->setOpacity(opacity);
        else if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(object))
            rgba->setOpacity(opacity);
    }
}

void LGNode::setColorTransform(const LGColorTransform& transform)
{
    if (!children())
        return;
    for (platform::Object* object : *children()) {
        if (auto* target = dynamic_cast<LGColorTransformTarget*>(object))
            target->setColorTransform(transform);
    }
}

// The exact type test makes a subclass answer false, with a zero box, until it overrides this.
bool LGNode::ownDrawingBox(CGRect& box)
{
    box = CGRectZero;
    return typeid(*this) == typeid(LGNode);
}

bool LGNode::drawsNothingOfItsOwn() const
{
    return typeid(*this) == typeid(LGNode);
}
