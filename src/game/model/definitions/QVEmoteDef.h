#pragma once

// Emotes: the bubbles pets show over their heads ("EmoteDef"), the weighted emote
// entries that personalities and conversations list, and the links of an emote chain
// ("EmoteChainLinkDef": which emotes answer a given emote).

#include "base/core/QVWeightedArrayObjectProtocol.h"
#include "game/model/definitions/QVGameDef.h"

#include <string>
#include <vector>

class QVEmoteDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVEmoteDef, "EmoteDef")
public:
    // The three emotes the town shows by fixed identifier.
    static LDefinitionProxy<QVEmoteDef> GetDelightExclamation(); // "Emote_Sun"
    static LDefinitionProxy<QVEmoteDef> GetDelightRewardEmote(); // "Emote_Coin"
    static LDefinitionProxy<QVEmoteDef> GetJustGotToTownEmote(); // "Emote_SmileyFace"

    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // The name of the bubble's art (a sprite frame or UI asset).
    const std::string& emoteName() const { return m_emoteName; }
    int32_t defaultWeight() const { return m_defaultWeight; }
    // The "LRewardDef" a tap on the bubble grants; none when the emote pays nothing.
    const Ref<LGameDefinitionProxy>& rewardDef() const { return m_rewardDef; }

private:
    std::string m_emoteName;
    int32_t m_defaultWeight = 0;
    Ref<LGameDefinitionProxy> m_rewardDef;
};

// {"emote_def": <EmoteDef id>, "weight": n}: one emote of a weighted list.
class QVWeightedEmoteDef final : public platform::Object, public QVWeightedArrayObjectProtocol {
public:
    static Ref<QVWeightedEmoteDef> initWithDictionary(const platform::Value& entry);

    const LDefinitionProxy<QVEmoteDef>& emoteDef() const { return m_emoteDef; }
    int32_t weight() const { return m_weight; }
    int32_t weightForArraySelection() const override { return m_weight; }

    // Findings for an entry of `owner`'s list `field`: an emote that is not named or
    // does not resolve, a weight that is not a whole number of 0 or more.
    static void validateEntry(std::vector<platform::Error>& errors, const LGameDefinition& owner,
        const platform::Value& entry, std::string_view field);

private:
    LDefinitionProxy<QVEmoteDef> m_emoteDef;
    int32_t m_weight = 0;
};

// The entries of a list of weighted emotes, in order (anything but an object is skipped).
std::vector<Ref<QVWeightedEmoteDef>> QVWeightedEmoteDefsFromArray(const platform::Value& entries);

// One emote drawn by the entries' weights; none when no entry weighs anything.
LDefinitionProxy<QVEmoteDef> QVPickWeightedEmote(const std::vector<Ref<QVWeightedEmoteDef>>& entries, bool allowDupes);

class QVEmoteChainLinkDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVEmoteChainLinkDef, "EmoteChainLinkDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // The emote this link answers; empty for a generic link.
    const LDefinitionProxy<QVEmoteDef>& parentEmote() const { return m_parentEmote; }
    const std::vector<Ref<QVWeightedEmoteDef>>& weightedChildEmotes() const { return m_weightedChildEmotes; }
    // A generic link (its parent emote names no valid definition) answers any emote.
    bool isGeneric() const;
    // One child emote drawn by weight when the link answers `emote`; none otherwise.
    LDefinitionProxy<QVEmoteDef> responseForEmote(const LDefinitionProxy<QVEmoteDef>& emote) const;

private:
    LDefinitionProxy<QVEmoteDef> m_parentEmote;
    std::vector<Ref<QVWeightedEmoteDef>> m_weightedChildEmotes;
};
