/*
 * Holds the player's level, experience, currencies, tutorials and message activity, and owns the
 * check-in and social models. Experience becomes levels in grantXP, which walks the level curve
 * and reports each step. An old record first passes through the patchers, which rewrite its keys,
 * then through initUsingLoader, which replaces unusable values, then didDeserialize, which closes
 * an interrupted tutorial. Old goals the patchers can only set aside wait for
 * applyModelPatch_forModelVersion, which needs the pets. Levels count from 0, and the level
 * reported to analytics is one higher.
 */
#include "game/model/saved/QVPlayerModel.h"

#include "base/core/LLogMacro.h"
#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/QVLevelCurveDef.h"
#include "game/model/definitions/QVPlayerDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVCheckinRecordLoading.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPetDefStats.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerCheckIn.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "game/model/saved/QVPurchaseReportServices.h"
#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kNewSaveGameRequiredKey = "__R1Migration_NewSaveGameRequired__";

std::string changeCase(std::string text, int (*convert)(int))
{
    // The unsigned char parameter matters: passing a negative char to toupper or tolower is
    // undefined.
    std::transform(text.begin(), text.end(), text.begin(), [convert](unsigned char c) { return char(convert(c)); });
    return text;
}

size_t levelCount()
{
    Ref<QVLevelCurveDef> curve = QVLevelCurveDef::defaultLevelCurve();
    return curve ? curve->levels().size() : 0;
}

} // namespace

QV_DEFINE_CLASS(QVPlayerModel, QVPersistableGameModel, builder)
{
    // What content expressions read of the player ("level >= 1", "softCash").
    builder.property("level", &QVPlayerModel::level);
    builder.property("xp", &QVPlayerModel::xp);
    builder.property("softCash", &QVPlayerModel::softCash);
    builder.property("hardCash", &QVPlayerModel::hardCash);
    builder.property("playerId", &QVPlayerModel::playerId);
    builder.property("firstPurchaseTier", &QVPlayerModel::firstPurchaseTier);
    builder.property("currentTutorialId", &QVPlayerModel::currentTutorialId);
    builder.property("completedTutorials", &QVPlayerModel::completedTutorials).ofClass("NSDictionary");
    builder.property("directMessageActivity", &QVPlayerModel::directMessageActivity).ofClass("NSDictionary");
}

Ref<QVPlayerModel> QVPlayerModel::localPlayer()
{
    return QVSaveGame::localPlayer();
}

Ref<QVPlayerModel> QVPlayerModel::createDefaultPlayer(int64_t playerId)
{
    Ref<QVPlayerModel> player = makeRef<QVPlayerModel>();
    player->m_checkinData = QVPlayerCheckIn::createForNewGame();
    player->m_social = makeRef<QVPlayerSocial>();
    LDefinitionProxy<QVPlayerDefaultDef> defaults = QVPlayerDefaultDef::getDefault();
    player->m_softCash = defaults->initialSoftCash();
    player->m_hardCash = defaults->initialHardCash();
    // The starting experience is stored directly rather than through grantXP, so no level-up is
    // announced and the level keeps its initial value.
    player->m_xp = defaults->initialXP();
    player->m_playerId = playerId;
    return player;
}

void QVPlayerModel::updatePlayerId(int64_t playerId)
{
    if (playerId != m_playerId)
        m_playerId = playerId;
}

void QVPlayerModel::setSoftCash(int64_t value)
{
    if (value == m_softCash)
        return;
    m_softCash = value;
    markDirty();
}

void QVPlayerModel::setHardCash(int64_t value)
{
    if (value == m_hardCash)
        return;
    m_hardCash = value;
    markDirty();
}

void QVPlayerModel::setXp(int64_t value)
{
    if (value == m_xp)
        return;
    m_xp = value;
    markDirty();
}

