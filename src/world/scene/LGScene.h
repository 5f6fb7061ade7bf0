#pragma once

// The scene that shows one world. The world makes it; each visit tells the world
// which part of it is visible whenever the view has moved, which drives culling.
//
// This first cut holds the render layer directly; the scroll layer that pans and
// zooms it, the background and HUD layers join it with the world view.

#include "engine/layers/CCScene.h"
#include "world/scene/LGRenderWorldLayer.h"

class LGScene : public CCScene {
public:
    static Ref<LGScene> sceneWithWorld_frame(LGWorld& world, const CGRect& frame);
    // The frame is the bounds of the director's GL view (zero without one).
    void initWithWorld(LGWorld& world);
    void initWithWorld_frame(LGWorld& world, const CGRect& frame);

    LGWorld* world() const { return m_world; }
    // The world forgets its scene when it goes.
    void setWorld(LGWorld* world);
    LGRenderWorldLayer* renderLayer() const { return m_renderLayer.get(); }
    CGRect viewFrame() const { return m_viewFrame; }
    void setViewFrame(const CGRect& frame);
    CGPoint sceneOrigin() const { return m_sceneOrigin; }

    bool cullingEnabled() const { return m_renderLayer->cullingEnabled(); }
    void setCullingEnabled(bool enabled) { m_renderLayer->setCullingEnabled(enabled); }
    CCLayer* accessoryLayer() const { return m_renderLayer->overLayer(); }

    void addObject(LGObject& object) { m_renderLayer->addObject(object); }
    // The object's nodes leave the scene; its highlight stays until removed.
    void removeObject(LGObject& object);
    void highlightObject(LGObject& object) { m_renderLayer->highlightLayer()->addObject(object); }
    void removeHighlightForObject(LGObject& object) { m_renderLayer->highlightLayer()->removeObject(object); }
    void removeHighlights() { m_renderLayer->highlightLayer()->removeAllObjects(); }
    void resizeWithDimensions(CGSize dimensions) { m_renderLayer->resizeWithDimensions(dimensions); }

    // Asked by the world whenever its objects or their places changed.
    void setNeedsLayout() { m_needsLayout = true; }
    bool needsLayout() const { return m_needsLayout; }

    CGPoint worldPointForWindowPoint(CGPoint point) const;
    CGPoint windowPointForWorldPoint(CGPoint point) const;

    // Reports the visible area to the world when the view moved (and on the first
    // visit), then draws.
    void visit() override;
    // The visibility step alone, for drawing-free runs.
    void updateVisibleArea();

private:
    CGRect m_viewFrame;
    LGWorld* m_world = nullptr;
    Ref<LGRenderWorldLayer> m_renderLayer;
    // Infinite until the first visit, so the first visit always reports.
    CGPoint m_sceneOrigin { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() };
    bool m_needsLayout = false;
};
