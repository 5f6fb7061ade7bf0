#pragma once

// The state the town rests in: a tap opens the focus of a house, a business or a pet,
// the train and check-in screens from their landmarks and the expansion plots, and
// each entry shows the level-up popups queued since the last one.

#include "screens/town/states/QVIsoState.h"

#include <string>

class QVPetModel;

class QVIsoStateDefault : public QVIsoState {
public:
    void onEnterState() override;
    bool tapDetected(platform::GestureRecognizer& recognizer) override;
    bool handleTapOnPet(QVPetIsoObject& pet) override;
    bool handleTapOnLandmark(QVBuildingIsoObject& landmark) override;
    bool handleCityExpansionClicked(QVBuildingIsoObject& plot) override;
    bool handleTapOnStandardBuilding(QVBuildingIsoObject& building) override;

    bool isTrainStationEnabled();
    bool isCheckinPortalEnabled();
    // An alert from the texts "<prefix>.alert.title", ".message" and ".button".
    void displayAlert(const std::string& prefix);
    void handleTapOnAirport();
    void handleTapOnPostOffice();
    void handleTapOnCheckinPortal();
    void processPendingLevelUpDisplays();
    void levelUpsQueued() { processPendingLevelUpDisplays(); }

    // Shared with the town screen's links
    static void playPetSound(QVPetModel& pet);
    static void playUISound(int32_t sound);
    // The reward for the pet's delight, dropped at the pet (when it stands in the town)
    // as staggered loot; the pet's cooldown starts and its brain starts over.
    static void grantDelightReward(QVPetModel& pet, QVPetIsoObject* petObject, bool notifyFullyDelighted);
};
