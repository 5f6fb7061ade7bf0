#pragma once

// What the application shell asks of the town screen: a new one when loading ends, the
// one on screen for the lifecycle, URLs and the data reset. The shell registers the town
// screen (QVAppTownScreenServices); where nothing is registered, a plain stand-in screen
// says the town is loaded, so the start-up path runs whole.

#include "platform/foundation/Object.h"

#include <string>

class LViewController;

class QVTownScreenServices : public platform::Object {
public:
    // A new town screen; it becomes the current one.
    virtual Ref<LViewController> makeTownScreen();
    // The current town screen, none before loading ended and after a dispose.
    virtual Ref<LViewController> townScreen() const { return m_townScreen; }
    // Lets go of the current town screen and everything it holds.
    virtual void dispose() { m_townScreen = nullptr; }

    // Once pushed: the world view puts every pet on the grid.
    virtual void addPetModelsToGrid() { }
    // Collects the loot lying in the town and stops the simulation.
    virtual void applicationDidEnterBackground() { }
    virtual void startSimulation() { }
    // An incoming URL; whether the town took it.
    virtual bool openURL(const std::string& url)
    {
        (void)url;
        return false;
    }

protected:
    Ref<LViewController> m_townScreen;
};
