#pragma once

// What qv-hud's scenes share: the output folder, the camera, and the sample game.

#include "FrameRun.h"

#include <string>
#include <vector>

struct HudProbe {
    std::string outDir;
    std::string script; // the run script's text; empty: the scene's own
    std::string scriptName;
    FrameCamera* camera = nullptr;
    // "<out>/<name>.png"; false (after a message on standard error) when it fails.
    bool shoot(platform::Window& window, const std::string& name);
};

// A scene: false when it failed (the reason on standard error).
struct HudScene {
    const char* name;
    const char* what;
    bool (*run)(HudProbe& probe);
};

// The scenes of this probe, in the order they run.
const std::vector<HudScene>& hudScenes();

bool runHudScene(HudProbe& probe);
bool runPresetSheet(HudProbe& probe);
bool runPriceTags(HudProbe& probe);
bool runStoreBadges(HudProbe& probe);
