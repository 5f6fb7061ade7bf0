// qv-social's own scenes and verbs: friends mapped across two players, a gift from one
// reaching the other's tracker and applied once, the server's grant and offer-wall
// messages applied once, and a tutorial played through the tracker.

#include "SocialProbe.h"

#include "base/network/LMessageCenter.h"
#include "base/network/LNetworkRequests.h"
#include "base/network/LPayloadMessage.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVTutorialDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "game/social/messages/QVMessage.h"
#include "game/store/rewards/LRewardDef.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "screens/panels/tutorial/QVTutorial.h"

#include <cstdlib>
#include <sstream>

using namespace platform;

namespace {

// Adds the probe's verbs and scenes to the registry when the program starts. Device verbs run
// inside a started game and work on the local player, its gift tracker and the inbox, while inject
// runs in the driver and posts to the server. A gift takes three launches: gift records and sends
// it, poll fetches it for the receiver, and apply-gifts pays its reward and informs the tracker.
// Scenes repeat verbs in fresh launches to show what the saved game and the server kept.
// kFriendGift is both the message type sent and the key for the tracker's waiting gifts.
constexpr const char* kFriendGift = "GrantFriendGift";

Ref<QVPlayerSocial> localSocial()
{
    return QVPlayerModel::localPlayer()->social();
}

// The count and the list come from two separate tracker calls, so the line shows both. A missing
// key and an empty list read the same: "none".
std::string giftsLine(const QVPlayerGiftTracker& tracker)
{
    std::string line = stringWithFormat("gifts waiting %d:", tracker.numCachedGiftsToApply(kFriendGift));
    auto found = tracker.receivedGiftsToApply().find(kFriendGift);
    if (found == tracker.receivedGiftsToApply().end() || found->second.empty())
        return line + " none";
    for (const Ref<QVCachedMessage>& gift : found->second)
        line += stringWithFormat(
            " #%lld from %@ (%@)", (long long)gift->msgId(), gift->payload().get("als"), gift->payload().get("rwd"));
    return line;
}

// "gift TO_PLAYER_ID": as the gifting screen sends one.
bool giftVerb(SocialDevice& device, const std::string& text)
{
    Ref<QVPlayerSocial> social = localSocial();
    // The text is looked up as a player id in the friends' mapping that start-up refreshed. 0
    // means that no user is known for it, and the verb fails, as there is nobody to send to.
    int64_t recipient = social->friendsList()->lorvexUserIdForGameCenterUserId(text);
    if (recipient == 0) {
        device.say("no friend who plays is " + text);
        return false;
    }
    QVPlayerGiftTracker& tracker = *social->giftTracker();
    // Having no free slot, or having already given to this friend, is a result to report and not a
    // failure. The gift scene relies on this when it sends the same gift twice.
    if (!tracker.canGiveGift() || tracker.hasGivenGiftToFriend(recipient)) {
        device.say(stringWithFormat("no gift for %@: %d slots, gifted already: %@", text, tracker.numAvailableGifts(),
            tracker.hasGivenGiftToFriend(recipient) ? "yes" : "no"));
        return true;
    }
    std::optional<Value> payload = QVGrantFriendGiftMessage::buildPayload();
    if (!payload)
        return false;
    // The slot is taken before the request goes out and given back below if sending fails, so the
    // tracker already counts the gift while the reply is awaited.
    tracker.recordGiftEvent(recipient);
    bool done = false;
    bool sent = false;
    // Both blocks set done to end the wait, but only the success block sets sent.
    LNetworkRequests::requestMessageSend_type_toUser_finishedBlock_failedBlock(
        toJSON(*payload), kFriendGift, recipient, [&](const Value&) { done = sent = true; },
        [&](const Error&) { done = true; });
    runDeviceUntil([&] { return done; }, 30);
    // This covers a refusal as well as 30 seconds without an answer, since sent stays false in
    // both cases. The recorded event is then removed, so that an unsent gift does not use up a
    // slot.
    if (!sent) {
        tracker.removeGiftEvent(recipient);
        device.say("the gift was not sent");
        return false;
    }
    device.say(stringWithFormat("sent a gift to %@ (user %lld): %@; %d slots left, next in %.0f s", text,
        (long long)recipient, toJSON(*payload), tracker.numAvailableGifts(), tracker.timeUntilNextAvailableGift()));
    return true;
}

// "poll": one inbox poll and the deletion batch that delivers what it brought.
bool pollVerb(SocialDevice& device, const std::string&)
{
    Ref<LMessageCenter> inbox = LMessageCenter::defaultCenter();
    QVPlayerModel& player = *QVPlayerModel::localPlayer();
    // The balances are read before the poll so that the report can show the difference that
    // delivery made.
    int64_t soft = player.softCash();
    int64_t hard = player.hardCash();
    // The server returns a message once its second has passed.
    runDeviceUntil([] { return false; }, 1.1);
    inbox->pollForMessages();
    // Without this wait the list below would be read before the reply had filled it.
    if (!runDeviceUntil([&] { return !inbox->pollPending(); }, 30))
        return false;
    size_t payloads = 0;
    // Lists what came and counts the payload messages only; messages of other kinds are printed
    // but do not enter the wait below.
    for (const Ref<LMessage>& message : inbox->incomingMessages()) {
        Ref<LPayloadMessage> payload = dynamicRefCast<LPayloadMessage>(message);
        device.say("message " + message->description()
            + (payload ? (payload->acceptsSender() ? ", sender accepted" : ", sender refused") : ""));
        payloads += payload ? 1 : 0;
    }
    // Gives the payload messages up to 5 seconds to reach the pending deletions, so that one batch
    // takes them together. With none the condition holds at once. The result is not checked: after
    // the limit the batch goes out with what is there.
    runDeviceUntil([&] { return inbox->pendingDeletedMessages().size() >= payloads; }, 5);
    inbox->deletePendingMessages();
    if (!runDeviceUntil([&] { return !inbox->deletePending(); }, 30))
        return false;
    // The + flag prints the sign of a gain as well: hard cash going from 100 to 125 shows as "hard
    // +25", and no change as "+0".
    device.say(stringWithFormat("delivered: soft %+lld hard %+lld", (long long)(player.softCash() - soft),
        (long long)(player.hardCash() - hard)));
    for (const Ref<AlertView>& alert : AlertView::visibleAlerts())
        device.say("alert \"" + alert->title() + "\" \"" + alert->message() + "\"");
    device.say(giftsLine(*localSocial()->giftTracker()));
    return true;
}

// "apply-gifts": as the received-gifts screen's OK button does; the town takes each
// grant-reward event and pays its reward.
bool applyGiftsVerb(SocialDevice& device, const std::string&)
{
    QVPlayerGiftTracker& tracker = *localSocial()->giftTracker();
    QVPlayerModel& player = *QVPlayerModel::localPlayer();
    int64_t soft = player.softCash();
    int64_t xp = player.xp();
    // This observer plays the town's part and pays the rewards, so it must be in place before the
    // first gift is announced. It captures the device by reference and is removed before the verb
    // returns.
    Ref<Object> observer = NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        QVGameEvent::kGrantReward, nullptr, [&device](Notification& event) {
            Ref<QVGrantRewardNotificationData> grant = dynamicRefCast<QVGrantRewardNotificationData>(event.object());
            if (!grant)
                return;
            // A reward that cannot be resolved prints as "?", but the grant is still asked to pay.
            Ref<LRewardDef> reward = LRewardDef::resolve(grant->rewardDef());
            device.say("grant-reward " + (reward ? reward->definitionIdentifier() : std::string("?")));
            grant->grantImmediateReward();
        });
    // The list is kept in a local, so the gifts handed to the tracker at the end are the very ones
    // walked here.
    std::vector<Ref<QVCachedMessage>> gifts = tracker.getGiftsToApply(kFriendGift);
    for (const Ref<QVCachedMessage>& gift : gifts) {
        // Each gift's payload yields a reward definition, which goes out as an event for the
        // observer above. A gift without one is reported, yet it stays in the list and so is part
        // of the "applied" count.
        if (Ref<LRewardDef> reward = QVGrantFriendGiftMessage::giftReward(gift->payload()))
            QVGameNotifications::notifyGrantReward(QVGrantRewardNotificationData::createForDef(reward));
        else
            device.say("no gift reward in #" + std::to_string(gift->msgId()));
    }
    // Tells the tracker which gifts were granted, after their events were sent. A launch that
    // finds none waiting prints "applied 0 gifts: soft +0 xp +0".
    tracker.informGrantedGiftsOfType_gifts(kFriendGift, gifts);
    NotificationCenter::defaultCenter().removeObserver(*observer);
    device.say(stringWithFormat("applied %d gifts: soft %+lld xp %+lld", int(gifts.size()),
        (long long)(player.softCash() - soft), (long long)(player.xp() - xp)));
    device.say(giftsLine(tracker));
    return true;
}

