#pragma once

// A pet's personality ("PetPersonalityDef"): how much it wants each of its needs, how
// willing it is to talk, the emotes it shows at random and its own unique emote.

#include "game/model/definitions/QVEmoteDef.h"
#include "game/model/definitions/QVGameDef.h"

#include <map>
#include <string>
#include <vector>

class QVPetPersonalityDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVPetPersonalityDef, "PetPersonalityDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // Parallel lists: the weight of need_names[i] is need_weights[i].
    const std::vector<std::string>& needNames() const { return m_needNames; }
    const std::vector<int32_t>& needWeights() const { return m_needWeights; }
    // The weight of a need; 0 when it is not listed (or listed without a weight).
    int32_t weightForNeed(std::string_view need) const;
    // The per-cent chance of agreeing to an interaction once the cooldown has passed.
    int32_t interactWeight() const { return m_interactWeight; }
    // Seconds after an interaction before the pet agrees to another.
    int32_t interactCooldown() const { return m_interactCooldown; }
    // Emote identifier -> its weighted entry.
    const std::map<std::string, Ref<QVWeightedEmoteDef>>& randomWeightedEmotes() const
    {
        return m_randomWeightedEmotes;
    }
    const LDefinitionProxy<QVEmoteDef>& uniqueEmote() const { return m_uniqueEmote; }
    // The identifier of the building the unique emote belongs at ("" when none).
    const std::string& uniqueEmoteBuilding() const { return m_uniqueEmoteBuilding; }
    // The "LRewardDef" the unique emote grants; none when not named.
    const Ref<LGameDefinitionProxy>& uniqueEmoteReward() const { return m_uniqueEmoteReward; }

private:
    std::vector<std::string> m_needNames;
    std::vector<int32_t> m_needWeights;
    int32_t m_interactWeight = 0;
    int32_t m_interactCooldown = 0;
    std::map<std::string, Ref<QVWeightedEmoteDef>> m_randomWeightedEmotes;
    LDefinitionProxy<QVEmoteDef> m_uniqueEmote;
    std::string m_uniqueEmoteBuilding;
    Ref<LGameDefinitionProxy> m_uniqueEmoteReward;
};
