#pragma once

// The local player's part of the saved game: experience and level along the level
// curve, soft and hard currency, tutorials, the first purchase tier, direct-message
// activity, check-ins and the social state. Every change marks the player (and the
// saved game) dirty, except setLevel and updatePlayerId.

#include "game/model/saved/QVPersistableGameModel.h"
#include "game/model/saved/QVPlayerCheckIn.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "platform/foundation/Class.h"

#include <cstdint>
#include <limits>
#include <string>

class QVPlayerModel : public QVPersistableGameModel {
    QV_DECLARE_CLASS(QVPlayerModel)
    QV_PERSISTABLE_CLASS(QVPlayerModel)
public:
    static constexpr const char* kIntroTutorialId = "intro_tutorial_m3";

    // Creation and identity
    QVPlayerModel() = default;
    static Ref<QVPlayerModel> localPlayer();
    static Ref<QVPlayerModel> createDefaultPlayer(int64_t playerId);
    int64_t playerId() const { return m_playerId; }
    void setPlayerId(int64_t playerId) { m_playerId = playerId; }
    void updatePlayerId(int64_t playerId);

    // Currencies and experience
    int64_t softCash() const { return m_softCash; }
    int64_t hardCash() const { return m_hardCash; }
    int64_t xp() const { return m_xp; }
    void setSoftCash(int64_t value);
    void setHardCash(int64_t value);
    void setXp(int64_t value);
    // Changes saturate at the 64-bit range instead of wrapping.
    void modifySoftCash(int64_t delta) { setSoftCash(saturatingSum(m_softCash, delta)); }
    void modifyHardCash(int64_t delta) { setHardCash(saturatingSum(m_hardCash, delta)); }
    static int64_t saturatingSum(int64_t value, int64_t delta);
    // Adds experience (saturating) and raises the level (one event and report per level).
    void grantXP(int32_t amount);
    // The highest level index a player may hold, so that the next one can be named.
    static constexpr int32_t kHighestLevel = std::numeric_limits<int32_t>::max() - 1;
    // The zero-based level index; the player sees level + 1.
    int32_t level() const { return m_level; }
    void setLevel(int32_t level) { m_level = level; }
    int64_t xpForNextLevel() const;
    bool atMaxLevel() const;
    float percentageProgressInLevel() const;
    float softCurrencyPurchaseRate() const;
    void sendProgressionAnalytic() const;

    // Tutorials
    void startTutorialForKey(const std::string& tutorialId);
    void resetCurrentTutorial();
    void completeCurrentTutorial();
    const std::string& currentTutorialId() const { return m_currentTutorialId; }
    const platform::Value& completedTutorials() const { return m_completedTutorials; }

    // Purchases: only the first one is recorded (and reported to install tracking).
    void recordPurchase_tier(double price, const std::string& currencyCode, int32_t tier);
    int32_t firstPurchaseTier() const { return m_firstPurchaseTier; }

    // Direct messages
    void viewedDirectMessage(const std::string& messageId);
    void clickedDirectMessageAction(const std::string& messageId);
    const platform::Value& directMessageActivity() const { return m_directMessageActivity; }

    // Check-ins (the check-in model marks the player dirty itself; a granted pack is
    // marked here)
    void decrementAvailableCheckins() { m_checkinData->decrementAvailableCheckins(); }
    void addCheckinPlaceToHistory(const QVPlaceProtocol& place) { m_checkinData->addCheckinPlaceToHistory(place); }
    void refreshCheckInState() { m_checkinData->refreshCheckInState(); }
    void grantCheckIns(int32_t count);

    // Held models
    const Ref<QVPlayerCheckIn>& checkinData() const { return m_checkinData; }
    const Ref<QVPlayerSocial>& social() const { return m_social; }
    // Whether some pet of the local stable has a vacation dream.
    static bool hasPetsWithVacationDreams();
    bool newSaveGameRequired() const { return m_newSaveGameRequired; }

    static std::string currentCountryCode();
    static std::string currentLanguageCode();

    // Persistence and migration
    static std::string classNameToPersist() { return "QVPlayerModel"; }
    static LPersistablePatchTable patchers();
    static platform::Value QVPlayerModelPatchToM1(platform::Value record);
    static platform::Value QVPlayerModelPatchToM2(platform::Value record);
    static bool wasDreamVacationCompletedInM0_dreamVacationGoalId(
        const platform::Value& goalData, const std::string& goalId);
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    void applyModelPatch_forModelVersion(const platform::Value& patchData, int versionIndex) override;

    std::string description() const override;

private:
    int64_t m_xp = 0;
    int32_t m_firstPurchaseTier = 0;
    int32_t m_level = 0;
    int64_t m_playerId = 0;
    int64_t m_softCash = 0;
    int64_t m_hardCash = 0;
    Ref<QVPlayerCheckIn> m_checkinData;
    std::string m_currentTutorialId;
    platform::Value m_completedTutorials = platform::Value::dictionary();
    platform::Value m_directMessageActivity = platform::Value::dictionary();
    bool m_newSaveGameRequired = false;
    Ref<QVPlayerSocial> m_social;
};
