#pragma once

// The tutorial's hold on the detail screens and popups over the town: each screen calls
// its hooks by name ("tutorialViewDidAppear", "tutorialTaskBoostRequested"...) with
// itself, asks whether the tutorial lets a button act ("tutorialShouldAllowTaskBoost",
// "tutorialCanCloseHousingDetailView"...), and whether the intro runs (hurries and the
// dream-house upgrade are then free). The tutorial registers its instance with
// platform::Services; until then no hook does anything, everything is allowed and the
// intro is not running.

#include "platform/foundation/Object.h"
#include "platform/foundation/Services.h"

#include <string_view>

class QVDetailTutorialHooks : public platform::Object {
public:
    static Ref<QVDetailTutorialHooks> shared() { return platform::Services::get<QVDetailTutorialHooks>(); }

    virtual void hook(std::string_view name, platform::Object& screen)
    {
        (void)name;
        (void)screen;
    }
    virtual bool allows(std::string_view name, platform::Object& screen)
    {
        (void)name;
        (void)screen;
        return true;
    }
    virtual bool introTutorialRunning() { return false; }
};
