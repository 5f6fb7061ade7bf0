#pragma once

// A debug drawing of the world: objects' outlines, their collision boxes and the
// world's culling frames, each switched on separately. No game code turns it on.

#include "view/engine/layers/CCLayer.h"
#include "view/world/grid/LGAABB.h"

#include <functional>
#include <vector>

class LGObject;
class LGWorld;

class LGDebugOutlineLayer : public CCLayer {
public:
    using ObjectTest = std::function<bool(LGObject&)>;

    static Ref<LGDebugOutlineLayer> layerWithWorld(LGWorld* world);
    void initWithWorld(LGWorld* world) { m_world = world; }

    LGWorld* world() const { return m_world; }
    void setWorld(LGWorld* world) { m_world = world; }
    bool showCollisionBoxes() const { return m_showCollisionBoxes; }
    void setShowCollisionBoxes(bool on) { m_showCollisionBoxes = on; }
    bool showOutlines() const { return m_showOutlines; }
    void setShowOutlines(bool on) { m_showOutlines = on; }
    bool showCullingFrame() const { return m_showCullingFrame; }
    void setShowCullingFrame(bool on) { m_showCullingFrame = on; }
    // Only objects passing the test are drawn (all without one).
    void displayObjectsPassingTest(ObjectTest test) { m_displayCollisionBoxTest = std::move(test); }
    const ObjectTest& displayCollisionBoxTest() const { return m_displayCollisionBoxTest; }

    void draw() override;
    static void drawAABB_at(const LGAABB& box, CGPoint offset);
    void drawOutline(LGObject& object);
    // The outline as drawn: its vertices placed on the object's world bounds and scaled
    // like its node; as long as the outline is (none without one).
    static std::vector<CGPoint> outlinePointsForObject(LGObject& object);

private:
    LGWorld* m_world = nullptr;
    bool m_showCollisionBoxes = false;
    bool m_showOutlines = false;
    bool m_showCullingFrame = false;
    ObjectTest m_displayCollisionBoxTest;
};
