/*
 * Puts a bare world view on its own landscape window and takes it down again, standing in
 * meanwhile as the current town screen, so state changes asked of that screen go straight to the
 * view.
 */
#include "WorldViewTown.h"

#include "platform/ui/Screen.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "view/world/objects/LGWorld.h"

namespace townworld {

WorldViewTown::WorldViewTown()
    : m_view(makeRef<QVIsoViewController>())
{
}

WorldViewTown::~WorldViewTown() = default;

QVIsoViewController* WorldViewTown::isoViewController()
{
    return m_view.get();
}

void WorldViewTown::show()
{
    // Made current before the view gets its frame, window and pets, so whatever asks for the town
    // screen during those steps finds this one.
    QVTownScreenProtocol::setCurrent(this);
    const platform::Rect screen = platform::Screen::mainScreen().landscapeBounds();
    m_view->setViewFrame(screen);
    m_window = platform::Window::windowWithFrame(screen);
    m_window->makeKeyAndVisible();
    m_window->setRootViewController(m_view.get());
    m_view->addPetModelsToGrid();
}

void WorldViewTown::switchToIsoState(const Ref<QVIsoState>& state)
{
    m_view->setCurrentState(state);
}

QVIsoState* WorldViewTown::currentState()
{
    return m_view->uiState();
}

void WorldViewTown::dismiss()
{
    // Needs an earlier show(), which is what creates the window.
    m_window->setRootViewController(nullptr);
    m_view->dispose();
    if (LGWorld* world = m_view->world())
        world->stopSimulation();
    QVTownScreenProtocol::clearCurrent(this);
}

} // namespace townworld