int64_t QVPlayerModel::saturatingSum(int64_t value, int64_t delta)
{
    int64_t sum = 0;
    // Overflow needs both operands to have the same sign, so the sign of delta tells which end was
    // passed. The maximum plus 5 stays the maximum instead of wrapping to a negative amount.
    if (!__builtin_add_overflow(value, delta, &sum))
        return sum;
    return delta > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

void QVPlayerModel::grantXP(int32_t amount)
{
    setXp(saturatingSum(m_xp, amount));
    // One grant can pass several levels, each announced on its own. If levels 1, 2 and 3 need 100,
    // 250 and 500 xp, a player at level 0 with 90 who gets 200 reaches 290, rises to 1, then 2,
    // and stops. The loop also ends where the curve has no next entry.
    while (m_level < kHighestLevel) {
        Ref<QVLevelEntryDef> next = QVLevelCurveDef::getLevelEntryForLevel(static_cast<uint32_t>(m_level + 1));
        if (!next || m_xp < next->xpRequired())
            return;
        setLevel(m_level + 1);
        markDirty();
        QVGameNotifications::notifyLevelUp(static_cast<uint32_t>(m_level));
        sendProgressionAnalytic();
    }
}

int64_t QVPlayerModel::xpForNextLevel() const
{
    Ref<QVLevelEntryDef> next = QVLevelCurveDef::getLevelEntryForLevel(static_cast<uint32_t>(m_level + 1));
    return next ? next->xpRequired() - m_xp : 0;
}

bool QVPlayerModel::atMaxLevel() const
{
    // Levels start at 0, so a curve of 30 entries tops out at 29. Without a curve the bound is -1
    // and the player counts as being at the top.
    return m_level >= static_cast<int64_t>(levelCount()) - 1;
}

float QVPlayerModel::percentageProgressInLevel() const
{
    int64_t count = static_cast<int64_t>(levelCount());
    // The index stops at the last entry. With 10 entries a player at level 9 gets 9 again, so both
    // thresholds match and the result below is 1. An empty curve gives -1, which must not be cast
    // to an unsigned level.
    int64_t nextIndex = (m_level + 1 < count - 1) ? m_level + 1 : count - 1;
    Ref<QVLevelEntryDef> current = QVLevelCurveDef::getLevelEntryForLevel(static_cast<uint32_t>(m_level));
    Ref<QVLevelEntryDef> next
        = nextIndex >= 0 ? QVLevelCurveDef::getLevelEntryForLevel(static_cast<uint32_t>(nextIndex)) : nullptr;
    int64_t currentXp = current ? current->xpRequired() : 0;
    int64_t nextXp = next ? next->xpRequired() : 0;
    // Equal thresholds would make the division below divide by zero. With 100 and 300 as
    // thresholds, 150 xp gives 50 / 200, or 0.25.
    if (nextXp == currentXp)
        return 1.0f;
    return static_cast<float>(m_xp - currentXp) / static_cast<float>(nextXp - currentXp);
}

float QVPlayerModel::softCurrencyPurchaseRate() const
{
    Ref<QVLevelEntryDef> entry = QVLevelCurveDef::getLevelEntryForLevel(static_cast<uint32_t>(m_level));
    if (!entry || entry->softCurrencyPurchaseRate() < 1.0f)
        return 1.0f;
    return entry->softCurrencyPurchaseRate();
}

void QVPlayerModel::sendProgressionAnalytic() const
{
    // The stored level counts from 0 and the reported one from 1, so m_level 4 is sent as "5". Up
    // to shown level 10 an event with the level in its name follows, here "LevelUp_5"; from 11 on
    // the plain event goes alone.
    std::string shownLevel = std::to_string(m_level + 1);
    platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEvent(
        "Progression", "LevelUp", std::nullopt, shownLevel);
    if (m_level + 1 <= 10)
        platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEvent(
            "Progression", "LevelUp_" + shownLevel, std::nullopt, shownLevel);
}

void QVPlayerModel::startTutorialForKey(const std::string& tutorialId)
{
    m_currentTutorialId = tutorialId;
    markDirty();
}

void QVPlayerModel::resetCurrentTutorial()
{
    m_currentTutorialId.clear();
    markDirty();
}

void QVPlayerModel::completeCurrentTutorial()
{
    // The dictionary serves as a set, with the id as both key and value. The entry must be made
    // before resetCurrentTutorial, which clears the id and also marks the model dirty.
    m_completedTutorials.set(m_currentTutorialId, platform::Value(m_currentTutorialId));
    resetCurrentTutorial();
}

void QVPlayerModel::recordPurchase_tier(double price, const std::string& currencyCode, int32_t tier)
{
    // A tier other than 0 means a purchase is already on record; later calls then change nothing
    // and send no report.
    if (m_firstPurchaseTier != 0)
        return;
    m_firstPurchaseTier = tier;
    markDirty();
    platform::Services::get<QVPurchaseReportServices>()->reportPurchase(
        std::to_string(m_playerId), price, currencyCode);
}

void QVPlayerModel::grantCheckIns(int32_t count)
{
    m_checkinData->grantCheckIns(count);
    markDirty();
}

void QVPlayerModel::viewedDirectMessage(const std::string& messageId)
{
    platform::Value entry = m_directMessageActivity.get(messageId);
    if (!entry.isDictionary())
        entry = platform::Value::dictionary(
            { { "timesShown", platform::Value(0) }, { "actionClicked", platform::Value(false) } });
    entry.set("timesShown", platform::Value(entry.get("timesShown").intValue() + 1));
    m_directMessageActivity.set(messageId, std::move(entry));
    markDirty();
}

void QVPlayerModel::clickedDirectMessageAction(const std::string& messageId)
{
    // A click implies the message was shown. Without an entry the view is recorded first, leaving
    // timesShown at 1, and the entry is then read again to set the click.
    if (!m_directMessageActivity.get(messageId).isDictionary())
        viewedDirectMessage(messageId);
    platform::Value entry = m_directMessageActivity.get(messageId);
    entry.set("actionClicked", platform::Value(true));
    m_directMessageActivity.set(messageId, std::move(entry));
    markDirty();
}

std::string QVPlayerModel::currentCountryCode()
{
    // "en_US" -> "US"; a locale without a region gives "".
    std::string identifier = platform::Locale::currentIdentifier();
    size_t separator = identifier.find_first_of("_-");
    std::string region = separator == std::string::npos ? std::string() : identifier.substr(separator + 1);
    // The second cut drops what follows the region: "de_DE@currency=EUR" leaves "DE@currency=EUR"
    // after the first cut, then "DE".
    region = region.substr(0, region.find_first_of("@._-"));
    return changeCase(region, ::toupper);
}

std::string QVPlayerModel::currentLanguageCode()
{
    return changeCase(QVGameUtilities::language(), ::tolower);
}

// ---- Persistence and migration ----------------------------------------------------------

LPersistablePatchTable QVPlayerModel::patchers()
{
    // The order matters: index 0 is the M1 step that applyModelPatch_forModelVersion checks for,
    // and the M2 step may meet completed tutorials written by the M1 step.
    return { QVPlayerModelPatchToM1, QVPlayerModelPatchToM2, nullptr };
}

platform::Value QVPlayerModel::QVPlayerModelPatchToM1(platform::Value record)
{
    // The old goals are set aside, since the dreams they turn into belong to the pets and not to
    // this record; applyModelPatch_forModelVersion reads them from goalManagerData.
    platform::Value patchData = platform::Value::dictionary();
    if (const platform::Value* goals = record.find("glmn"))
        patchData.set("goalManagerData", *goals);
    record.set("__patch_model_to_m1__", std::move(patchData));
    // Players far enough into the old tutorial keep their progress as the new tutorials.
    if (record.get("tstk").intValue() > 16) {
        platform::Value completed = platform::Value::dictionary();
        for (const char* id : { "intro_tutorial_m3", "assign_pet_business", "train_intro", "train_journey", "open_menu",
                 "delight", "decorate_dream", "move_in_dream", "expansion_dream", "collect_dream" })
            completed.set(id, platform::Value(id));
        record.set("tutCmplt", std::move(completed));
    } else {
        // With tstk at 16 or less no completed tutorials are written and the record asks for a new
        // game instead; initUsingLoader turns this mark into m_newSaveGameRequired.
        record.set(kNewSaveGameRequiredKey, platform::Value(true));
    }
    return record;
}

platform::Value QVPlayerModel::QVPlayerModelPatchToM2(platform::Value record)
{
    platform::Value completed = record.get("tutCmplt");
    if (completed.isDictionary() && completed.contains("welcome_tutorial")) {
        completed.remove("welcome_tutorial");
        completed.set(kIntroTutorialId, platform::Value(kIntroTutorialId));
    }
    if (!completed.isNull())
        record.set("tutCmplt", std::move(completed));
    // The tutorial in progress is renamed too. initUsingLoader then finds kIntroTutorialId as the
    // current one and sets m_newSaveGameRequired.
    if (record.get("tutId").isString() && record.get("tutId").stringValue() == "welcome_tutorial")
        record.set("tutId", platform::Value(kIntroTutorialId));
    return record;
}

bool QVPlayerModel::wasDreamVacationCompletedInM0_dreamVacationGoalId(
    const platform::Value& goalData, const std::string& goalId)
{
    if (goalData.get("compIds").get(goalId).boolValue())
        return true;
    // A goal not listed as completed still counts once its first criterion has progress: critProg
    // starting with 2 counts as done, while one that is empty or starts with 0 does not.
    const platform::Value& progress = goalData.get("actvGls").get(goalId).get("critProg");
    if (progress.empty())
        return false;
    return progress.at(0).intValue() > 0;
}

void QVPlayerModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    // Written as required: a record without it (damaged, or edited) starts with the
    // check-ins a new player has, rather than failing the first save.
    m_checkinData = QVLoadCheckinRecord<QVPlayerCheckIn>(loader, "chkn");
    if (!m_checkinData)
        m_checkinData = QVPlayerCheckIn::createForNewGame();
    // Amounts and the level no play can make negative are held at 0; the level stays
    // below the top of its range so that the next one can always be named.
    auto nonNegative = [this](int64_t value, const char* key) {
        // A replaced value marks the model dirty so that the correction reaches the save. A stored
        // -5 becomes 0 and is logged.
        if (value >= 0)
            return value;
        LLOG_ERROR(LogGroup::Player, "Saved player's \"%@\" is %lld; set to 0", key, static_cast<long long>(value));
        markDirty();
        return int64_t(0);
    };
    m_xp = nonNegative(loader.numberForKey("xp").longLongValue(), "xp");
    m_level = int32_t(std::min<int64_t>(nonNegative(loader.numberForKey("level").intValue(), "level"), kHighestLevel));
    m_playerId = loader.numberForKey("player_id").longLongValue();
    m_softCash = nonNegative(loader.numberForKey("soft_cash").longLongValue(), "soft_cash");
    m_hardCash = nonNegative(loader.numberForKey("hard_cash").longLongValue(), "hard_cash");
    platform::Value completed = loader.dictionaryForKey("tutCmplt");
    m_completedTutorials = completed.isDictionary() ? completed : platform::Value::dictionary();
    m_currentTutorialId = loader.stringForKey("tutId").stringValue();
    m_firstPurchaseTier = loader.numberForKey("firstPurch").intValue();
    platform::Value activity = loader.dictionaryForKey("dma_act_m3");
    m_directMessageActivity = activity.isDictionary() ? activity : platform::Value::dictionary();
    m_social = loader.objectForKey<QVPlayerSocial>("social_m3");
    // With the new object in place m_social is not null after a load, and the dirty mark gets it
    // saved.
    if (!m_social) {
        m_social = makeRef<QVPlayerSocial>();
        markDirty();
    }
    // This must be decided before pass 1 of didDeserialize, which completes the current tutorial
    // and clears its id. A game left during the intro tutorial, or marked by the M1 patch, gets
    // the flag.
    m_newSaveGameRequired
        = m_currentTutorialId == kIntroTutorialId || loader.numberForKey(kNewSaveGameRequiredKey).boolValue();
}

