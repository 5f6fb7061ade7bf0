/*
 * Converts points between the content layer's space, here called world, and window, view or node
 * coordinates. Window conversions pass through the current director and its GL view; node
 * conversions need only the layer. When something required is absent, the result is zero, which
 * looks the same as a real zero point.
 */
#include "world/grid/LGLayerCoordinateConverter.h"

#include "engine/director/CCDirector.h"
#include "engine/director/EAGLView.h"
#include "platform/ui/View.h"

Ref<LGLayerCoordinateConverter> LGLayerCoordinateConverter::converterWithContentLayer(CCNode* layer)
{
    Ref<LGLayerCoordinateConverter> converter = makeRef<LGLayerCoordinateConverter>();
    converter->initWithContentLayer(layer);
    return converter;
}

void LGLayerCoordinateConverter::initWithContentLayer(CCNode* layer)
{
    m_contentLayer = layer;
}

// The GL view sits in its window at its frame's origin, untransformed.
CGPoint LGLayerCoordinateConverter::worldPointForWindowPoint(CGPoint point)
{
    CCDirector* director = CCDirector::currentDirector();
    // The layer is held weakly, so it may be gone by now; the lock keeps it alive for the rest of
    // the call.
    Ref<CCNode> layer = m_contentLayer.lock();
    EAGLView* view = director ? director->openGLView() : nullptr;
    if (!view || !layer)
        return CGPointZero;
    // The steps are window to GL view, UI to GL coordinates, then GL to layer;
    // windowPointForWorldPoint undoes them in reverse order.
    const CGPoint inView = ccpSub(point, view->frame().origin);
    return layer->convertToNodeSpace(director->convertToGL(inView));
}

CGPoint LGLayerCoordinateConverter::windowPointForWorldPoint(CGPoint point)
{
    CCDirector* director = CCDirector::currentDirector();
    Ref<CCNode> layer = m_contentLayer.lock();
    EAGLView* view = director ? director->openGLView() : nullptr;
    if (!view || !layer)
        return CGPointZero;
    const CGPoint inView = director->convertToUI(layer->convertToWorldSpace(point));
    return ccpAdd(inView, view->frame().origin);
}

// A view's points go through its window's coordinates, where the GL view has its frame.
CGPoint LGLayerCoordinateConverter::worldPointForPoint_inView(CGPoint point, platform::View* view)
{
    if (!view)
        return CGPointZero;
    return worldPointForWindowPoint(view->convertPoint_toView(point, nullptr));
}

CGPoint LGLayerCoordinateConverter::pointInView_forWorldPoint(platform::View* view, CGPoint point)
{
    if (!view)
        return CGPointZero;
    // These checks repeat those of windowPointForWorldPoint because its zero result would still be
    // converted: for a view at (20, 50) in the window it would come out as (-20, -50).
    CCDirector* director = CCDirector::currentDirector();
    if (!director || !director->openGLView() || !m_contentLayer.lock())
        return CGPointZero;
    return view->convertPoint_fromView(windowPointForWorldPoint(point), nullptr);
}

CGPoint LGLayerCoordinateConverter::pointInNode_forWorldPoint(CCNode* node, CGPoint point)
{
    Ref<CCNode> layer = m_contentLayer.lock();
    if (!layer || !node)
        return CGPointZero;
    // World space is common to both nodes, so they needn't be related as parent and child.
    return node->convertToNodeSpace(layer->convertToWorldSpace(point));
}

CGPoint LGLayerCoordinateConverter::worldPointForPoint_inNode(CGPoint point, CCNode* node)
{
    Ref<CCNode> layer = m_contentLayer.lock();
    if (!layer || !node)
        return CGPointZero;
    return layer->convertToNodeSpace(node->convertToWorldSpace(point));
}

CGRect LGLayerCoordinateConverter::worldRectForRect_inNode(const CGRect& rect, CCNode* node)
{
    Ref<CCNode> layer = m_contentLayer.lock();
    if (!layer || !node)
        return CGRectZero;
    return layer->convertRectToNodeSpace(node->convertRectToWorldSpace(rect));
}
