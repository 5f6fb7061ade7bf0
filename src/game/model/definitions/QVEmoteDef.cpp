/*
 * Reads emotes, weighted emote entries and chain links from content records, and draws an emote by
 * weight. Loading is lenient: a list entry that is not an object is skipped and one without an
 * emote keeps an empty proxy, while validation goes back to the raw record to report both. A chain
 * link first decides whether it answers the given emote, then draws from its child entries with
 * the picker for weighted lists.
 */
#include "game/model/definitions/QVEmoteDef.h"

#include "base/core/NSArrayGameUtilities.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "platform/foundation/Format.h"

QV_DEFINE_DEFINITION(QVEmoteDef, QVGameDef)
QV_DEFINE_DEFINITION(QVEmoteChainLinkDef, QVGameDef)

LDefinitionProxy<QVEmoteDef> QVEmoteDef::GetDelightExclamation()
{
    return proxyWithIdentifier("Emote_Sun");
}

LDefinitionProxy<QVEmoteDef> QVEmoteDef::GetDelightRewardEmote()
{
    return proxyWithIdentifier("Emote_Coin");
}

LDefinitionProxy<QVEmoteDef> QVEmoteDef::GetJustGotToTownEmote()
{
    return proxyWithIdentifier("Emote_SmileyFace");
}

bool QVEmoteDef::initWithDictionary(const platform::Value& record)
{
    // A refusal by the base leaves the emote's own fields at their defaults.
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_emoteName = record["emote_name"].stringValue();
    m_defaultWeight = record["default_weight"].intValue();
    m_rewardDef = QVDefinitionReferences::proxyFor("LRewardDef", record["reward_def"]);
    return true;
}

void QVEmoteDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    // A bubble without art shows nothing over the pet.
    if (m_emoteName.empty())
        errors.emplace_back(platform::stringWithFormat("%@ emote_name: no art named", description()), 0);
    QVDefinitionReferences::check(errors, *this, m_rewardDef, "reward_def");
}

Ref<QVWeightedEmoteDef> QVWeightedEmoteDef::initWithDictionary(const platform::Value& entry)
{
    Ref<QVWeightedEmoteDef> weighted = makeRef<QVWeightedEmoteDef>();
    // An entry without a usable name still keeps its weight and its place in the list; if it is
    // picked, the result is an empty proxy.
    if (entry["emote_def"].isString() && !entry["emote_def"].stringValue().empty())
        weighted->m_emoteDef = QVEmoteDef::proxyWithIdentifier(entry["emote_def"].stringValue());
    weighted->m_weight = entry["weight"].intValue();
    return weighted;
}

void QVWeightedEmoteDef::validateEntry(std::vector<platform::Error>& errors, const LGameDefinition& owner,
    const platform::Value& entry, std::string_view field)
{
    // The checks below read fields of an object, so anything else ends here with this one finding.
    if (!entry.isDictionary()) {
        errors.emplace_back(
            platform::stringWithFormat("%@ %@: an entry is not an object", owner.description(), field), 0);
        return;
    }
    const platform::Value& emote = entry["emote_def"];
    if (!emote.isString() || emote.stringValue().empty())
        errors.emplace_back(
            platform::stringWithFormat("%@ %@: an entry names no emote_def", owner.description(), field), 0);
    else
        QVDefinitionReferences::check(errors, owner, QVEmoteDef::staticDefinitionType(), emote.stringValue(), field);
    // Checked whatever the emote check found, so an entry with neither a name nor a valid weight
    // gets two findings.
    const platform::Value& weight = entry["weight"];
    // The wide read matters: 3000000000 is seen as itself and refused, where a 32-bit read could
    // not hold it.
    if (!weight.isInteger() || weight.longLongValue() < 0 || weight.longLongValue() > INT32_MAX)
        errors.emplace_back(
            platform::stringWithFormat("%@ %@: the weight of %@ is not a whole number from 0 to 2147483647",
                owner.description(), field, emote.stringValue()),
            0);
}

std::vector<Ref<QVWeightedEmoteDef>> QVWeightedEmoteDefsFromArray(const platform::Value& entries)
{
    std::vector<Ref<QVWeightedEmoteDef>> weighted;
    for (const platform::Value& entry : entries.arrayItems())
        if (entry.isDictionary())
            weighted.push_back(QVWeightedEmoteDef::initWithDictionary(entry));
    return weighted;
}

LDefinitionProxy<QVEmoteDef> QVPickWeightedEmote(const std::vector<Ref<QVWeightedEmoteDef>>& entries, bool allowDupes)
{
    // One element is asked for, so the first one is the whole result; an empty list becomes an
    // empty proxy.
    std::vector<Ref<QVWeightedEmoteDef>> picked
        = NSArray::randomElementsFromArrayUsingWeightProtocol_allowDupes(entries, 1, allowDupes);
    return picked.empty() ? LDefinitionProxy<QVEmoteDef>() : picked.front()->emoteDef();
}

bool QVEmoteChainLinkDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    // A missing or empty parent_emote leaves the proxy empty, which makes this a generic link.
    if (record["parent_emote"].isString() && !record["parent_emote"].stringValue().empty())
        m_parentEmote = QVEmoteDef::proxyWithIdentifier(record["parent_emote"].stringValue());
    m_weightedChildEmotes = QVWeightedEmoteDefsFromArray(record["child_emotes"]);
    return true;
}

void QVEmoteChainLinkDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    QVDefinitionReferences::check(errors, *this, m_parentEmote.proxy(), "parent_emote");
    // Reads the raw list rather than m_weightedChildEmotes, because loading has already dropped
    // entries that are not objects and they would go unreported.
    const platform::Value& children = property("child_emotes");
    // A link that answers with nothing leaves the conversation without a response.
    if (children.arrayItems().empty())
        errors.emplace_back(platform::stringWithFormat("%@ child_emotes: no emote to answer with", description()), 0);
    for (const platform::Value& child : children.arrayItems())
        QVWeightedEmoteDef::validateEntry(errors, *this, child, "child_emotes");
}

bool QVEmoteChainLinkDef::isGeneric() const
{
    // Goes by whether the parent resolves, not by whether one was named: a link whose parent_emote
    // matches no definition is generic too.
    return !m_parentEmote.hasValidGameDefinition();
}

LDefinitionProxy<QVEmoteDef> QVEmoteChainLinkDef::responseForEmote(const LDefinitionProxy<QVEmoteDef>& emote) const
{
    // With a valid parent Emote_Sun, a call with Emote_Coin returns an empty proxy and one with
    // Emote_Sun goes on to the draw.
    if (!isGeneric() && m_parentEmote.definitionIdentifier() != emote.definitionIdentifier())
        return {};
    return QVPickWeightedEmote(m_weightedChildEmotes, false);
}