// "tutorial ID": started, each step shown and ended in turn, to its completion.
bool tutorialVerb(SocialDevice& device, const std::string& text)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Kept to the end of the launch.
    static Ref<Object> completed, changed;
    // Both observers are added before the tutorial starts, so its first state change is seen too.
    // Their blocks hold the device by reference, so it has to outlive them.
    completed = center.addObserverForName_object_usingBlock(QVTutorial::kTutorialCompletedNotification, nullptr,
        [&device](Notification&) { device.say("event qv_tutorial_completed"); });
    changed = center.addObserverForName_object_usingBlock(
        QVTutorial::kTutorialStateChangedNotification, nullptr, [&device](Notification& event) {
            device.say("event RQTutorialStateChangedNotification "
                + event.userInfo().get(QVTutorial::kTutorialStateChangeKey).stringValue());
        });
    // A tutorial that cannot start is reported, with whether it is complete, and counts as a
    // successful verb. The tutorial scene repeats its line to arrive here.
    if (!QVTutorial::canStartNewTutorialForId(text)) {
        device.say("tutorial " + text
            + " cannot start (complete: " + (QVTutorial::tutorialComplete(text) ? "yes" : "no") + ")");
        return true;
    }
    QVTutorial::startNewTutorialForId(text);
    int guard = 0;
    // Ends when the tutorial is no longer active or after 200 steps, so one that never finishes
    // cannot hang the launch. The line after the loop then shows whether it completed.
    while (QVTutorial::isTutorialActive(text) && guard++ < 200) {
        int32_t step = QVTutorial::currentStepOfShared();
        device.say(stringWithFormat("tutorial %@ step %d", text, step));
        // The player does what the step asks; the step ends.
        QVTutorial::incrementTutorialStep();
    }
    // The current tutorial id is in quotes so that an empty one stays visible as "".
    device.say(stringWithFormat("tutorial %@ complete: %@; current \"%@\"", text,
        QVTutorial::tutorialComplete(text) ? "yes" : "no", QVPlayerModel::localPlayer()->currentTutorialId()));
    return true;
}

