/*
 * Ties a world to the layer that draws it and keeps the world told of what is in view.
 * Initialisation makes the render layer, through which the later setters and the culling switch
 * pass. A visit to a visible scene converts the window's origin into the render layer's space; if
 * it differs from the stored one, the world updates its visible rectangle before the children
 * draw.
 */
#include "world/scene/LGScene.h"

#include "engine/CCDirector.h"
#include "engine/EAGLView.h"
#include "world/world/LGWorld.h"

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
    m_renderLayer->setAnchorPoint(CGPointZero);
    addChild_z(m_renderLayer, 1);
    setCullingEnabled(true);
}

void LGScene::setWorld(LGWorld* world)
{
    // The render layer, its data source and the highlight layer each hold a plain pointer to the
    // world, so they change together, null included.
    m_world = world;
    m_renderLayer->setWorld(world);
    m_renderLayer->setDataSource(world);
    m_renderLayer->highlightLayer()->initWithWorld(world);
}

void LGScene::setViewFrame(const CGRect& frame)
{
    m_viewFrame = frame;
    m_renderLayer->setViewFrame(frame);
}

void LGScene::removeObject(LGObject& object)
{
    // Keeps the object alive until both nodes are detached, even if one of them held the last
    // other reference.
    Ref<LGObject> holder(&object);
    if (LGSprite* node = object.node())
        node->removeFromParentAndCleanup(true);
    if (LGNode* accessory = object.accessoryNode())
        accessory->removeFromParentAndCleanup(true);
}

CGPoint LGScene::worldPointForWindowPoint(CGPoint point) const
{
    return m_world ? m_world->worldPointForWindowPoint(point) : CGPointZero;
}

CGPoint LGScene::windowPointForWorldPoint(CGPoint point) const
{
    return m_world ? m_world->windowPointForWorldPoint(point) : CGPointZero;
}

void LGScene::updateVisibleArea()
{
    if (!m_world)
        return;
    const CGPoint origin = m_renderLayer->convertToNodeSpace(CGPointZero);
    if (origin == m_sceneOrigin)
        return;
    m_sceneOrigin = origin;
    m_world->updateVisibleRectWithRect_inNode(m_viewFrame, this);
}

void LGScene::visit()
{
    if (!visible())
        return;
    updateVisibleArea();
    CCScene::visit();
}
