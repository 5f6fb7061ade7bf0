#pragma once

// The world's screen: an engine screen whose scene is its world's scene. A subclass
// makes the world, switches the current UI state and adds the gestures it wants
// (the controller is their delegate; none are added here).

#include "view/world/director/LGEngineViewController.h"
#include "view/world/director/LGUIState.h"
#include "view/world/objects/LGWorld.h"

class LGViewController : public LGEngineViewController {
public:
    explicit LGViewController(std::string nibName = {});
    ~LGViewController() override;

    // Takes the world's scene, fitted to the view, as the screen's scene.
    void loadScene() override;
    bool shouldAutorotateToInterfaceOrientation(platform::DeviceOrientation orientation) const override;
    void willRotateToInterfaceOrientation_duration(platform::DeviceOrientation orientation, double duration);

    LGWorld* world() const { return m_world.get(); }
    LGUIState* currentState() const { return m_currentState.get(); }
    // Exit hook of the old state, then enter hook of the new one (again for the same one).
    void setCurrentState(const Ref<LGUIState>& state);
    bool enableScrolling() const { return m_enableScrolling; }
    void setEnableScrolling(bool enabled) { m_enableScrolling = enabled; }
    float tilePinchScale() const { return m_tilePinchScale; }
    void setTilePinchScale(float scale) { m_tilePinchScale = scale; }
    CGPoint scrollContentOffset() const { return m_scrollContentOffset; }
    void setScrollContentOffset(CGPoint offset) { m_scrollContentOffset = offset; }

protected:
    // Set by the subclass that makes the world.
    void setWorld(const Ref<LGWorld>& world) { m_world = world; }

private:
    void layOutSceneForRect(const CGRect& rect);

    Ref<LGWorld> m_world;
    float m_tilePinchScale = 0;
    CGPoint m_scrollContentOffset;
    Ref<LGUIState> m_currentState;
    bool m_enableScrolling = true;
};
