#pragma once

// qv-hud's stage: the world director's GL view showing a plain scene (a coloured
// ground) in a landscape window, in virtual time at 60 frames a second. A scene adds
// its views over the GL view (into `overlay()`) and its nodes to the GL scene, plays
// touches in window points, and writes the composited frame as PNGs. Every scene
// starts at time 0 on a clean stage.

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "view/world/director/LGEngineViewController.h"

#include <memory>
#include <string>

class CCNode;

class HudRun {
public:
    // The UI assets come from a content pack folder (quillvale-content --out) when given.
    static platform::Expected<std::unique_ptr<HudRun>> make(const std::string& outDir, const std::string& packDir);
    ~HudRun();

    platform::Window& window() { return *m_window; }
    // A full-window view over the GL view for the scene's views; emptied between scenes.
    platform::View& overlay() { return *m_overlay; }
    // The GL scene's layer for the scene's nodes; emptied between scenes.
    CCNode& sceneLayer();
    bool hasPack() const { return m_hasPack; }

    // Starts a scene: a clean stage and time 0.
    void beginScene(const std::string& name);
    void endScene();
    double now() const;
    // Runs frames up to `seconds`, playing the touches of `script` on the way.
    void runTo(double seconds, platform::TouchScript* script = nullptr);
    // The composited frame as "<out>/qv-hud-<name>.png".
    platform::Expected<void> png(const std::string& name);
    // "<seconds> <line>"
    void print(const std::string& line) const;

private:
    HudRun() = default;

    platform::ManualClock m_clock { 1000 };
    std::unique_ptr<platform::Clock::ScopedOverride> m_override;
    Ref<platform::Window> m_window;
    Ref<LGEngineViewController> m_controller;
    Ref<platform::View> m_overlay;
    Ref<CCNode> m_layer;
    std::string m_outDir;
    std::string m_scene;
    double m_start = 0;
    bool m_hasPack = false;
};
