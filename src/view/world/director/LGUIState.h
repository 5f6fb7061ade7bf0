#pragma once

// One mode of a world screen (building, moving, visiting...). The screen holds one
// state at a time; the old state's exit hook always runs before the new one's enter.

#include "platform/foundation/Object.h"

class LGScene;
class LGViewController;
class LGWorld;

class LGUIState : public platform::Object {
public:
    LGUIState() = default;
    explicit LGUIState(LGViewController* controller) { initWithVC(controller); }
    void initWithVC(LGViewController* controller);

    // Not owned: none once the screen is gone.
    LGViewController* viewController() const;
    LGWorld* world() const;
    LGScene* worldScene() const;

    virtual void onEnterState() { }
    virtual void onExitState() { }
    virtual void sceneWasVisited() { }

private:
    platform::Weak<LGViewController> m_viewController;
};
