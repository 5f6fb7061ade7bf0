/*
 * Joins a world's render layer to the scroll layer that moves it, and adds optional background and
 * HUD layers around them. Most calls are passed on to one of those two layers, which are made in
 * initWithWorld_frame and used without a check by many methods, so that must run first. Both
 * prepareFrame and visit compare the scroll position with the last one reported and tell the world
 * its visible area when it differs. The scene also runs a timed chain of random scrolls and works
 * out whether the parallax backdrop covers all that lies behind it.
 */
#include "view/world/scene/LGScene.h"

#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/effects/CCGridBase.h"
#include "view/engine/support/CCArray.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/render/GLStateCache.h"
#include "view/world/view/LGAtmosphereLayer.h"
#include "view/world/view/LGParallaxNode.h"

#include "platform/foundation/Random.h"
#include <cstdlib>
#include <typeinfo>

Ref<LGScene> LGScene::sceneWithWorld_frame(LGWorld& world, const CGRect& frame)
{
    Ref<LGScene> scene = makeRef<LGScene>();
    scene->initWithWorld_frame(world, frame);
    return scene;
}

void LGScene::initWithWorld(LGWorld& world)
{
    CCDirector* director = CCDirector::currentDirector();
    EAGLView* view = director ? director->openGLView() : nullptr;
    initWithWorld_frame(world, view ? view->bounds() : CGRectZero);
}

void LGScene::initWithWorld_frame(LGWorld& world, const CGRect& frame)
{
    m_viewFrame = frame;
    m_world = &world;
    setAnchorPoint(CGPointZero);
    m_renderLayer = makeRef<LGRenderWorldLayer>();
    m_renderLayer->initWithWorld_frame(world, frame);
    m_renderLayer->setDataSource(&world);
    m_renderLayer->setAnchorPoint(CGPointZero);
    m_scrollLayer = makeRef<LGScrollLayer>();
    m_scrollLayer->initWithViewSize(frame.size);
    m_scrollLayer->setAnchorPoint(CGPointZero);
    // The scroll layer takes its content size from the render layer, which must therefore be set
    // up first.
    m_scrollLayer->setContentViewSize(m_renderLayer->contentSize());
    m_scrollLayer->addChild(m_renderLayer);
    addChild_z(m_scrollLayer, 1);
    // Forwarded to the render layer, which passes it to its batch pools, so it has to wait until
    // that layer exists.
    setCullingEnabled(true);
}

LGScene::~LGScene()
{
    if (m_randomScrollTimer)
        m_randomScrollTimer->invalidate();
    if (m_hudLayer)
        removeChild_cleanup(m_hudLayer, true);
}

void LGScene::setWorld(LGWorld* world)
{
    m_world = world;
    m_renderLayer->setWorld(world);
    // The render layer's setWorld leaves its data source alone, so both are changed here;
    // otherwise a null world would leave the old one as data source.
    m_renderLayer->setDataSource(world);
}

void LGScene::setViewFrame(const CGRect& frame)
{
    m_viewFrame = frame;
    m_scrollLayer->setViewSize(frame.size);
    m_renderLayer->setViewFrame(frame);
    if (m_atmosphere)
        m_atmosphere->setViewFrame(frame);
}

void LGScene::setHudLayer(const Ref<CCLayer>& layer)
{
    // Setting the same layer again must not go on, since removal with cleanup would stop its
    // running actions.
    if (layer == m_hudLayer)
        return;
    if (m_hudLayer)
        removeChild_cleanup(m_hudLayer, true);
    m_hudLayer = layer;
    if (layer)
        addChild_z(layer, 1000);
}

void LGScene::setSceneBackgroundLayer(const Ref<CCLayer>& layer)
{
    if (layer == m_sceneBackgroundLayer)
        return;
    if (m_sceneBackgroundLayer)
        removeChild_cleanup(m_sceneBackgroundLayer, true);
    m_sceneBackgroundLayer = layer;
    if (layer)
        addChild_z(layer, 0);
}

