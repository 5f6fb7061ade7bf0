#pragma once

// An emote bubble over a town object. A clickable bubble pulses and answers taps: the
// first tap on an emote that carries a reward grants it as loot at the object's cell
// and takes the bubble away; any other tap is the object's own tap for the town's
// current UI state.

#include "game/model/definitions/QVEmoteDef.h"
#include "platform/foundation/Object.h"

class CCNode;
class QVIsoObject;

class QVEmoteLootTarget final : public platform::Object {
public:
    static Ref<QVEmoteLootTarget> initWithEmote_isoObject_clickable(
        LDefinitionProxy<QVEmoteDef> emote, QVIsoObject* object, bool clickable);
    static Ref<QVEmoteLootTarget> initWithEmote_isoObject(LDefinitionProxy<QVEmoteDef> emote, QVIsoObject* object)
    {
        return initWithEmote_isoObject_clickable(std::move(emote), object, true);
    }

    // Puts the bubble in the object's accessory node (nothing without an emote or object).
    void attachEmote();
    // Takes every accessory of the object away (the bubble with them).
    void clearEmote();
    // The bubble's tap.
    void dropLoot();

    const LDefinitionProxy<QVEmoteDef>& emote() const { return m_emote; }
    QVIsoObject* isoObject() const { return m_isoObject.lock().get(); }
    bool clickable() const { return m_clickable; }
    bool emoteClicked() const { return m_emoteClicked; }
    // The bubble last attached (none before the first attach).
    CCNode* bubble() const { return m_bubble.get(); }

private:
    LDefinitionProxy<QVEmoteDef> m_emote;
    Weak<QVIsoObject> m_isoObject;
    bool m_clickable = true;
    bool m_emoteClicked = false;
    Ref<CCNode> m_bubble;
};
