/*
 * Each accessor builds on the one before it, state to controller to world to scene, and a missing
 * link makes the later ones return null instead of failing.
 */
#include "view/world/director/LGUIState.h"

#include "view/world/director/LGViewController.h"

void LGUIState::initWithVC(LGViewController* controller)
{
    m_viewController = platform::Weak<LGViewController>(controller);
}

LGViewController* LGUIState::viewController() const
{
    return m_viewController.lock().get();
}

LGWorld* LGUIState::world() const
{
    LGViewController* controller = viewController();
    return controller ? controller->world() : nullptr;
}

LGScene* LGUIState::worldScene() const
{
    LGWorld* world = this->world();
    return world ? world->scene() : nullptr;
}
