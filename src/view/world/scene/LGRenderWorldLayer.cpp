/*
 * Builds the stack of layers that shows a world and keeps the objects' display nodes, accessory
 * nodes and highlights in it. Objects come in singly through addObject or all together through
 * reloadData, which asks the data source. Sort mode and culling are remembered here and also
 * pushed into the container's batch pools, so a replaced container can be given the same settings.
 * Drawing starts in visit, which sets the GL state and leaves the walk over the children to
 * lgVisitInDepthLayers. The world and the data source are plain pointers, so whoever ends the
 * world must clear both.
 */
#include "view/world/scene/LGRenderWorldLayer.h"

#include "platform/gl/GL.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/effects/CCGridBase.h"
#include "view/engine/support/CCArray.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/render/GLStateCache.h"
#include "view/world/scene/LGObjectNodeContainer.h"

Ref<LGRenderWorldLayer> LGRenderWorldLayer::layerWithWorld(LGWorld& world)
{
    auto layer = makeRef<LGRenderWorldLayer>();
    layer->initWithWorld(world);
    return layer;
}

void LGRenderWorldLayer::initWithWorld(LGWorld& world)
{
    CCDirector* director = CCDirector::currentDirector();
    EAGLView* view = director ? director->openGLView() : nullptr;
    initWithWorld_frame(world, view ? view->bounds() : CGRectZero);
}

void LGRenderWorldLayer::initWithWorld_frame(LGWorld& world, const CGRect& frame)
{
    m_viewFrame = frame;
    m_world = &world;
    m_dataSource = &world;
    setIsTouchEnabled(true);
    // Grid cells times points per tile: 20 by 10 cells of 64 by 32 points make a layer of 1280 by
    // 320 points.
    const CGSize size = CGSizeMake(
        world.dimensions().width * world.tileSize().width, world.dimensions().height * world.tileSize().height);
    setContentSize(size);

    m_accessoryLayer = CCLayer::node();
    m_accessoryLayer->setContentSize(size);
    m_accessoryLayer->setPosition(CGPointZero);
    m_accessoryLayer->setAnchorPoint(CGPointZero);
    // At z order 10 this layer is still drawn with the depth test on, so it needs a high vertex z
    // as well as a late place in the order.
    m_accessoryLayer->setVertexZ(kVertexZOverLayer);

    m_overLayer = CCLayer::node();
    m_overLayer->setContentSize(size);
    m_overLayer->setPosition(CGPointZero);
    m_overLayer->setAnchorPoint(CGPointZero);

    m_objectNodeContainer = makeRef<LGObjectNodeContainer>();
    m_objectNodeContainer->setContentSize(size);

    m_backgroundLayer = makeRef<LGBackgroundTileLayer>();
    m_backgroundLayer->init();
    m_backgroundLayer->setAnchorPoint(CGPointZero);
    m_backgroundLayer->setContentSize(size);

    m_highlightLayer = LGHighlightLayer::layerWithWorld(&world);
    m_highlightLayer->setContentSize(size);
    m_highlightLayer->setAnchorPoint(CGPointZero);
    m_highlightLayer->setPosition(CGPointZero);
    m_highlightLayer->setVertexZ(0);

    addChild_z(m_backgroundLayer, -10);
    addContainerNodes(*m_objectNodeContainer);
    setSortMode(0);
    addChild_z(m_accessoryLayer, 10);
    addChild_z(m_overLayer, 1000);
}

void LGRenderWorldLayer::setWorld(LGWorld* world)
{
    m_world = world;
    m_highlightLayer->setWorld(world);
    if (m_debugCollisionLayer)
        m_debugCollisionLayer->setWorld(world);
}

