#pragma once

// The layer that draws one world: its node space is world space, its size the
// world's size in points. Children in drawing order: the ground (background tile
// layer, z -10), the node container's batch pools (z 0) drawing every object's
// display node, the accessory layer (z 10, vertex z over everything) for objects'
// accessory nodes, the over layer (z 1000) drawn without depth test, and on request
// a debug outline layer (z 10000). The highlight layer is not a child: the batch
// pools draw it before their topmost drawing layers.
//
// Every container node the layer shows carries the highlight hook, also those of a
// container set later, so highlights survive replacing the container.

#include "view/engine/layers/CCLayer.h"
#include "view/world/scene/LGDebugOutlineLayer.h"
#include "view/world/scene/LGHighlightLayer.h"
#include "view/world/scene/LGNodeContainer.h"
#include "view/world/scene/LGObjectNodeContainer.h"
#include "view/world/tiles/LGBackgroundTileLayer.h"

#include <functional>

class LGObject;
class LGWorld;
class LGRenderLayerDataSource;

inline constexpr float kVertexZOverLayer = 1001;
// Children with a z order above it are drawn with the depth test off.
inline constexpr int32_t kDepthTestZThreshold = 999;

// The world's layered visit, shared by the scene and its render layer: a node's own visit
// (grid included), with children up to z `lastZBelow` drawn before the node's drawing and the
// rest after, those above kDepthTestZThreshold without the depth test (and, with
// `alwaysPassAbove`, with the depth function GL_ALWAYS). The children are walked as a copy,
// since a child's visit may change the list. `afterTransform` runs once the node's transform
// is applied. The caller opens and ends the state cache's tracking pass around it.
void lgVisitInDepthLayers(
    CCNode& node, int32_t lastZBelow, bool alwaysPassAbove, const std::function<void()>& afterTransform = {});
// Batches of this drawing layer and above are drawn after the highlights.
inline constexpr uint8_t kLGHighlightDrawingLayer = 250;

class LGRenderWorldLayer : public CCLayer {
public:
    static Ref<LGRenderWorldLayer> layerWithWorld(LGWorld& world);
    // The frame is the bounds of the director's GL view (zero without one).
    void initWithWorld(LGWorld& world);
    void initWithWorld_frame(LGWorld& world, const CGRect& frame);

    LGWorld* world() const { return m_world; }
    void setWorld(LGWorld* world);
    LGRenderLayerDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(LGRenderLayerDataSource* source) { m_dataSource = source; }
    LGNodeContainer* objectNodeContainer() const { return m_objectNodeContainer.get(); }
    void setObjectNodeContainer(const Ref<LGNodeContainer>& container);
    // The batch pool of the layer's own kind of container (none with another kind).
    LGBatchPool* objectBatchNode() const
    {
        auto* container = dynamic_cast<LGObjectNodeContainer*>(m_objectNodeContainer.get());
        return container ? &container->objectBatchNode() : nullptr;
    }
    LGBackgroundTileLayer* backgroundLayer() const { return m_backgroundLayer.get(); }
    CCLayer* accessoryLayer() const { return m_accessoryLayer.get(); }
    CCLayer* overLayer() const { return m_overLayer.get(); }
    LGHighlightLayer* highlightLayer() const { return m_highlightLayer.get(); }
    LGDebugOutlineLayer* debugCollisionLayer() const { return m_debugCollisionLayer.get(); }
    CGRect viewFrame() const { return m_viewFrame; }
    void setViewFrame(const CGRect& frame) { m_viewFrame = frame; }
    int32_t sortMode() const { return m_sortMode; }
    void setSortMode(int32_t mode);
    bool cullingEnabled() const { return m_cullingEnabled; }
    void setCullingEnabled(bool enabled);

    void reloadData();
    void addObject(LGObject& object);
    void removeObject(LGObject& object);
    static int32_t zOrderForObject(LGObject& object);
    void resizeWithDimensions(CGSize dimensions);

    CGPoint worldPointForWindowPoint(CGPoint point) const;
    CGPoint windowPointForWorldPoint(CGPoint point) const;

    // Debug drawing; nothing in the game calls these.
    void toggleCollisionLayer(bool on);
    void toggleCollisionLayer() { toggleCollisionLayer(!m_debugCollisionLayer); }
    void showCollisionBoxesForObjectsPassingTest(LGDebugOutlineLayer::ObjectTest test);
    void showOutlinesForObjectsPassingTest(LGDebugOutlineLayer::ObjectTest test);
    void showCullingFrame();

    void visit() override;
    bool ownDrawingBox(CGRect& box) override { return ccDrawsNothingOfItsOwn(*this, box); }

private:
    void addContainerNodes(LGNodeContainer& container);
    void removeContainerNodes(LGNodeContainer& container);

    CGRect m_viewFrame;
    LGWorld* m_world = nullptr;
    LGRenderLayerDataSource* m_dataSource = nullptr;
    Ref<CCLayer> m_accessoryLayer;
    Ref<CCLayer> m_overLayer;
    Ref<LGHighlightLayer> m_highlightLayer;
    Ref<LGDebugOutlineLayer> m_debugCollisionLayer;
    Ref<LGBackgroundTileLayer> m_backgroundLayer;
    Ref<LGNodeContainer> m_objectNodeContainer;
    int32_t m_sortMode = 0;
    bool m_cullingEnabled = false;
};
