#pragma once

// Coloured outlines around the grid footprints of highlighted objects. Not a child
// of the render layer: its batch pool draws it just before the topmost drawing
// layers, so the outline sits under roofs and effects but over the ground.

#include "view/engine/layers/CCLayer.h"
#include "view/world/objects/LGObject.h"

#include <vector>

class LGWorld;

class LGHighlightLayer : public CCLayer {
public:
    static Ref<LGHighlightLayer> layerWithWorld(LGWorld* world);
    void initWithWorld(LGWorld* world);

    LGWorld* world() const { return m_world; }
    // The world forgets its scene's layers when it goes.
    void setWorld(LGWorld* world) { m_world = world; }
    float lineWidth() const { return m_lineWidth; }
    void setLineWidth(float width) { m_lineWidth = width; }

    // An object added twice is outlined twice.
    void addObject(LGObject& object) { m_objects.emplace_back(&object); }
    void addObjects(const std::vector<Ref<LGObject>>& objects);
    // Every occurrence.
    void removeObject(LGObject& object);
    void removeObjects(const std::vector<Ref<LGObject>>& objects);
    void removeAllObjects() { m_objects.clear(); }
    const std::vector<Ref<LGObject>>& objects() const { return m_objects; }

    void draw() override;
    // The four corner points of the object's footprint outline, in world points.
    std::vector<CGPoint> highlightPointsForObject(LGObject& object) const;
    void drawHighlightForObject_color(LGObject& object, ccColor4B color);

    // Points in world points at one depth, scaled to pixels, drawn as lines in one
    // colour with texturing and the colour arrays off (put back afterwards).
    static void drawPolygonWithPoints_count_color_depth_shouldClose(
        const CGPoint* points, uint32_t count, ccColor4B color, float depth, bool close);

private:
    LGWorld* m_world = nullptr;
    std::vector<Ref<LGObject>> m_objects;
    float m_lineWidth = 3;
};
