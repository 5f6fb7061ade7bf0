#pragma once

// The game's answers to what the load steps ask of services above the model: the UI
// animation file goes to the widgets' animation cache, the catalogue's product
// identifiers to the purchase store, and the saved game's purchases start observing
// the device's payment queue. Location tracking starts with the background
// place search. The settings and the inbox keep the neutral defaults until their own
// subsystems answer them.

#include "model/events/QVLoadStepServices.h"

class QVAppLoadStepServices : public QVLoadStepServices {
public:
    static void registerServices();

    uint32_t addUIKitAnimationsFromInfoArray(const platform::Value& infoArray) override;
    void requestAppStoreProducts(const std::vector<std::string>& identifiers) override;
    void startObservingStore() override;
    void initLocationManagers() override;
};