// "inject DEVICE TYPE FROM BODY": a message for the device's player, stored by the server.
bool injectVerb(SocialProbe& probe, const std::string& text)
{
    // The first three words are taken by spaces and the rest of the line is the body, which may
    // hold spaces itself. From "a GrantReward 0 {...}" come device a, type GrantReward, sender 0
    // and the JSON text.
    std::istringstream words(text);
    std::string device, type, from;
    words >> device >> type >> from;
    std::string body;
    std::getline(words, body);
    // getline leaves the space that followed the sender, so the leading blanks are cut off. A line
    // that ends after the sender gets an empty JSON object.
    body = body.empty() ? "{}" : body.substr(body.find_first_not_of(' '));
    // The ids come from the devices' own launches, so a device that has not been launched in this
    // scene has no user to address.
    auto user = probe.userIds.find(device);
    if (user == probe.userIds.end() || type.empty() || from.empty()) {
        std::fprintf(stderr, "qv-social: inject %s: launch the device first and name TYPE FROM BODY\n", text.c_str());
        return false;
    }
    // The body goes in as a string, not as a nested object, so the JSON text of the message is
    // itself quoted inside the request.
    Value message = Value::dictionary(
        { { "toUserId", user->second }, { "fromUserId", int64_t(std::strtoll(from.c_str(), nullptr, 10)) },
            { "messageType", type }, { "body", body } });
    Value reply = probe.control("POST", "messages", toJSON(message));
    std::printf("server injected %s #%lld for %s from %s: %s\n", type.c_str(), (long long)reply["id"].longLongValue(),
        device.c_str(), from.c_str(), body.c_str());
    // A failed control call gives null, which has no integer id, so the verb fails in that case as
    // well.
    return reply["id"].isInteger();
}

