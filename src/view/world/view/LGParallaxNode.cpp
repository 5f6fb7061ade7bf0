/*
 * Places backdrop children inside a moving, scaling container so that each appears to slide and
 * zoom at its own ratio. For each child added with a ratio, m_parallaxArray holds a record that
 * the move and zoom callbacks walk to set its position or scale. Before drawing, visit() has the
 * backdrop layers planned front to back against a shared cover, unless the plan they hold still
 * fits the frame. The plan keys tie a stored plan or answer to one frame, drawing state and
 * window.
 */
#include "view/world/view/LGParallaxNode.h"

#include "platform/foundation/Assert.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccCArray.h"

#include <cmath>

namespace {

LGParallaxPoint& lgParallaxPointAt(const ccArray* array, uint32_t index)
{
    return *static_cast<LGParallaxPoint*>(array->items[index]);
}

} // namespace

Ref<LGParallaxPoint> LGParallaxPoint::pointWithCGPoint_offset_startScale(CGPoint ratio, CGPoint offset, float scale)
{
    Ref<LGParallaxPoint> point = makeRef<LGParallaxPoint>();
    point->initWithCGPoint_offset_startScale(ratio, offset, scale);
    return point;
}

void LGParallaxPoint::initWithCGPoint_offset_startScale(CGPoint ratio, CGPoint offset, float scale)
{
    m_ratio = ratio;
    m_offset = offset;
    m_originalScale = scale;
}

LGParallaxNode::LGParallaxNode()
    : m_parallaxArray(ccArrayNew(5))
{
}

LGParallaxNode::~LGParallaxNode()
{
    ccArrayFree(m_parallaxArray);
}

void LGParallaxNode::initWithReferenceNode_allowParallaxScaling(CCNode& reference, bool scaling)
{
    m_referenceNode = &reference;
    m_useParallaxScaling = scaling;
    m_centerPos = reference.position();
    m_lastPosition = reference.position();
    m_lastScale = reference.scaleX();
}

float LGParallaxNode::referenceScale() const
{
    return m_referenceNode ? m_referenceNode->scaleX() : 1.0f;
}

CGPoint LGParallaxNode::displacementFor(CGPoint position) const
{
    // Dividing by the scale gives content units, the ones child positions are in. With centre 300
    // and scale 1, a container at 200 gives -100.
    float s = referenceScale();
    return ccp(position.x / s - m_centerPos.x, position.y / s - m_centerPos.y);
}

void LGParallaxNode::place(LGParallaxPoint& point, CGPoint d) const
{
    CGPoint ratio = point.ratio();
    CGPoint offset = point.offset();
    // The container already carries the child at ratio 1, so just the difference from 1 is added
    // here. For a displacement of -100 and ratio 0.5 the child is shifted by +50, and on screen it
    // moves by -50.
    point.child()->setPosition(ccp(offset.x + (ratio.x - 1) * d.x, offset.y + (ratio.y - 1) * d.y));
}

void LGParallaxNode::applyParallaxScale(LGParallaxPoint& point, float s) const
{
    // On screen the child then shows originalScale x s^ratio: ratio 0 keeps its size.
    point.child()->setScale(point.originalScale() / std::pow(s, 1 - point.ratio().x));
}

void LGParallaxNode::addParallaxSprite_z_parallaxRatio_positionOffset(
    const Ref<CCNode>& node, int32_t z, CGPoint ratio, CGPoint offset)
{
    QV_ASSERT(node, "Argument must be non-nil");
    Ref<LGParallaxPoint> point = LGParallaxPoint::pointWithCGPoint_offset_startScale(ratio, offset, node->scaleX());
    point->setChild(node.get());
    ccArrayAppendObjectWithResize(m_parallaxArray, point.get());

    // Placed against the present scroll and zoom, so a child added midway lines up at once instead
    // of at the next movement.
    CGPoint reference = m_referenceNode ? m_referenceNode->position() : m_centerPos;
    place(*point, displacementFor(reference));
    if (m_useParallaxScaling)
        applyParallaxScale(*point, referenceScale());
    CCNode::addChild_z_tag(node, z, node->tag());
}

void LGParallaxNode::scrollLayerDidMoveTo(CGPoint position)
{
    if (position == m_lastPosition)
        return;
    CGPoint d = displacementFor(position);
    for (uint32_t i = 0; i < m_parallaxArray->count; ++i)
        place(lgParallaxPointAt(m_parallaxArray, i), d);
    m_lastPosition = position;
}

