#pragma once

// What the start-up load steps ask of services that live above the model: the UI
// animation cache, the player's game settings, the purchase store, the inbox message
// types and friends, and location tracking. Each owner registers its
// answer with platform::Services; until then the neutral defaults here do without (the
// UI animations are counted and dropped, nothing else happens).

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>
#include <vector>

class QVLoadStepServices : public platform::Object {
public:
    // The UI animation file's parsed array; the number of animations taken.
    virtual uint32_t addUIKitAnimationsFromInfoArray(const platform::Value& infoArray)
    {
        (void)infoArray;
        return 0;
    }
    // The player's game settings: built once the definitions are in, applied at the end.
    virtual void initializeSettings() { }
    virtual void applyUserGameSettings() { }
    // The purchase store: product requests for the catalogue's identifiers, and observing
    // the store with the saved game's purchases.
    virtual void requestAppStoreProducts(const std::vector<std::string>& identifiers) { (void)identifiers; }
    virtual void startObservingStore() { }
    // The inbox's message types, and the player's friends and identity link.
    virtual void registerMessages() { }
    virtual void refreshFriendsAndRegisterGameCenterUser() { }
    // Location tracking and the background place search near the current position.
    virtual void initLocationManagers() { }
    // Whether location tracking was set up before (the check-in screen sets it up
    // otherwise); until answered, it was not.
    virtual bool locationServicesEnabled() { return false; }
};