// The prefix gives each scene its own players: "G:1001" makes "G:100101" for Mira and "G:100102"
// for Pip. "Nobody", ending in 99, is in Mira's list but belongs to neither device, so that one
// friend is without a launch.
std::map<std::string, Value> twoFriends(const std::string& prefix)
{
    return {
        { "a", socialIdentity(prefix + "01", "Mira", { { prefix + "02", "Pip" }, { prefix + "99", "Nobody" } }) },
        { "b", socialIdentity(prefix + "02", "Pip", { { prefix + "01", "Mira" } }) },
    };
}

SocialRegistrar socialScenes([] {
    // Does nothing itself: the start-up and the save around every device verb are all that
    // "launch" is for.
    SocialRegistry::deviceVerbs()["launch"] = [](SocialDevice&, const std::string&) { return true; };
    SocialRegistry::deviceVerbs()["gift"] = giftVerb;
    SocialRegistry::deviceVerbs()["poll"] = pollVerb;
    SocialRegistry::deviceVerbs()["apply-gifts"] = applyGiftsVerb;
    SocialRegistry::deviceVerbs()["tutorial"] = tutorialVerb;
    SocialRegistry::probeVerbs()["inject"] = injectVerb;

    std::vector<SocialScene>& scenes = SocialRegistry::scenes();
    // Device a is launched again after b because b had not yet logged in during a's first launch;
    // only the second refresh can find both.
    scenes.push_back({ "friends", "two players link their logins and find each other as friends who play",
        "0 launch a\n"
        "1 launch b\n"
        "2 launch a\n"
        "3 end\n",
        twoFriends("G:1001") });
    // Each verb appears twice: the second gift should meet the taken slot, the second poll should
    // bring nothing new, and the second apply-gifts should find nothing waiting.
    scenes.push_back({ "gift", "b sends a a gift; a receives it once, applies it once, and b's slot is taken",
        "0 launch a\n"
        "1 launch b\n"
        "2 launch a\n"
        "3 gift b a\n"
        "4 gift b a\n"
        "5 poll a\n"
        "6 poll a\n"
        "7 apply-gifts a\n"
        "8 apply-gifts a\n"
        "9 end\n",
        twoFriends("G:1002") });
    // Sender 0 is the server and 77 a plain user, so the same GrantReward type is tried from both.
    // The friend gift names user 78 in its body but comes from 77. The second poll shows whether
    // anything is delivered twice.
    scenes.push_back({ "messages", "the server's grant and offer-wall messages, and refused senders, applied once",
        "0 launch a\n"
        "1 inject a GrantReward 0 {\"rewardDef\":\"reward_gift\",\"alertMsgKey\":\"global.okButton\"}\n"
        "1 inject a free_gift 0 {\"source\":\"ofw\",\"hardCurrency\":25,\"title\":\"Free gems\","
        "\"text\":\"25 gems from the offer wall\",\"sourceTxId\":\"tx-25\"}\n"
        "1 inject a GrantReward 77 {\"rewardDef\":\"reward_gift\"}\n"
        "1 inject a GrantFriendGift 77 {\"als\":\"Mallory\",\"uid\":78,\"rwd\":\"reward_gift\"}\n"
        "2 poll a\n"
        "3 poll a\n"
        "4 end\n",
        twoFriends("G:1003") });
    // The second line runs in a new launch, so it finds the tutorial complete only if the first
    // one's saved game kept that.
    scenes.push_back({ "tutorial", "the intro tutorial started, advanced step by step and completed in the tracker",
        "0 tutorial a intro_tutorial_m3\n"
        "1 tutorial a intro_tutorial_m3\n"
        "2 end\n",
        twoFriends("G:1004") });
});

} // namespace
