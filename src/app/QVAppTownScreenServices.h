#pragma once

// The town screen the shell pushes when loading ends: a QVTownViewController over the
// world view, with the lifecycle, URLs and the data reset passed on to it.

#include "app/QVTownScreenServices.h"

class QVTownViewController;

class QVAppTownScreenServices final : public QVTownScreenServices {
public:
    // Registers the town screen with platform::Services (again after each data reset).
    static void registerServices();

    Ref<LViewController> makeTownScreen() override;
    void dispose() override;
    void addPetModelsToGrid() override;
    void applicationDidEnterBackground() override;
    void startSimulation() override;
    bool openURL(const std::string& url) override;

private:
    QVTownViewController* town() const;
};
