#pragma once

// The scene that shows one world. The world makes it; the world's view controller
// runs it. It holds the scroll layer (z 1) that pans and zooms the render layer,
// an optional background layer under it (z 0) and an optional HUD layer over it
// (z 1000, drawn without depth test). Each visit tells the world which part of it
// is visible whenever the view has scrolled or zoomed, which drives culling.

#include "platform/foundation/Timer.h"
#include "view/engine/layers/CCScene.h"
#include "view/world/scene/LGRenderWorldLayer.h"
#include "view/world/view/LGAtmosphereLayer.h"
#include "view/world/view/LGScrollLayer.h"

#include <limits>
#include <vector>

class LGScene : public CCScene {
public:
    static Ref<LGScene> sceneWithWorld_frame(LGWorld& world, const CGRect& frame);
    // The frame is the bounds of the director's GL view (zero without one).
    void initWithWorld(LGWorld& world);
    void initWithWorld_frame(LGWorld& world, const CGRect& frame);
    ~LGScene() override;

    LGWorld* world() const { return m_world; }
    // The world forgets its scene when it goes.
    void setWorld(LGWorld* world);
    LGRenderWorldLayer* renderLayer() const { return m_renderLayer.get(); }
    LGScrollLayer* scrollLayer() const { return m_scrollLayer.get(); }
    CCLayer* hudLayer() const { return m_hudLayer.get(); }
    void setHudLayer(const Ref<CCLayer>& layer);
    CCLayer* sceneBackgroundLayer() const { return m_sceneBackgroundLayer.get(); }
    void setSceneBackgroundLayer(const Ref<CCLayer>& layer);
    LGAtmosphereLayer* atmosphere() const { return m_atmosphere.get(); }
    void setAtmosphere(const Ref<LGAtmosphereLayer>& atmosphere) { m_atmosphere = atmosphere; }
    CGRect viewFrame() const { return m_viewFrame; }
    void setViewFrame(const CGRect& frame);
    CGPoint sceneOrigin() const { return m_sceneOrigin; }

    bool cullingEnabled() const { return m_renderLayer->cullingEnabled(); }
    void setCullingEnabled(bool enabled) { m_renderLayer->setCullingEnabled(enabled); }
    // The layer drawn above the objects without depth test.
    CCLayer* accessoryLayer() const { return m_renderLayer->overLayer(); }
    LGBackgroundTileLayer* worldBackgroundLayer() const { return m_renderLayer->backgroundLayer(); }

    void addObject(LGObject& object) { m_renderLayer->addObject(object); }
    // The object's nodes leave the scene; its highlight stays until removed.
    void removeObject(LGObject& object);
    void highlightObject(LGObject& object) { m_renderLayer->highlightLayer()->addObject(object); }
    void highlightObjects(const std::vector<Ref<LGObject>>& objects)
    {
        m_renderLayer->highlightLayer()->addObjects(objects);
    }
    void removeHighlightForObject(LGObject& object) { m_renderLayer->highlightLayer()->removeObject(object); }
    void removeHighlights() { m_renderLayer->highlightLayer()->removeAllObjects(); }
    // Keeps the grid cell at the centre of the view at the centre.
    void resizeWithDimensions(CGSize dimensions);
    // The grid cell under the centre of the scene's content.
    CGPoint gridPointAtContentCentre() const;
    // The resize with the centre cell taken before the world's grid changed.
    void resizeWithDimensions_centerCell(CGSize dimensions, CGPoint cell);

    // Scrolling
    void scrollToCenterAtWorldPoint_animated(CGPoint point, bool animated);
    void scrollToCenterAtWorldPoint(CGPoint point) { scrollToCenterAtWorldPoint_animated(point, false); }
    void scrollToCenterAtGridPoint_animated(CGPoint cell, bool animated);
    void scrollToCenterAtGridPoint(CGPoint cell) { scrollToCenterAtGridPoint_animated(cell, false); }
    bool isScrollingToRandomPoints() const { return m_isScrollingToRandomPoints; }
    void setScrollToRandomPoints(bool on);
    void scrollToRandomPoint();
    void activateParallaxModeWithParallaxScaling(bool scaling);
    void addParallaxSprite_z_parallaxRatio_positionOffset(
        const Ref<CCNode>& sprite, int32_t z, CGPoint ratio, CGPoint offset);

    // Asked by the world whenever its objects or their places changed.
    void setNeedsLayout() { m_needsLayout = true; }
    bool needsLayout() const { return m_needsLayout; }

    CGPoint worldPointForWindowPoint(CGPoint point) const;
    CGPoint windowPointForWorldPoint(CGPoint point) const;

    // Reports the visible area to the world when the view moved (and on the first
    // visit), then draws.
    void visit() override;
    bool ownDrawingBox(CGRect& box) override { return ccDrawsNothingOfItsOwn(*this, box); }
    // Keeps the world's visible area in step with the scroll every frame, drawn or not.
    void prepareFrame() override;
    // Yes when the parallax backdrop covers the whole window with opaque texels and is
    // drawn as it plans: shown, not turned into a grid's texture, nor lifted or seen through a
    // camera on its way up to the scene, with nothing of the scene drawn before it.
    bool fillsWindowOpaquely() override;
    // The visibility step alone, for drawing-free runs.
    void updateVisibleArea();

private:
    CGRect m_viewFrame;
    LGWorld* m_world = nullptr;
    Ref<LGScrollLayer> m_scrollLayer;
    Ref<LGRenderWorldLayer> m_renderLayer;
    Ref<CCLayer> m_sceneBackgroundLayer;
    Ref<CCLayer> m_hudLayer;
    Ref<LGAtmosphereLayer> m_atmosphere;
    Ref<platform::Timer> m_randomScrollTimer;
    bool m_isScrollingToRandomPoints = false;
    // Infinite until the first visit, so the first visit always reports.
    CGPoint m_sceneOrigin { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() };
    bool m_needsLayout = false;
};
