/*
 * Hands out the game's tuning numbers, lists and expressions through getters that fall into two
 * groups by where the value lives. Getters in the stored group answer from members filled from the
 * record, so they cost no lookup and keep the value read at that time. Getters in the last public
 * group have no member behind them and go back to the record. Three stored getters have no inline
 * body because they choose a value: the two zoom limits pick between a phone and a tablet member,
 * and minutesToServerDataSynch can replace the stored number.
 */
#pragma once

// The gameplay tuning: the one "GameplayDefaultDef" record "default". Most fields
// are read when the definition is built; a few are read from the record on each
// access. Missing keys read 0, false or nothing.

#include "game/model/definitions/QVGameDef.h"
#include "game/model/definitions/QVLootAnimGameConstants.h"

#include <cstdint>
#include <string>
#include <vector>

class QVGameplayDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVGameplayDefaultDef, "GameplayDefaultDef")
public:
    static constexpr const char* kDefaultIdentifier = "default";
    // A proxy for "GameplayDefaultDef" "default", made anew on each call.
    static LDefinitionProxy<QVGameplayDefaultDef> getDefault();

    // Until a record has been read, the stored getters return the member initialisers below: 0, an
    // empty list or a null Ref.
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // Stored fields
    // The tablet values on a tablet, else the phone values.
    float minZoomLevelForIdiom() const;
    // Has to pick by the same device test as minZoomLevelForIdiom, otherwise the two limits would
    // come from different ranges.
    float maxZoomLevelForIdiom() const;
    int32_t maxActivePets() const { return m_maxActivePets; }
    int32_t maxPetsOnGrid() const { return m_maxPetsOnGrid; }
    int32_t minimumTravelTime() const { return m_minimumTravelTime; }
    int32_t goalArrowMinimumDelay() const { return m_goalArrowMinimumDelay; }
    // Returns a reference to the member, which is null until the record is read. Copy the Ref to
    // keep the constants longer than this definition.
    const Ref<QVLootAnimGameConstants>& lootAnimGameConstants() const { return m_lootAnimGameConstants; }
    int32_t appiraterLevelBase() const { return m_appiraterLevelBase; }
    int32_t appiraterLevelIncrement() const { return m_appiraterLevelIncrement; }
    int32_t netPromoterLevel() const { return m_netPromoterLevel; }
    int32_t initialHoplins() const { return m_initialHoplins; }
    int32_t businessHoplinMultiplier() const { return m_businessHoplinMultiplier; }
    int32_t housingHoplinMultiplier() const { return m_housingHoplinMultiplier; }
    // The list is returned by reference and belongs to this definition, so it must not be used
    // after the definition is gone.
    const std::vector<std::string>& expansionData() const { return m_expansionData; }
    float delightDecayPerMinute() const { return m_delightDecayPerMinute; }
    int32_t delightCooldownInMinutes() const { return m_delightCooldownInMinutes; }
    // One "TravelCategoryDef" proxy per identifier, in the record's order.
    const std::vector<Ref<LGameDefinitionProxy>>& travelCategoryList() const { return m_travelCategoryList; }
    const std::vector<std::string>& trainTrackStoreItemIds() const { return m_trainTrackStoreItemIds; }
    float petInteractSpeed() const { return m_petInteractSpeed; }
    int32_t secondsToAutoPersist() const { return m_secondsToAutoPersist; }
    int32_t minutesToAutoLogin() const { return m_minutesToAutoLogin; }
    int32_t minutesToPreemptSessionExpiration() const { return m_minutesToPreemptSessionExpiration; }
    int32_t minutesToRefreshAppStore() const { return m_minutesToRefreshAppStore; }
    int32_t secondsToMessagePoll() const { return m_secondsToMessagePoll; }
    // The stored value; 1 while the game runs against the QA server with the
    // developer setting 7 on.
    int32_t minutesToServerDataSynch() const;

    // Read on each access
    int32_t secondsToMessageDelete() const;
    // The text getters of this group return by value, since there is no stored string to refer to.
    std::string chartBoostEnableExpression() const;
    int32_t delightTouchRadiusPixels() const;
    float soundVolume() const;
    float backgroundMusicVolume() const;
    float minimumTaskTimeThatCanBeHurried() const;
    std::string trainEnableExpression() const;
    std::string checkinEnableExpression() const;
    int32_t petBookTapHintMaxLevel() const;
    std::string petDelightArrowDelayExpression() const;
    float interactiveBubblePulseTime() const;
    float interactiveBubblePulseGrowAmount() const;
    float buildingDefaultScale() const;
    int32_t loadTimeDiagThreshold() const;

private:
    // The zoom members form two pairs, phone and tablet. They have no plain getters; callers reach
    // them through the two ForIdiom methods, which return one member of the matching pair.
    float m_minZoomLevel = 0;
    float m_maxZoomLevel = 0;
    float m_minZoomLevelIpad = 0;
    float m_maxZoomLevelIpad = 0;
    int32_t m_maxActivePets = 0;
    int32_t m_maxPetsOnGrid = 0;
    int32_t m_minimumTravelTime = 0;
    int32_t m_goalArrowMinimumDelay = 0;
    Ref<QVLootAnimGameConstants> m_lootAnimGameConstants;
    int32_t m_appiraterLevelBase = 0;
    int32_t m_appiraterLevelIncrement = 0;
    int32_t m_netPromoterLevel = 0;
    int32_t m_initialHoplins = 0;
    int32_t m_businessHoplinMultiplier = 0;
    int32_t m_housingHoplinMultiplier = 0;
    std::vector<std::string> m_expansionData;
    float m_delightDecayPerMinute = 0;
    int32_t m_delightCooldownInMinutes = 0;
    // Holds proxies rather than definitions, so an entry names its category by type and identifier
    // and the definition is obtained through the proxy.
    std::vector<Ref<LGameDefinitionProxy>> m_travelCategoryList;
    std::vector<std::string> m_trainTrackStoreItemIds;
    float m_petInteractSpeed = 0;
    int32_t m_secondsToAutoPersist = 0;
    int32_t m_minutesToAutoLogin = 0;
    int32_t m_minutesToPreemptSessionExpiration = 0;
    int32_t m_minutesToRefreshAppStore = 0;
    int32_t m_secondsToMessagePoll = 0;
    // Read this through minutesToServerDataSynch(), not directly, or the QA override to 1 is lost.
    int32_t m_minutesToServerDataSynch = 0;
};
