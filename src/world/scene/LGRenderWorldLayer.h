#pragma once

// The layer that draws one world: its node space is world space, its size the
// world's size in points. Children in drawing order: the object batch pool (z 0)
// that draws every object's display node, the accessory layer (z 10, vertex z
// over everything) for objects' accessory nodes, and the over layer (z 1000),
// drawn without depth test. It keeps the highlighted objects (not a child).
//
// This first cut holds the objects' nodes in one batch pool; the background
// tiles, the debug outlines and the highlight drawing join it with the world view.

#include "engine/layers/CCLayer.h"
#include "world/render/LGBatchPool.h"

#include <vector>

class LGObject;
class LGWorld;
class LGRenderLayerDataSource;

inline constexpr float kVertexZOverLayer = 1001;
inline constexpr int32_t kDepthTestZThreshold = 999;

// The objects shown highlighted, in the order asked (an object added twice is there twice).
class LGHighlightLayer : public CCLayer {
public:
    void initWithWorld(LGWorld* world) { m_world = world; }
    void addObject(LGObject& object) { m_objects.emplace_back(&object); }
    void removeObject(LGObject& object);
    void removeAllObjects() { m_objects.clear(); }
    const std::vector<Ref<LGObject>>& objects() const { return m_objects; }

private:
    LGWorld* m_world = nullptr;
    std::vector<Ref<LGObject>> m_objects;
};

class LGRenderWorldLayer : public CCLayer {
public:
    void initWithWorld_frame(LGWorld& world, const CGRect& frame);

    LGWorld* world() const { return m_world; }
    void setWorld(LGWorld* world) { m_world = world; }
    LGRenderLayerDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(LGRenderLayerDataSource* source) { m_dataSource = source; }
    LGBatchPool* objectBatchNode() const { return m_objectBatchNode.get(); }
    CCLayer* accessoryLayer() const { return m_accessoryLayer.get(); }
    CCLayer* overLayer() const { return m_overLayer.get(); }
    LGHighlightLayer* highlightLayer() const { return m_highlightLayer.get(); }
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

    void visit() override;

private:
    CGRect m_viewFrame;
    LGWorld* m_world = nullptr;
    LGRenderLayerDataSource* m_dataSource = nullptr;
    Ref<CCLayer> m_accessoryLayer;
    Ref<CCLayer> m_overLayer;
    Ref<LGHighlightLayer> m_highlightLayer;
    Ref<LGBatchPool> m_objectBatchNode;
    int32_t m_sortMode = 0;
    bool m_cullingEnabled = false;
};
