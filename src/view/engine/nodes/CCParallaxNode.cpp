/*
 * Keeps a ratio and an offset for each child and turns them into child positions that cancel part
 * of the node's own movement. Adding a child appends a record to the array; visit() walks those
 * records when the summed position of the node and its ancestors has changed, then hands over to
 * the base class to draw. Records point at children without owning them, so a record must not
 * outlive its child's place in the node.
 */
#include "view/engine/nodes/CCParallaxNode.h"

#include "platform/foundation/Assert.h"
#include "view/engine/support/ccCArray.h"

namespace {

inline CGPointObject* recordAt(const ccArray* array, uint32_t index)
{
    return static_cast<CGPointObject*>(array->items[index]);
}

} // namespace

// Records

Ref<CGPointObject> CGPointObject::pointWithCGPoint_offset(CGPoint ratio, CGPoint offset)
{
    Ref<CGPointObject> record = makeRef<CGPointObject>();
    record->initWithCGPoint_offset(ratio, offset);
    return record;
}

void CGPointObject::initWithCGPoint_offset(CGPoint ratio, CGPoint offset)
{
    m_ratio = ratio;
    m_offset = offset;
}

// Creation

void CCParallaxNode::init()
{
    m_parallaxArray = ccArrayNew(5);
    // Off the usual positions, so the first visit places the children.
    m_lastPosition = ccp(-100, -100);
}

CCParallaxNode::~CCParallaxNode()
{
    ccArrayFree(m_parallaxArray);
}

void CCParallaxNode::setParallaxArray(ccArray* array)
{
    // Without this check, passing the current array would free it and then keep the dangling
    // pointer.
    if (array == m_parallaxArray)
        return;
    ccArrayFree(m_parallaxArray);
    m_parallaxArray = array;
}

// Children

void CCParallaxNode::addChild_z_tag(const Ref<CCNode>&, int32_t, int32_t)
{
    QV_ASSERT(false, "ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead");
}

void CCParallaxNode::addChild_z_parallaxRatio_positionOffset(
    const Ref<CCNode>& child, int32_t z, CGPoint ratio, CGPoint offset)
{
    QV_ASSERT(child, "Argument must be non-nil");
    Ref<CGPointObject> record = CGPointObject::pointWithCGPoint_offset(ratio, offset);
    record->setChild(child.get());
    ccArrayAppendObjectWithResize(m_parallaxArray, record.get());

    CGPoint pos = position();
    child->setPosition(ccp(pos.x * ratio.x + offset.x, pos.y * ratio.y + offset.y));
    // Qualified call, because this class's own override asserts.
    CCNode::addChild_z_tag(child, z, child->tag());
}

void CCParallaxNode::removeChild_cleanup(const Ref<CCNode>& child, bool cleanup)
{
    for (uint32_t i = 0; i < m_parallaxArray->count; ++i) {
        // Matches by address and drops the record before the base class may release the child, so
        // visit() can't reach a dead pointer.
        if (recordAt(m_parallaxArray, i)->child() == child.get()) {
            ccArrayRemoveObjectAtIndex(m_parallaxArray, i);
            break;
        }
    }
    CCNode::removeChild_cleanup(child, cleanup);
}

void CCParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    ccArrayRemoveAllObjects(m_parallaxArray);
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

// Drawing

CGPoint CCParallaxNode::m_absolutePosition() const
{
    CGPoint sum = position();
    for (const CCNode* node = parent(); node; node = node->parent())
        sum = ccpAdd(sum, node->position());
    return sum;
}

void CCParallaxNode::visit()
{
    CGPoint p = m_absolutePosition();
    // While the position holds, children stay put, so a ratio or offset changed in a record shows
    // at the next move.
    if (p.x != m_lastPosition.x || p.y != m_lastPosition.y) {
        for (uint32_t i = 0; i < m_parallaxArray->count; ++i) {
            CGPointObject* record = recordAt(m_parallaxArray, i);
            CGPoint ratio = record->ratio();
            CGPoint offset = record->offset();
            // Subtracting p cancels the movement inherited from the parents: with p.x 100, ratio
            // 0.5 and offset 10 the child gets -40, which lands at 60 on screen, or 100 * 0.5 +
            // 10.
            record->child()->setPosition(ccp(p.x * ratio.x - p.x + offset.x, p.y * ratio.y - p.y + offset.y));
        }
        m_lastPosition = p;
    }
    CCNode::visit();
}
