#pragma once

// The game's answers to what the load steps ask of services above the model: the UI
// animation file goes to the widgets' animation cache, the catalogue's product
// identifiers to the purchase store, and the saved game's purchases start observing
// the device's payment queue. Location tracking starts with the background
// place search. The player's settings are built once the definitions are in and applied
// at the end of the load. The inbox takes the game's message types, and the player's
// friends are refreshed and the game network's player linked.

#include "game/model/events/QVLoadStepServices.h"

class QVAppLoadStepServices : public QVLoadStepServices {
public:
    static void registerServices();

    uint32_t addUIKitAnimationsFromInfoArray(const platform::Value& infoArray) override;
    void initializeSettings() override;
    void applyUserGameSettings() override;
    void requestAppStoreProducts(const std::vector<std::string>& identifiers) override;
    void startObservingStore() override;
    void initLocationManagers() override;
    void registerMessages() override;
    void refreshFriendsAndRegisterGameCenterUser() override;
    // The saved flag the loader's location step sets.
    bool locationServicesEnabled() override;
};