void LGRenderWorldLayer::addContainerNodes(LGNodeContainer& container)
{
    // The hook holds its own reference to the highlight layer, which has no parent to keep it or
    // to visit it.
    Ref<LGHighlightLayer> highlights = m_highlightLayer;
    container.enumerateContainersUsingBlock([&](CCNode& node) {
        addChild_z(Ref<CCNode>(&node), 0);
        if (auto* pool = dynamic_cast<LGBatchPool*>(&node)) {
            pool->setBatchWillDrawBlock([highlights](const LGDrawingInfo& info) {
                // With the limit at 250, a batch of drawing layer 249 goes by without highlights,
                // while one of layer 250 has them drawn first.
                if (info.layer >= kLGHighlightDrawingLayer)
                    highlights->visit();
            });
        }
    });
}

void LGRenderWorldLayer::removeContainerNodes(LGNodeContainer& container)
{
    container.enumerateContainersUsingBlock([&](CCNode& node) {
        // Clearing the hook also drops its reference to the highlight layer, so a pool that lives
        // on elsewhere no longer draws this world's outlines.
        if (auto* pool = dynamic_cast<LGBatchPool*>(&node))
            pool->setBatchWillDrawBlock({});
        if (node.parent() == this)
            removeChild_cleanup(Ref<CCNode>(&node), true);
    });
}

void LGRenderWorldLayer::setObjectNodeContainer(const Ref<LGNodeContainer>& container)
{
    if (container == m_objectNodeContainer)
        return;
    // The old container is emptied before the new one is filled, because reloadData skips an
    // object whose node still has a parent. The local reference keeps the old container valid
    // until its nodes have been taken off this layer.
    Ref<LGNodeContainer> old = m_objectNodeContainer;
    if (old) {
        old->removeNodesWithCleanup(true);
        if (container)
            container->setContentSize(old->contentSize());
        removeContainerNodes(*old);
    }
    m_objectNodeContainer = container;
    // Without a container the layer shows no display nodes; addObject and removeObject then still
    // handle accessory nodes.
    if (!container)
        return;
    addContainerNodes(*container);
    // The setters reach only the container present when they are called, so the remembered
    // settings are applied to the new pools here.
    container->enumerateContainersUsingBlock([&](CCNode& node) {
        if (auto* pool = dynamic_cast<LGBatchPool*>(&node)) {
            pool->setSortMode(m_sortMode);
            pool->setCullingEnabled(m_cullingEnabled);
        }
    });
    reloadData();
}

void LGRenderWorldLayer::setSortMode(int32_t mode)
{
    if (m_objectNodeContainer) {
        m_objectNodeContainer->enumerateContainersUsingBlock([&](CCNode& node) {
            if (auto* pool = dynamic_cast<LGBatchPool*>(&node))
                pool->setSortMode(mode);
        });
    }
    // Remembered for later containers and for visit, which turns on the alpha test only in mode 0.
    m_sortMode = mode;
}

void LGRenderWorldLayer::setCullingEnabled(bool enabled)
{
    m_cullingEnabled = enabled;
    if (m_objectNodeContainer) {
        m_objectNodeContainer->enumerateContainersUsingBlock([&](CCNode& node) {
            if (auto* pool = dynamic_cast<LGBatchPool*>(&node))
                pool->setCullingEnabled(enabled);
        });
    }
}

void LGRenderWorldLayer::reloadData()
{
    if (!m_objectNodeContainer)
        return;
    // Emptying comes before the check for a data source, so a reload without one leaves the
    // container empty. It also frees the nodes from their parent, without which the loop below
    // would pass over them.
    m_objectNodeContainer->removeNodesWithCleanup(true);
    if (!m_dataSource)
        return;
    for (uint32_t i = 0; i < m_dataSource->countOfObjectsInGrid(); ++i) {
        Ref<LGObject> object(m_dataSource->objectInGridAtIndex(i));
        // Objects without a display node are skipped, as are nodes that already hang somewhere
        // else. An object listed twice is therefore added only once.
        if (!object || !object->node() || object->node()->parent())
            continue;
        object->node()->setPosition(m_world ? m_world->worldPointFromGridPoint(object->gridLocation()) : CGPointZero);
        m_objectNodeContainer->addNode(*object->node());
        object->updateVertexZ(object->glDepth());
    }
}

