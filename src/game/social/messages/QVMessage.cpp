/*
 * Registers three message classes with the message center and carries out their payloads: a reward
 * granted at once, a friend's gift handed to the gift tracker, or hard currency credited to the
 * player. The friend gift has both ends here: buildPayload writes the "uid" and "rwd" entries that
 * acceptsSender and giftReward check on the receiving side. Definitions, tuning and the local
 * player are looked up when a method runs, so the methods keep no state of their own.
 */
#include "game/social/messages/QVMessage.h"

#include "base/core/LLogMacro.h"
#include "base/network/LMessageCenter.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVGiftingDefaultDef.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPlayerGiftTracker.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/rewards/LRewardDef.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"
#include "platform/services/LocalPlayer.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cctype>

namespace {

// Without a string table the key itself is returned, so a caller gets some text to show in either
// case.
std::string stringFor(std::string_view key)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey(key) : std::string(key);
}

void showAlert(const std::string& title, const std::string& message)
{
    auto alert = makeRef<platform::AlertView>(
        title, message, nullptr, stringFor("global.okButton"), std::vector<std::string> {});
    alert->show();
}

} // namespace

void QVMessage::registerQVMessages()
{
    Ref<LMessageCenter> inbox = LMessageCenter::defaultCenter();
    inbox->registerMessageClass<QVGrantRewardMessage>();
    inbox->registerMessageClass<QVGrantFriendGiftMessage>();
    inbox->registerMessageClass<QVGrantFreeGiftMessage>();
}

void QVGrantRewardMessage::deliverPayload()
{
    const platform::Value& body = bodyDictionary();
    const std::string& rewardId = body.get("rewardDef").stringValue();
    // An unknown id comes back as the fallback reward: nothing is granted then.
    Ref<LRewardDef> rewardDef = rewardId.empty() ? nullptr : LRewardDef::definition(rewardId);
    // Comparing identifiers is what tells the fallback from the reward asked for: asking for "a"
    // and getting a definition named "b" ends here, just as a null does. An empty id skips the
    // lookup and ends in the same branch.
    if (!rewardDef || rewardDef->definitionIdentifier() != rewardId) {
        LLOG_ERROR(
            LogGroup::QVMessage, "GrantReward message %lld names no reward \"%@\"", (long long)messageID(), rewardId);
        return;
    }
    Ref<QVGrantRewardNotificationData> grant = QVGrantRewardNotificationData::createForDef(rewardDef);
    // The whole body, "rewardDef" and "alertMsgKey" included, is copied before the grant, so the
    // entries are already in the context when grantImmediateReward runs.
    for (const platform::Value::Entry& entry : body.dictionaryEntries())
        grant->rewardContext().set(entry.key, entry.value);
    grant->grantImmediateReward();
    const platform::Value& alertKey = body.get("alertMsgKey");
    if (alertKey.isString() && !alertKey.stringValue().empty()) {
        Ref<LStringTable> strings = LStringTable::sharedStrings();
        // With no string table the alert shows the bare key, with no placeholders filled.
        std::string text
            = strings ? strings->stringForKey_dataSource(alertKey.stringValue(), body) : alertKey.stringValue();
        showAlert({}, text);
    }
}

bool QVGrantFriendGiftMessage::acceptsSender()
{
    int64_t sender = fromUserID();
    if (sender == 0)
        return false;
    // A gift names its sender; the server stamps who really sent it. They must agree.
    const platform::Value& claimed = bodyDictionary().get("uid");
    // The type is tested as well as the value: for sender 42 the number 42 passes, while the text
    // "42" is refused.
    if (!claimed.isNumber() || claimed.longLongValue() != sender)
        return false;
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (player && player->playerId() == sender)
        return false;
    return giftReward(bodyDictionary()) != nullptr;
}

Ref<LRewardDef> QVGrantFriendGiftMessage::giftReward(const platform::Value& body)
{
    const platform::Value& named = body.get("rwd");
    Ref<QVGiftingDefaultDef> tuning = QVGiftingDefaultDef::loadedDefault();
    // The test for an empty name matters when the tuning's own id is empty too, because the two
    // would then compare equal.
    if (!named.isString() || !tuning || named.stringValue().empty() || named.stringValue() != tuning->giftRewardDefId())
        return nullptr;
    // An unknown id comes back as the fallback reward.
    Ref<LRewardDef> reward = LRewardDef::definition(named.stringValue());
    return reward && reward->definitionIdentifier() == named.stringValue() ? reward : nullptr;
}

// Grants nothing itself: the message is passed on to the tracker. Without a tracker the log line
// is the only result.
void QVGrantFriendGiftMessage::deliverPayload()
{
    Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
    if (!tracker) {
        LLOG_ERROR(LogGroup::QVMessage, "No player to keep the gift %@", description());
        return;
    }
    tracker->cachePendingGift(*this);
}

// A missing local player also gives nullopt, since "uid" could not be filled. The id is written as
// a number because acceptsSender refuses other types.
std::optional<platform::Value> QVGrantFriendGiftMessage::buildPayload()
{
    Ref<platform::LocalPlayer> localPlayer = platform::LocalPlayer::shared();
    std::string alias = localPlayer ? localPlayer->player().alias : std::string();
    Ref<QVGiftingDefaultDef> tuning = QVGiftingDefaultDef::loadedDefault();
    std::string rewardId = tuning ? tuning->giftRewardDefId() : std::string();
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (alias.empty() || rewardId.empty() || !player)
        return std::nullopt;
    return platform::Value::dictionary({ { "als", alias },
        { "uid", platform::Value(static_cast<long long>(player->playerId())) }, { "rwd", rewardId } });
}

void QVGrantFreeGiftMessage::deliverPayload()
{
    const platform::Value& body = bodyDictionary();
    if (body.empty())
        return;
    std::string source = body.get("source").stringValue();
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF, which a plain char can hold. "ofw" and "Ofw" both become "OFW".
    std::transform(source.begin(), source.end(), source.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // Another source leaves before the analytics call, so it credits nothing and records nothing.
    if (source != kOfferWallSourceCode)
        return;
    int64_t amount = body.get("hardCurrency").longLongValue();
    // An amount of 0 or less changes no balance and shows no alert, yet still reaches the event
    // below, where 0 is recorded as "0".
    if (amount > 0) {
        if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer())
            player->modifyHardCash(amount);
        showAlert(body.get("title").stringValue(), body.get("text").stringValue());
    }
    platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEvent(
        kOfferWallAnalyticsCategory, "FreeBucks", body.get("sourceTxId").stringValue(), std::to_string(amount));
}
