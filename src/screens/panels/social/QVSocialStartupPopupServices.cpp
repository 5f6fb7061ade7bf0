/*
 * Answers the town's start-up popup questions from the message definitions and the gift tracker,
 * reading them afresh on each call and keeping no state of its own.
 */
#include "screens/panels/social/QVSocialStartupPopupServices.h"

#include "game/model/definitions/LDirectMessageDef.h"
#include "game/model/saved/QVPlayerGiftTracker.h"
#include "game/social/messages/QVMessage.h"
#include "platform/foundation/Services.h"

void QVSocialStartupPopupServices::registerServices()
{
    platform::Services::set<QVStartupPopupServices>(makeRef<QVSocialStartupPopupServices>());
}

std::vector<QVDirectMessageInfo> QVSocialStartupPopupServices::directMessages()
{
    std::vector<QVDirectMessageInfo> messages;
    const LGameDefinition::Table* all = LDirectMessageDef::allDefinitions();
    if (!all)
        return messages;
    // Entries that are not direct messages are skipped; disabled or expired ones stay in, with
    // their flag and dates, for the caller to judge.
    for (const auto& [identifier, definition] : *all) {
        Ref<LDirectMessageDef> message = dynamicRefCast<LDirectMessageDef>(definition);
        if (!message)
            continue;
        messages.push_back({ identifier, message->enabled(), message->startDate(), message->expirationDate(),
            message->visibilityExpression() });
    }
    return messages;
}

bool QVSocialStartupPopupServices::hasGiftsToApply()
{
    Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
    // A missing tracker counts as no gifts.
    return tracker && tracker->numCachedGiftsToApply(QVGrantFriendGiftMessage::messageType()) > 0;
}