void LGRenderWorldLayer::addObject(LGObject& object)
{
    // Holds the object while its nodes are being attached.
    Ref<LGObject> holder(&object);
    if (LGSprite* node = object.node()) {
        node->setPosition(object.worldPosition());
        object.updateVertexZ(object.glDepth());
        if (m_objectNodeContainer)
            m_objectNodeContainer->addNode(*node);
    }
    // An accessory node that already has a parent stays where it is.
    if (LGNode* accessory = object.accessoryNode(); accessory && !accessory->parent())
        m_accessoryLayer->addChild(Ref<CCNode>(accessory));
}

void LGRenderWorldLayer::removeObject(LGObject& object)
{
    // The highlight list may hold the last reference to the object, so this one keeps it valid to
    // the end of the method.
    Ref<LGObject> holder(&object);
    if (LGSprite* node = object.node(); node && m_objectNodeContainer)
        m_objectNodeContainer->removeNode(*node);
    if (LGNode* accessory = object.accessoryNode())
        accessory->removeFromParentAndCleanup(true);
    m_highlightLayer->removeObject(object);
}

int32_t LGRenderWorldLayer::zOrderForObject(LGObject& object)
{
    // The cast cuts off the fraction: a depth of 3.456 gives 345. Depths less than 0.01 apart can
    // end up with the same z order.
    return int32_t(object.depth() * 100);
}

CGPoint LGRenderWorldLayer::worldPointForWindowPoint(CGPoint point) const
{
    return m_world ? m_world->worldPointForWindowPoint(point) : CGPointZero;
}

CGPoint LGRenderWorldLayer::windowPointForWorldPoint(CGPoint point) const
{
    return m_world ? m_world->windowPointForWorldPoint(point) : CGPointZero;
}

void LGRenderWorldLayer::resizeWithDimensions(CGSize dimensions)
{
    if (!m_world)
        return;
    const CGSize size
        = CGSizeMake(dimensions.width * m_world->tileSize().width, dimensions.height * m_world->tileSize().height);
    setContentSize(size);
    if (m_objectNodeContainer)
        m_objectNodeContainer->setContentSize(size);
    // Each direct child gets the full size, including the over layer and a debug layer if there is
    // one. The highlight layer is not among the children and is sized separately below.
    if (CCArray* children = this->children()) {
        for (uint32_t i = 0; i < children->count(); ++i)
            static_cast<CCNode*>(children->objectAtIndex(i))->setContentSize(size);
    }
    m_highlightLayer->setContentSize(size);
    // The background layer is given the world itself, not the dimensions passed in here.
    m_backgroundLayer->resizeWithWorld(m_world);
}

// Debug drawing

void LGRenderWorldLayer::toggleCollisionLayer(bool on)
{
    // The debug layer exists only while switched on, so asking for the state it is already in
    // changes nothing. Switching it off drops the layer with its settings, and the next one starts
    // afresh.
    if (on && !m_debugCollisionLayer) {
        m_debugCollisionLayer = LGDebugOutlineLayer::layerWithWorld(m_world);
        m_debugCollisionLayer->setContentSize(contentSize());
        m_debugCollisionLayer->setAnchorPoint(CGPointZero);
        m_debugCollisionLayer->setPosition(CGPointZero);
        m_debugCollisionLayer->setVertexZ(1024);
        addChild_z(m_debugCollisionLayer, 10000);
    } else if (!on && m_debugCollisionLayer) {
        removeChild_cleanup(m_debugCollisionLayer, true);
        m_debugCollisionLayer = nullptr;
    }
}

void LGRenderWorldLayer::showCollisionBoxesForObjectsPassingTest(LGDebugOutlineLayer::ObjectTest test)
{
    toggleCollisionLayer(true);
    m_debugCollisionLayer->setShowCollisionBoxes(true);
    // An empty test leaves the layer's current choice of objects as it is.
    if (test)
        m_debugCollisionLayer->displayObjectsPassingTest(std::move(test));
}

