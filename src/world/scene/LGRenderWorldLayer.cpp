/*
 * Holds the world's visible nodes and draws them in z order under a known GL state. Object nodes
 * go into a batch node, and their accessories into a layer above it. The data source refills the
 * batch on reload, while single objects come and go through addObject and removeObject.
 */
#include "world/scene/LGRenderWorldLayer.h"

#include "engine/CCArray.h"
#include "platform/gl/GL.h"
#include "world/render/GLStateCache.h"
#include "world/world/LGWorld.h"

#include <algorithm>

void LGHighlightLayer::removeObject(LGObject& object)
{
    std::erase_if(m_objects, [&](const Ref<LGObject>& held) { return held.get() == &object; });
}

void LGRenderWorldLayer::initWithWorld_frame(LGWorld& world, const CGRect& frame)
{
    m_viewFrame = frame;
    m_world = &world;
    m_dataSource = &world;
    setIsTouchEnabled(true);
    const CGSize size = CGSizeMake(
        world.dimensions().width * world.tileSize().width, world.dimensions().height * world.tileSize().height);
    setContentSize(size);

    m_accessoryLayer = CCLayer::node();
    m_accessoryLayer->setContentSize(size);
    m_accessoryLayer->setPosition(CGPointZero);
    m_accessoryLayer->setAnchorPoint(CGPointZero);
    m_accessoryLayer->setVertexZ(kVertexZOverLayer);

    m_overLayer = CCLayer::node();
    m_overLayer->setContentSize(size);
    m_overLayer->setPosition(CGPointZero);
    m_overLayer->setAnchorPoint(CGPointZero);

    m_objectBatchNode = LGBatchPool::pool();
    m_objectBatchNode->init();
    m_objectBatchNode->setContentSize(size);

    m_highlightLayer = makeRef<LGHighlightLayer>();
    m_highlightLayer->initWithWorld(&world);
    m_highlightLayer->setContentSize(size);
    m_highlightLayer->setAnchorPoint(CGPointZero);
    m_highlightLayer->setPosition(CGPointZero);

    addChild_z(m_objectBatchNode, 0);
    // Has to come after the batch node is created, because setSortMode forwards to it.
    setSortMode(0);
    addChild_z(m_accessoryLayer, 10);
    addChild_z(m_overLayer, 1000);
}

void LGRenderWorldLayer::setSortMode(int32_t mode)
{
    m_objectBatchNode->setSortMode(mode);
    m_sortMode = mode;
}

void LGRenderWorldLayer::setCullingEnabled(bool enabled)
{
    m_cullingEnabled = enabled;
    m_objectBatchNode->setCullingEnabled(enabled);
}

void LGRenderWorldLayer::reloadData()
{
    // Done before the data source is checked, so without a source the batch ends up empty.
    m_objectBatchNode->removeAllChildrenWithCleanup(true);
    if (!m_dataSource)
        return;
    for (uint32_t i = 0; i < m_dataSource->countOfObjectsInGrid(); ++i) {
        LGObject* object = m_dataSource->objectInGridAtIndex(i);
        // A node that still has a parent after the batch was emptied hangs somewhere else and is
        // left there.
        if (!object || !object->node() || object->node()->parent())
            continue;
        object->node()->setPosition(m_world ? m_world->worldPointFromGridPoint(object->gridLocation()) : CGPointZero);
        m_objectBatchNode->addChild_z_tag(Ref<CCNode>(object->node()), object->node()->zOrder(), object->node()->tag());
        object->updateVertexZ(object->glDepth());
    }
}

void LGRenderWorldLayer::addObject(LGObject& object)
{
    if (LGSprite* node = object.node()) {
        node->setPosition(object.worldPosition());
        object.updateVertexZ(object.glDepth());
        m_objectBatchNode->addChild_z_tag(Ref<CCNode>(node), node->zOrder(), node->tag());
    }
    if (LGNode* accessory = object.accessoryNode(); accessory && !accessory->parent())
        m_accessoryLayer->addChild(Ref<CCNode>(accessory));
}

void LGRenderWorldLayer::removeObject(LGObject& object)
{
    // The removals below may drop the last outside reference, so this one keeps the object alive
    // until the end.
    Ref<LGObject> holder(&object);
    if (LGSprite* node = object.node())
        node->removeFromParentAndCleanup(true);
    if (LGNode* accessory = object.accessoryNode())
        accessory->removeFromParentAndCleanup(true);
    m_highlightLayer->removeObject(object);
}

int32_t LGRenderWorldLayer::zOrderForObject(LGObject& object)
{
    // Keeps two decimals of the depth and truncates the rest: 1.254 and 1.259 both give 125 and so
    // share an order.
    return int32_t(object.depth() * 100);
}

void LGRenderWorldLayer::resizeWithDimensions(CGSize dimensions)
{
    if (!m_world)
        return;
    const CGSize size
        = CGSizeMake(dimensions.width * m_world->tileSize().width, dimensions.height * m_world->tileSize().height);
    setContentSize(size);
    if (CCArray* children = this->children()) {
        for (uint32_t i = 0; i < children->count(); ++i)
            static_cast<CCNode*>(children->objectAtIndex(i))->setContentSize(size);
    }
    // Set separately because initWithWorld_frame doesn't add the highlight layer as a child, so
    // the loop above doesn't reach it.
    m_highlightLayer->setContentSize(size);
}

void LGRenderWorldLayer::visit()
{
    // Leaves before beginTracking and the matrix push, so neither is left without its counterpart.
    if (!visible())
        return;
    GL.beginTracking();
    GL._glEnable(GL_BLEND);
    GL._glEnable(GL_DEPTH_TEST);
    // Fragments that fail the alpha test write no depth, so cut-out parts of a sprite don't hide
    // what is drawn behind them later.
    if (m_sortMode == 0)
        GL._glEnable(GL_ALPHA_TEST);
    GL._glPushMatrix();
    transform();
    if (CCArray* children = this->children()) {
        // Sorting first lets the loop switch the depth test off just once: after the first child
        // above the threshold, the rest are above it too.
        sortAllChildren();
        // Children above the depth-test threshold draw over everything.
        bool depthOff = false;
        for (uint32_t i = 0; i < children->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
            if (child->zOrder() > kDepthTestZThreshold && !depthOff) {
                GL._glDisable(GL_DEPTH_TEST);
                // With GL_ALWAYS, a child that turns the depth test back on itself still isn't
                // hidden by earlier drawing.
                GL._glDepthFunc(GL_ALWAYS);
                depthOff = true;
            }
            child->visit();
        }
        // Restores the comparison for whatever draws next, whether or not the loop changed it; the
        // test itself is switched off again below.
        GL._glEnable(GL_DEPTH_TEST);
        GL._glDepthFunc(GL_LEQUAL);
    }
    GL._glPopMatrix();
    GL.endTracking();
    GL._glDisable(GL_DEPTH_TEST);
    GL._glDisable(GL_ALPHA_TEST);
}
