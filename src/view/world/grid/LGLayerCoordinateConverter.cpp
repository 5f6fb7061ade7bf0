#include "view/world/grid/LGLayerCoordinateConverter.h"

#include "platform/ui/View.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/director/EAGLViewHost.h"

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

namespace {

// The view host that shows the director's GL view in a window, if any.
EAGLViewHost* lgConverterViewHost(CCDirector* director)
{
    auto* ios = dynamic_cast<CCDirectorIOS*>(director);
    return ios ? ios->viewHost() : nullptr;
}

} // namespace

// In a view host the window shows the GL view through its scene view, turned by the
// director's orientation: window points pass through the scene view's points into the
// GL view's, as the engine's own touches do. Without one, the GL view sits in its
// window at its frame's origin, untransformed.
CGPoint LGLayerCoordinateConverter::worldPointForWindowPoint(CGPoint point)
{
    CCDirector* director = CCDirector::currentDirector();
    Ref<CCNode> layer = m_contentLayer.lock();
    EAGLView* view = director ? director->openGLView() : nullptr;
    if (!view || !layer)
        return CGPointZero;
    CGPoint inView;
    if (EAGLViewHost* host = lgConverterViewHost(director)) {
        platform::GLSceneView& sceneView = host->sceneView();
        inView = host->scene().engineLocation(
            sceneView, sceneView.convertPoint_fromView(platform::Point { point.x, point.y }, nullptr));
    } else {
        inView = ccpSub(point, view->frame().origin);
    }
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
    if (EAGLViewHost* host = lgConverterViewHost(director)) {
        platform::GLSceneView& sceneView = host->sceneView();
        const platform::Point window
            = sceneView.convertPoint_toView(host->scene().sceneLocation(sceneView, inView), nullptr);
        return CGPointMake(window.x, window.y);
    }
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
