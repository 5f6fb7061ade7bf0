#pragma once

// qv-worldview's town screen: a world view controller over a 20 x 20 isometric world
// of buildings and walkers on a ground of tiles. A pan scrolls it (a quick one
// flings), the scroll layer's own pinch zooms it, and a tap highlights the building
// under the finger. Every UI state change and gesture is written to the report.

#include "view/world/director/LGViewController.h"

#include <functional>
#include <string>

class WorldviewGround;

class WorldviewScreen : public LGViewController {
public:
    using Report = std::function<void(const std::string& line)>;

    explicit WorldviewScreen(Report report);
    ~WorldviewScreen() override;

    void viewDidLoad() override;
    // Switches to the named state ("browse", "inspect") or to none (empty).
    void switchToState(const std::string& name);
    const Report& report() const { return m_report; }

    void handlePan(platform::GestureRecognizer& pan);
    void handleTap(platform::GestureRecognizer& tap);
    // The wheel of the desktop window: one notch zooms by a tenth about the view's centre.
    void zoomByWheel(float notches);

    LGScene& worldScene() const;
    int buildingCount() const { return m_buildings; }
    int walkerCount() const { return m_walkers; }

private:
    Report m_report;
    Ref<WorldviewGround> m_ground;
    Ref<platform::PanGestureRecognizer> m_pan;
    Ref<platform::TapGestureRecognizer> m_tap;
    int m_buildings = 0;
    int m_walkers = 0;
};
