/*
 * Loads a pet's needs, interaction settings and emotes from its record, and answers how much a
 * need weighs. Needs and weights are kept as two lists joined only by position, so neither may be
 * filtered or sorted alone. Loading accepts uneven lists and odd values; validation reports them,
 * and the weight lookup tolerates a missing weight.
 */
#include "game/model/definitions/QVPetPersonalityDef.h"

#include "game/model/definitions/QVDefinitionReferences.h"
#include "platform/foundation/Format.h"

#include <algorithm>

QV_DEFINE_DEFINITION(QVPetPersonalityDef, QVGameDef)

bool QVPetPersonalityDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    // Entries that are not text are stored too, since skipping one would shift every later name
    // onto the wrong weight.
    for (const platform::Value& name : record["need_names"].arrayItems())
        m_needNames.push_back(name.stringValue());
    for (const platform::Value& weight : record["need_weights"].arrayItems())
        m_needWeights.push_back(weight.intValue());
    m_interactWeight = record["interact_weight"].intValue();
    m_interactCooldown = record["interact_cooldown_time"].intValue();
    // Entries without an emote are dropped, and a repeated emote keeps only its last entry.
    for (const Ref<QVWeightedEmoteDef>& emote : QVWeightedEmoteDefsFromArray(record["weighted_emotes"]))
        if (emote->emoteDef())
            m_randomWeightedEmotes[emote->emoteDef().definitionIdentifier()] = emote;
    // Without a usable name the proxy keeps its default state.
    if (record["unique_emote"].isString() && !record["unique_emote"].stringValue().empty())
        m_uniqueEmote = QVEmoteDef::proxyWithIdentifier(record["unique_emote"].stringValue());
    m_uniqueEmoteBuilding = record["unique_emote_building_id"].stringValue();
    m_uniqueEmoteReward = QVDefinitionReferences::proxyFor("LRewardDef", record["unique_emote_reward"]);
    return true;
}

void QVPetPersonalityDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    // The checks on both lists read the raw record, because the members hold values already
    // converted to strings and 32-bit integers.
    const platform::Value& names = property("need_names");
    const platform::Value& weights = property("need_weights");
    if (names.arrayItems().size() != weights.arrayItems().size())
        errors.emplace_back(platform::stringWithFormat("%@ need_weights: %zu weights for %zu need names", description(),
                                weights.arrayItems().size(), names.arrayItems().size()),
            0);
    for (const platform::Value& name : names.arrayItems())
        if (!name.isString() || name.stringValue().empty())
            errors.emplace_back(platform::stringWithFormat("%@ need_names: a name is not a text", description()), 0);
    // The range is tested on the 64-bit value, so a weight such as 3000000000 is reported rather
    // than judged after narrowing.
    for (const platform::Value& weight : weights.arrayItems())
        if (!weight.isInteger() || weight.longLongValue() < 0 || weight.longLongValue() > INT32_MAX)
            errors.emplace_back(
                platform::stringWithFormat(
                    "%@ need_weights: a weight is not a whole number from 0 to 2147483647", description()),
                0);
    if (m_interactWeight < 0 || m_interactWeight > 100)
        errors.emplace_back(
            platform::stringWithFormat("%@ interact_weight: %d is not a percentage", description(), m_interactWeight),
            0);
    if (m_interactCooldown < 0)
        errors.emplace_back(
            platform::stringWithFormat("%@ interact_cooldown_time: %d is negative", description(), m_interactCooldown),
            0);
    // Raw entries are checked here because the loaded map lacks those that were dropped or
    // replaced.
    for (const platform::Value& emote : property("weighted_emotes").arrayItems())
        QVWeightedEmoteDef::validateEntry(errors, *this, emote, "weighted_emotes");
    QVDefinitionReferences::check(errors, *this, m_uniqueEmote.proxy(), "unique_emote");
    QVDefinitionReferences::check(errors, *this, m_uniqueEmoteReward, "unique_emote_reward");
}

int32_t QVPetPersonalityDef::weightForNeed(std::string_view need) const
{
    // The first match counts if a need is listed twice.
    auto found = std::find(m_needNames.begin(), m_needNames.end(), need);
    if (found == m_needNames.end())
        return 0;
    size_t position = size_t(found - m_needNames.begin());
    // With needs "a" and "b" but the single weight 3, "a" gives 3 and "b", at position 1, gives 0.
    return position < m_needWeights.size() ? m_needWeights[position] : 0;
}