void LGScene::removeObject(LGObject& object)
{
    Ref<LGObject> holder(&object);
    // The nodes are taken from whatever parent they have, without going through the render layer's
    // container.
    if (LGSprite* node = object.node())
        node->removeFromParentAndCleanup(true);
    if (LGNode* accessory = object.accessoryNode())
        accessory->removeFromParentAndCleanup(true);
}

CGPoint LGScene::gridPointAtContentCentre() const
{
    if (!m_world)
        return CGPointZero;
    // The centre goes from the scene's own space to world points, then to a grid cell. The cast is
    // there because the conversion takes a node that is not const.
    const CGPoint center = m_world->worldPointForPoint_inNode(
        CGPointMake(contentSize().width / 2, contentSize().height / 2), const_cast<LGScene*>(this));
    return m_world->gridPointFromWorldPoint(center);
}

void LGScene::resizeWithDimensions(CGSize dimensions)
{
    // The centre cell is worked out before the layers change size. A caller whose world has
    // already changed its grid should pass a cell taken earlier to the other method.
    resizeWithDimensions_centerCell(dimensions, gridPointAtContentCentre());
}

void LGScene::resizeWithDimensions_centerCell(CGSize dimensions, CGPoint centerCell)
{
    m_renderLayer->resizeWithDimensions(dimensions);
    // The position is not reset here, because the centring below sets it from the cell. Without a
    // world, no centring follows.
    m_scrollLayer->setContentViewSize_resetPosition(m_renderLayer->contentSize(), false);
    if (m_world)
        m_scrollLayer->centerContentAtPoint(m_world->worldPointFromGridPoint(centerCell));
}

// Scrolling

void LGScene::scrollToCenterAtWorldPoint_animated(CGPoint point, bool animated)
{
    m_scrollLayer->centerContentAtPoint_animated(point, animated);
}

void LGScene::scrollToCenterAtGridPoint_animated(CGPoint cell, bool animated)
{
    if (m_world)
        scrollToCenterAtWorldPoint_animated(m_world->worldPointFromGridPoint(cell), animated);
}

void LGScene::setScrollToRandomPoints(bool on)
{
    // Set before the first scroll, since scrollToRandomPoint plans a next one only while this flag
    // is on.
    m_isScrollingToRandomPoints = on;
    if (on)
        scrollToRandomPoint();
    else if (m_randomScrollTimer) {
        m_randomScrollTimer->invalidate();
        m_randomScrollTimer = nullptr;
    }
}

void LGScene::scrollToRandomPoint()
{
    if (!m_world)
        return;
    // The low 15 bits divided by 32767 give a value from 0 to 1, both included. A draw of 16384 is
    // about 0.5, which in bounds 2000 points wide lands near x 1000.
    const auto draw = [] { return float(platform::Random::nextInt31() & 32767) / 32767.0f; };
    const CGRect bounds = m_world->bounds();
    const float x = bounds.size.width * draw();
    const float y = bounds.size.height * draw();
    m_scrollLayer->centerContentAtPoint_animated(CGPointMake(x, y), true);
    // Called on its own, with the mode off, the method makes a single scroll.
    if (!m_isScrollingToRandomPoints)
        return;
    // A direct call may come while a timer is pending; ending that one keeps a single chain
    // running.
    if (m_randomScrollTimer)
        m_randomScrollTimer->invalidate();
    // A weak reference lets the scene go while a scroll is still pending.
    Weak<LGScene> weakSelf(Ref<LGScene>(this));
    // The wait lies between 0.3 and 1 second: a draw of 0.5 gives 0.65.
    m_randomScrollTimer = platform::RunLoop::main().performAfterDelay(0.3 + 0.7 * double(draw()), [weakSelf] {
        if (Ref<LGScene> scene = weakSelf.lock(); scene && scene->m_isScrollingToRandomPoints)
            scene->scrollToRandomPoint();
    });
}