void LGRenderWorldLayer::showOutlinesForObjectsPassingTest(LGDebugOutlineLayer::ObjectTest test)
{
    toggleCollisionLayer(true);
    m_debugCollisionLayer->setShowOutlines(true);
    if (test)
        m_debugCollisionLayer->displayObjectsPassingTest(std::move(test));
}

void LGRenderWorldLayer::showCullingFrame()
{
    toggleCollisionLayer(true);
    m_debugCollisionLayer->setShowCullingFrame(true);
}

void lgVisitInDepthLayers(
    CCNode& node, int32_t lastZBelow, bool alwaysPassAbove, const std::function<void()>& afterTransform)
{
    GL._glPushMatrix();
    Ref<CCGridBase> drawingGrid;
    if (node.grid() && node.grid()->active()) {
        // The grid is held for the whole visit, since a child may replace or switch off the node's
        // grid while it draws.
        drawingGrid = Ref<CCGridBase>(node.grid());
        drawingGrid->beforeDraw();
        node.transformAncestors();
    }
    node.transform();
    // Runs before the first child is visited, so what it updates already holds for this frame's
    // children.
    if (afterTransform)
        afterTransform();
    if (CCArray* children = node.children()) {
        // Both loops below rely on ascending z order: the first stops at the first child above the
        // limit, and the second carries on from there.
        node.sortAllChildren();
        // Walk a copy: a child's visit may change the list.
        std::vector<Ref<CCNode>> ordered;
        ordered.reserve(children->count());
        for (uint32_t i = 0; i < children->count(); ++i)
            ordered.emplace_back(static_cast<CCNode*>(children->objectAtIndex(i)));
        size_t i = 0;
        // With a limit of 9, children at z -10 and 0 are drawn before the node itself, and those
        // at 10 and 1000 after it.
        for (; i < ordered.size() && ordered[i]->zOrder() <= lastZBelow; ++i)
            ordered[i]->visit();
        node.draw();
        for (; i < ordered.size(); ++i) {
            // Z 999 is still depth tested and z 1000 is not. The state is set again for each such
            // child, because the one before may have changed it.
            if (ordered[i]->zOrder() > kDepthTestZThreshold) {
                GL._glDisable(GL_DEPTH_TEST);
                // With this function a child that turns the depth test back on still passes it
                // everywhere.
                if (alwaysPassAbove)
                    GL._glDepthFunc(GL_ALWAYS);
            }
            ordered[i]->visit();
        }
        // Puts the depth state back for whatever is drawn after this node.
        GL._glEnable(GL_DEPTH_TEST);
        if (alwaysPassAbove)
            GL._glDepthFunc(GL_LEQUAL);
    } else {
        node.draw();
    }
    // Only the grid that began the drawing may finish it, and only if it is still the node's
    // active one. Otherwise the begun drawing is abandoned, so that each beforeDraw has its
    // counterpart.
    if (drawingGrid && drawingGrid == node.grid() && drawingGrid->active())
        drawingGrid->afterDraw(node);
    else if (drawingGrid)
        drawingGrid->abandonDraw();
    GL._glPopMatrix();
}

void LGRenderWorldLayer::visit()
{
    // Leaving here, before tracking begins, keeps the begin and end calls paired.
    if (!visible())
        return;
    GL.beginTracking();
    GL._glEnable(GL_BLEND);
    GL._glEnable(GL_DEPTH_TEST);
    if (m_sortMode == 0)
        GL._glEnable(GL_ALPHA_TEST);
    // Children up to z 9 (ground, containers) under the layer's own drawing.
    lgVisitInDepthLayers(*this, 9, true);
    GL.endTracking();
    GL._glDisable(GL_DEPTH_TEST);
    GL._glDisable(GL_ALPHA_TEST);
}