void LGParallaxNode::scrollLayerDidZoomTo(CGPoint position)
{
    float s = referenceScale();
    if (s == m_lastScale)
        return;
    // Moves the centre with the zoom so that the children's displacement stays as it was.
    m_centerPos.x += position.x / s - m_lastPosition.x / m_lastScale;
    // With last position 300 at scale 1 and centre 300, a zoom to 2 at position 100 moves the
    // centre to 50: the displacement is 0 before and after.
    m_centerPos.y += position.y / s - m_lastPosition.y / m_lastScale;
    m_lastScale = s;
    // A following scrollLayerDidMoveTo with this same position then returns early; a position that
    // was clamped still gets placed.
    m_lastPosition = position;
    if (m_useParallaxScaling) {
        for (uint32_t i = 0; i < m_parallaxArray->count; ++i)
            applyParallaxScale(lgParallaxPointAt(m_parallaxArray, i), s);
    }
}

LGParallaxNode::PlanKey LGParallaxNode::planKey(bool withWorld) const
{
    // Needs a current director: the pointer is used unchecked, so callers test for one first.
    CCDirector* director = CCDirector::currentDirector();
    const CGSize window = director->winSizeInPixels();
    return { director->totalFrames(), CCNode::anyDrawingChangeCount(), window.width, window.height,
        director->projection(), withWorld };
}

bool LGParallaxNode::planBackdrop(bool withWorld)
{
    // Dropped first, so that an early return leaves no key claiming a valid plan.
    m_drawnPlan.reset();
    CCDirector* director = CCDirector::currentDirector();
    CCArray* children = this->children();
    if (!director || !children)
        return false;
    sortAllChildren();
    // Drawn in the children's order: the nearest layer is the last.
    bool layers = false;
    for (uint32_t i = 0; i < children->count() && !layers; ++i)
        layers = dynamic_cast<LGBackdropSprite*>(children->objectAtIndex(i)) != nullptr;
    if (!layers)
        return false;
    // Read before the layers plan: if planning itself raised the change count, the stored key
    // would no longer match and the next visit would plan again.
    const PlanKey key = planKey(withWorld);
    const CGSize window = director->winSizeInPixels();
    LGBackdropCover cover(window.width, window.height);
    // Walked from the nearest child back, because a layer can leave out only what is already in
    // the cover from those in front.
    for (uint32_t i = children->count(); i-- > 0;) {
        auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (auto* layer = dynamic_cast<LGBackdropSprite*>(child))
            layer->planAgainst(cover);
        else if (withWorld)
            m_groundCover.coverWithWorld(*child, cover);
    }
    m_drawnPlan = key;
    return cover.coversAll();
}

void LGParallaxNode::visit()
{
    if (visible()) {
        CCArray* children = this->children();
        // Another part of the frame planned already: the layers draw that plan again.
        bool kept = children && CCDirector::currentDirector() && m_drawnPlan == planKey(m_leavesOutUnderGround);
        for (uint32_t i = 0; kept && i < children->count(); ++i) {
            if (auto* layer = dynamic_cast<LGBackdropSprite*>(children->objectAtIndex(i)))
                kept = layer->keepPlan();
        }
        // Also taken when a single layer could not keep its plan, since the layers' plans depend
        // on one another.
        if (!kept)
            planBackdrop(m_leavesOutUnderGround);
    }
    CCNode::visit();
}

bool LGParallaxNode::backdropFillsWindowOpaquely()
{
    if (!visible())
        return false;
    // The layers alone: the world's pools prepare their batches only for the frame's drawing.
    if (CCDirector::currentDirector() && m_fillsPlan == planKey(false))
        return m_fills;
    m_fills = planBackdrop(false);
    // Copies an empty key when planning returned early, so that answer is worked out again next
    // time. A later visit() that plans with the world replaces m_drawnPlan but leaves this answer
    // usable.
    m_fillsPlan = m_drawnPlan;
    return m_fills;
}

void LGParallaxNode::removeChild_cleanup(const Ref<CCNode>& child, bool cleanup)
{
    // The record holds a bare pointer, so it has to go before the base call, which may release the
    // child; a later move would otherwise write to a dead node. A child without a record is simply
    // removed.
    for (uint32_t i = 0; i < m_parallaxArray->count; ++i) {
        if (lgParallaxPointAt(m_parallaxArray, i).child() == child.get()) {
            ccArrayRemoveObjectAtIndex(m_parallaxArray, i);
            break;
        }
    }
    CCNode::removeChild_cleanup(child, cleanup);
}

void LGParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    ccArrayRemoveAllObjects(m_parallaxArray);
    CCNode::removeAllChildrenWithCleanup(cleanup);
}