void LGScene::activateParallaxModeWithParallaxScaling(bool scaling)
{
    m_scrollLayer->activateParallaxMode_useParallaxScaling(m_renderLayer, scaling);
}

void LGScene::addParallaxSprite_z_parallaxRatio_positionOffset(
    const Ref<CCNode>& sprite, int32_t z, CGPoint ratio, CGPoint offset)
{
    m_scrollLayer->addParallaxSprite_z_parallaxRatio_positionOffset(sprite, z, ratio, offset);
}

CGPoint LGScene::worldPointForWindowPoint(CGPoint point) const
{
    return m_renderLayer ? m_renderLayer->worldPointForWindowPoint(point) : CGPointZero;
}

CGPoint LGScene::windowPointForWorldPoint(CGPoint point) const
{
    return m_renderLayer ? m_renderLayer->windowPointForWorldPoint(point) : CGPointZero;
}

void LGScene::updateVisibleArea()
{
    if (!m_world)
        return;
    // The render layer's point that lies at the window's origin stands for the scroll and zoom
    // state. While it stays exactly the same, the world is not told again.
    const CGPoint origin = m_renderLayer->convertToNodeSpace(CGPointZero);
    if (origin == m_sceneOrigin)
        return;
    m_sceneOrigin = origin;
    m_world->updateVisibleRectWithRect_inNode(m_viewFrame, this);
}

void LGScene::prepareFrame()
{
    // The visit later in the frame asks again, but returns early if the origin has not moved
    // since.
    updateVisibleArea();
}

namespace {

// Hidden, or a plain node (no drawing of its own) over such nodes only.
bool lgDrawsNothing(CCNode& node)
{
    if (!node.visible())
        return true;
    // The exact type is compared because a derived class may draw something itself. An active grid
    // also counts as drawing.
    if (typeid(node) != typeid(CCNode) || (node.grid() && node.grid()->active()))
        return false;
    if (CCArray* children = node.children()) {
        for (uint32_t i = 0; i < children->count(); ++i)
            if (!lgDrawsNothing(*static_cast<CCNode*>(children->objectAtIndex(i))))
                return false;
    }
    return true;
}

} // namespace

bool LGScene::fillsWindowOpaquely()
{
    LGParallaxNode* backdrop = m_scrollLayer ? m_scrollLayer->parallaxNode() : nullptr;
    if (!backdrop)
        return false;
    // Climbs from the backdrop to the scene, and any doubt on the way answers no. The scene itself
    // is checked for visibility, grid and camera, but not for siblings or vertex z.
    for (CCNode* node = backdrop; node; node = node->parent()) {
        if (!node->visible() || (node->grid() && node->grid()->active()) || node->hasMovedCamera())
            return false;
        if (node == this)
            break;
        CCNode* parent = node->parent();
        if (!parent || node->vertexZ() != 0)
            return false;
        // Nothing beside it is drawn before it (with the depth test, it could keep the
        // backdrop from some pixels).
        parent->sortAllChildren();
        CCArray* siblings = parent->children();
        for (uint32_t i = 0; siblings && i < siblings->count(); ++i) {
            auto* sibling = static_cast<CCNode*>(siblings->objectAtIndex(i));
            if (sibling == node)
                break;
            if (!lgDrawsNothing(*sibling))
                return false;
        }
    }
    return backdrop->backdropFillsWindowOpaquely();
}

void LGScene::visit()
{
    if (!visible())
        return;
    GL.beginTracking();
    GL._glEnable(GL_BLEND);
    GL._glEnable(GL_DEPTH_TEST);
    // A limit of -1 puts only children with negative z before the scene's own drawing. The visible
    // area is updated before any child is visited, so the objects are culled against this frame's
    // scroll position.
    lgVisitInDepthLayers(*this, -1, false, [this] { updateVisibleArea(); });
    GL.endTracking();
}