void QVPlayerModel::persist(LPersistableObjectArchiver& archiver)
{
    // The keys must match those read in initUsingLoader. The new-game mark is not among them,
    // since the flag is worked out from the record at each load.
    archiver.setObject_forKey(platform::Value(m_checkinData), "chkn");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_xp)), "xp");
    archiver.setNumber_forKey(platform::Value(m_level), "level");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_playerId)), "player_id");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_softCash)), "soft_cash");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_hardCash)), "hard_cash");
    archiver.setDictionary_forKey(m_completedTutorials, "tutCmplt");
    archiver.setText_forKey(m_currentTutorialId, "tutId");
    archiver.setNumber_forKey(platform::Value(m_firstPurchaseTier), "firstPurch");
    archiver.setDictionary_forKey(m_directMessageActivity, "dma_act_m3");
    archiver.setObject_forKey_required(platform::Value(m_social), "social_m3", false);
    QVPersistableGameModel::persist(archiver);
}

void QVPlayerModel::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    // An interrupted tutorial counts as done after a restart.
    if (pass == 1 && !m_currentTutorialId.empty())
        completeCurrentTutorial();
    if (m_social)
        m_social->didDeserialize(pass);
}

void QVPlayerModel::applyModelPatch_forModelVersion(const platform::Value& patchData, int versionIndex)
{
    // Only the M1 step sets data aside, so the other step has nothing to apply here.
    if (versionIndex != 0)
        return;
    // The old vacation goals become completed vacation dreams of the pets.
    const platform::Value& goals = patchData.get("goalManagerData");
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!stable)
        return;
    for (const Ref<QVPetModel>& pet : stable->pets()) {
        Ref<QVPetDefStats> stats = stable->petDefStatsForPetDef(pet->petDefReference());
        if (!stats)
            continue;
        // The dreams are created first so that the loop below has some to visit. A dream's id is
        // also the id of the old goal it replaces, which is how the two are matched.
        stats->createPetDreams(*pet);
        for (const Ref<QVDreamModel>& dream : stats->getPetDreamsForMask(QVPetModel::kVacationDreamType)) {
            if (wasDreamVacationCompletedInM0_dreamVacationGoalId(goals, dream->dreamId()))
                dream->completeDream();
        }
    }
}

bool QVPlayerModel::hasPetsWithVacationDreams()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable && stable->hasPetsWithVacationDreams();
}

std::string QVPlayerModel::description() const
{
    return platform::stringWithFormat("<QVPlayerModel id=%lld level=%d xp=%lld soft=%lld hard=%lld tutorial=\"%@\">",
        static_cast<long long>(m_playerId), m_level, static_cast<long long>(m_xp), static_cast<long long>(m_softCash),
        static_cast<long long>(m_hardCash), m_currentTutorialId);
}
