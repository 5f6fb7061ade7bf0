/*
 * Links an emote to a town object and turns a tap on its bubble into loot or an ordinary tap.
 * attachEmote hangs the bubble on the object, and a clickable bubble calls back into dropLoot.
 * There m_emoteClicked decides whether the reward can still be granted or the tap goes on to the
 * town's current state.
 */
#include "screens/town/ai/QVEmoteLootTarget.h"

#include "base/core/LLogMacro.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "platform/foundation/LogGroups.h"
#include "screens/town/objects/QVIsoAccessory.h"
#include "screens/town/objects/QVIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "screens/town/states/QVStateTransitionProtocol.h"
#include "view/world/nodes/LGNode.h"

Ref<QVEmoteLootTarget> QVEmoteLootTarget::initWithEmote_isoObject_clickable(
    LDefinitionProxy<QVEmoteDef> emote, QVIsoObject* object, bool clickable)
{
    Ref<QVEmoteLootTarget> target = makeRef<QVEmoteLootTarget>();
    target->m_emote = std::move(emote);
    // Held weakly, so an emote does not keep its object alive; the methods lock it and cope with
    // an object that is gone.
    target->m_isoObject = Weak<QVIsoObject>(object);
    target->m_clickable = clickable;
    return target;
}

void QVEmoteLootTarget::attachEmote()
{
    Ref<QVIsoObject> object = m_isoObject.lock();
    if (!m_emote || !object || !object->accessoryNode())
        return;
    // Content that names a missing emote shows no bubble rather than stopping the town.
    if (!m_emote.hasValidGameDefinition()) {
        LLOG_ERROR(LogGroup::Pets, "Emote %@ is missing: no bubble shown", m_emote.definitionIdentifier());
        return;
    }
    const std::string& art = m_emote->emoteName();
    if (m_clickable) {
        // The target owns the bubble through m_bubble, so a strong reference inside the bubble's
        // callback could form a cycle that frees neither.
        Weak<QVEmoteLootTarget> self(this);
        m_bubble = QVIsoAccessory::bubbleForDef_target_selector_parentNode(
            art,
            [self](platform::Object*) {
                if (Ref<QVEmoteLootTarget> target = self.lock())
                    target->dropLoot();
            },
            object->node());
    } else {
        m_bubble = QVIsoAccessory::bubbleForDef_parentNode(art, object->node());
    }
    object->accessoryNode()->addChild(m_bubble);
}

void QVEmoteLootTarget::clearEmote()
{
    // m_bubble is left as it is, so bubble() still returns the bubble after it was taken off the
    // object.
    if (Ref<QVIsoObject> object = m_isoObject.lock())
        object->removeAllAccessories();
}

void QVEmoteLootTarget::dropLoot()
{
    // The calls below may release the last outside reference, yet m_emoteClicked is still written
    // after them.
    Ref<QVEmoteLootTarget> protect(this);
    Ref<QVIsoObject> object = m_isoObject.lock();
    const Ref<LGameDefinitionProxy> reward
        = m_emote.hasValidGameDefinition() ? m_emote->rewardDef() : Ref<LGameDefinitionProxy>();
    // An emote without a usable reward falls through to the town's tap handling, and so does a
    // second tap after a grant.
    if (!m_emoteClicked && reward && reward->hasValidGameDefinition()) {
        // The reward is granted even when the object is gone, just without a place on the grid.
        CGPoint location = object ? object->gridLocation() : QVGrantRewardNotificationData::kNoLocation;
        QVGameNotifications::notifyGrantReward(QVGrantRewardNotificationData::createForDef_gridLocation(
            Ref<platform::Object>(reward->definition()), location));
        clearEmote();
        m_emoteClicked = true;
        return;
    }
    if (QVTownScreenProtocol* town = QVTownScreenProtocol::current())
        if (QVIsoState* state = town->currentState(); state && object)
            state->handleTapOnIsoObject(object.get());
    // Set for taps without a reward too, so emoteClicked() tells that the bubble was tapped, not
    // that loot was given.
    m_emoteClicked = true;
}
