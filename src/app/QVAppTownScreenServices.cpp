/*
 * Holds one town screen for the shell and passes lifecycle calls and URLs on to it. Making a
 * screen disposes of the one before it. While there is no town the forwarded calls do nothing, and
 * openURL() answers false.
 */
#include "app/QVAppTownScreenServices.h"

#include "platform/foundation/Services.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"

void QVAppTownScreenServices::registerServices()
{
    platform::Services::set<QVTownScreenServices>(makeRef<QVAppTownScreenServices>());
}

QVTownViewController* QVAppTownScreenServices::town() const
{
    // A null or differently typed screen gives null, so callers need just one test.
    return dynamic_cast<QVTownViewController*>(m_townScreen.get());
}

Ref<LViewController> QVAppTownScreenServices::makeTownScreen()
{
    // One town at a time: a screen left from an earlier load lets go of its world first.
    dispose();
    Ref<QVTownViewController> screen = makeRef<QVTownViewController>();
    m_townScreen = screen;
    return screen;
}

void QVAppTownScreenServices::dispose()
{
    // The member is cleared last because this plain pointer does not keep the screen alive through
    // the two calls.
    if (QVTownViewController* screen = town()) {
        screen->stopSimulation();
        screen->dispose();
    }
    m_townScreen = nullptr;
}

void QVAppTownScreenServices::addPetModelsToGrid()
{
    if (QVTownViewController* screen = town(); screen && screen->isoViewController())
        screen->isoViewController()->addPetModelsToGrid();
}

void QVAppTownScreenServices::applicationDidEnterBackground()
{
    if (QVTownViewController* screen = town())
        screen->applicationDidEnterBackground(nullptr);
}

void QVAppTownScreenServices::startSimulation()
{
    if (QVTownViewController* screen = town())
        screen->startSimulation();
}

bool QVAppTownScreenServices::openURL(const std::string& url)
{
    QVTownViewController* screen = town();
    return screen && screen->openURL(url);
}
