#pragma once

// qv-screens' scenes: each verb of the run script acts on one of them, in one window.

#include "platform/foundation/Error.h"
#include "platform/foundation/RunScript.h"
#include "platform/ui/Window.h"

#include <string>

// Acts the probe's own verbs; false (with the reason) for a verb it cannot act now.
class ScreensStage {
public:
    explicit ScreensStage(platform::Window& window, std::string outDir);
    ~ScreensStage();
    platform::Expected<void> act(const platform::DeviceEvent& event);
    // The interaction-ignore count and the holds not ended, printed.
    bool interactionIsFree() const;

private:
    struct Scenes;
    Scenes* m_scenes;
};
