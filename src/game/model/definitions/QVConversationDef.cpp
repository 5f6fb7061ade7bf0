/*
 * Parses and validates conversation records, then chooses who opens a conversation and which emote
 * comes next. On first use the loaded definitions are indexed into shared maps, by key and by pet.
 * initiateConvoForPet draws from the pet map and returns a key, with which
 * getConvoResponse_petDef_emoteDef finds the opening and later the answers; both the choice of
 * starter and the answers fall back to "default". The maps hold strong references to definitions,
 * so reset must run when these are replaced, or lookups go on using the old ones.
 */
#include "game/model/definitions/QVConversationDef.h"

#include "base/core/LLogMacro.h"
#include "base/core/NSArrayGameUtilities.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

QV_DEFINE_DEFINITION(QVConversationDef, QVGameDef)

namespace {

struct ConversationMaps {
    std::unordered_map<QVConvoPairKey, Ref<QVConversationDef>, QVConvoPairKey::Hash> byKey;
    // Pet definition id -> the initiators of positive start weight, in identifier order
    // of their conversations (so a seeded run draws the same one).
    std::unordered_map<std::string, std::vector<Ref<QVConvoInitiatorDef>>> initiatorsByPet;
};

// Built from the loaded definitions: the data reset drops them with the definitions.
std::unique_ptr<ConversationMaps>& conversationMaps()
{
    // A null pointer in the slot means the maps are not built yet; a built but empty
    // ConversationMaps means there was nothing to index.
    static platform::SharedSlot<std::unique_ptr<ConversationMaps>> maps;
    return maps.value();
}

Ref<QVConvoInitiatorDef> drawInitiator(const ConversationMaps& maps, const std::string& petDefId)
{
    auto found = maps.initiatorsByPet.find(petDefId);
    if (found == maps.initiatorsByPet.end())
        return {};
    std::vector<Ref<QVConvoInitiatorDef>> picked
        = NSArray::randomElementsFromArrayUsingWeightProtocol_allowDupes(found->second, 1, false);
    return picked.empty() ? Ref<QVConvoInitiatorDef>() : picked.front();
}

} // namespace

// ---- Recipient chains ------------------------------------------------------------------

Ref<QVWeightedRecipientChainDef> QVWeightedRecipientChainDef::initWithDictionary(const platform::Value& entry)
{
    Ref<QVWeightedRecipientChainDef> chain = makeRef<QVWeightedRecipientChainDef>();
    chain->m_weight = entry["weight"].intValue();
    // Without a usable id the proxy stays unset, and the chain is kept but answers nothing;
    // validate reports it.
    if (entry["chain_id"].isString() && !entry["chain_id"].stringValue().empty())
        chain->m_emoteChainLinkDef = QVEmoteChainLinkDef::proxyWithIdentifier(entry["chain_id"].stringValue());
    return chain;
}

bool QVWeightedRecipientChainDef::isGeneric() const
{
    // Validity is tested before the arrow, since dereferencing a proxy whose name has no record
    // raises.
    return m_emoteChainLinkDef.hasValidGameDefinition() && m_emoteChainLinkDef->isGeneric();
}

LDefinitionProxy<QVEmoteDef> QVWeightedRecipientChainDef::responseForEmote(
    const LDefinitionProxy<QVEmoteDef>& emote) const
{
    if (!m_emoteChainLinkDef.hasValidGameDefinition())
        return {};
    return m_emoteChainLinkDef->responseForEmote(emote);
}

// ---- Initiator and recipient -----------------------------------------------------------

Ref<QVConvoInitiatorDef> QVConvoInitiatorDef::initWithDictionary_parent(
    const platform::Value& entry, QVConversationDef* parent)
{
    Ref<QVConvoInitiatorDef> initiator = makeRef<QVConvoInitiatorDef>();
    // The conversation owns its initiator through a Ref, so a strong reference back would form a
    // cycle that keeps both alive.
    initiator->m_parentConvoDef = Weak<QVConversationDef>(parent);
    initiator->m_startConvoWeight = entry["start_convo_weight"].intValue();
    initiator->m_weightedInitialEmotes = QVWeightedEmoteDefsFromArray(entry["initial_emotes"]);
    return initiator;
}

LDefinitionProxy<QVEmoteDef> QVConvoInitiatorDef::pickStartingEmote() const
{
    return QVPickWeightedEmote(m_weightedInitialEmotes, true);
}

Ref<QVConvoRecipientDef> QVConvoRecipientDef::initWithDictionary_parent(
    const platform::Value& entry, QVConversationDef* parent)
{
    Ref<QVConvoRecipientDef> recipient = makeRef<QVConvoRecipientDef>();
    recipient->m_parentConvoDef = Weak<QVConversationDef>(parent);
    for (const platform::Value& chain : entry["recipient_chains"].arrayItems())
        if (chain.isDictionary())
            recipient->m_weightedRecipientChains.push_back(QVWeightedRecipientChainDef::initWithDictionary(chain));
    return recipient;
}

LDefinitionProxy<QVEmoteDef> QVConvoRecipientDef::findResponse_tryGeneric(
    const LDefinitionProxy<QVEmoteDef>& emote, bool tryGeneric) const
{
    // Each answering chain keeps the answer it drew; the draw among chains picks one.
    struct Answer final : platform::Object, QVWeightedArrayObjectProtocol {
        int32_t weight = 0;
        LDefinitionProxy<QVEmoteDef> response;
        int32_t weightForArraySelection() const override { return weight; }
    };
    std::vector<Ref<Answer>> answers;
    for (const Ref<QVWeightedRecipientChainDef>& chain : m_weightedRecipientChains) {
        // A chain without a valid link reports itself as not generic, so the validity test is what
        // keeps it out of the specific pass.
        if (!chain->emoteChainLinkDef().hasValidGameDefinition() || chain->isGeneric() != tryGeneric)
            continue;
        // The answer is drawn before the chains compete, so a chain with nothing to say cannot
        // win. With chains of weight 3 and 1 where the first has no valid answer, only the second
        // enters the draw.
        LDefinitionProxy<QVEmoteDef> response = chain->responseForEmote(emote);
        if (!response.hasValidGameDefinition())
            continue;
        Ref<Answer> answer = makeRef<Answer>();
        answer->weight = chain->weight();
        answer->response = std::move(response);
        answers.push_back(std::move(answer));
    }
    if (answers.empty())
        return {};
    std::vector<Ref<Answer>> picked = NSArray::randomElementsFromArrayUsingWeightProtocol_allowDupes(answers, 1, false);
    return picked.empty() ? LDefinitionProxy<QVEmoteDef>() : picked.front()->response;
}

LDefinitionProxy<QVEmoteDef> QVConvoRecipientDef::responseForEmote(const LDefinitionProxy<QVEmoteDef>& emote) const
{
    // Generic chains do not compete by weight with specific ones: they are tried only when the
    // first pass yields no valid emote.
    LDefinitionProxy<QVEmoteDef> specific = findResponse_tryGeneric(emote, false);
    if (specific.hasValidGameDefinition())
        return specific;
    return findResponse_tryGeneric(emote, true);
}

// ---- Conversation ----------------------------------------------------------------------

bool QVConversationDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    const platform::Value& convoId = record["conversation_id"];
    const platform::Value& petDefId = record["pet_def_id"];
    if (!convoId.isString() || convoId.stringValue().empty())
        return refuseRecord(record, "no \"conversation_id\"");
    if (!petDefId.isString() || petDefId.stringValue().empty())
        return refuseRecord(record, "no \"pet_def_id\"");
    // Both ids are known to be non-empty strings here, so the index holds no key with a blank
    // half.
    m_pairKey = QVConvoPairKey(convoId.stringValue(), petDefId.stringValue());
    // Both sides are created for each accepted record, whatever its entries hold, which is why
    // validate and the lookups dereference them without a null test.
    m_initiatorDef = QVConvoInitiatorDef::initWithDictionary_parent(record["initiator"], this);
    m_recipientDef = QVConvoRecipientDef::initWithDictionary_parent(record["recipient"], this);
    return true;
}

void QVConversationDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    // "default" stands for every pet instead of naming a PetDef record, so it is exempt from the
    // reference check.
    if (m_pairKey.petDefId() != "default")
        QVDefinitionReferences::check(errors, *this, "PetDef", m_pairKey.petDefId(), "pet_def_id");
    const platform::Value& initiator = property("initiator");
    for (const platform::Value& emote : initiator["initial_emotes"].arrayItems())
        QVWeightedEmoteDef::validateEntry(errors, *this, emote, "initiator.initial_emotes");
    // A conversation someone may start needs an opening.
    // (Checked without a draw: validation must not move the game's random sequence.)
    const auto& openings = m_initiatorDef->weightedInitialEmotes();
    const bool hasOpening = std::any_of(openings.begin(), openings.end(),
        [](const Ref<QVWeightedEmoteDef>& emote) { return emote->emoteDef() && emote->weight() > 0; });
    // A start weight of 5 with a single opening of weight 0 is reported; a start weight of 0 with
    // no openings passes, as that side does not start.
    if (m_initiatorDef->startConvoWeight() > 0 && !hasOpening)
        errors.emplace_back(
            platform::stringWithFormat("%@ initiator: starts conversations without an initial emote", description()),
            0);
    // The raw record is read here because parsing has already skipped entries that are not
    // dictionaries and reduced the weights to 32 bits, which would hide these mistakes.
    for (const platform::Value& chain : property("recipient")["recipient_chains"].arrayItems()) {
        const platform::Value& chainId = chain["chain_id"];
        if (!chainId.isString() || chainId.stringValue().empty())
            errors.emplace_back(
                platform::stringWithFormat("%@ recipient.recipient_chains: an entry names no chain_id", description()),
                0);
        else
            QVDefinitionReferences::check(errors, *this, QVEmoteChainLinkDef::staticDefinitionType(),
                chainId.stringValue(), "recipient.recipient_chains");
        const platform::Value& weight = chain["weight"];
        // The range is tested on the 64-bit value, so 3000000000 is reported instead of being
        // judged after narrowing. Zero is allowed.
        if (!weight.isInteger() || weight.longLongValue() < 0 || weight.longLongValue() > INT32_MAX)
            errors.emplace_back(platform::stringWithFormat(
                                    "%@ recipient.recipient_chains: the weight of %@ is not a whole number from 0 "
                                    "to 2147483647",
                                    description(), chainId.stringValue()),
                0);
    }
}

void QVConversationDef::lazyBuildMappings()
{
    std::unique_ptr<ConversationMaps>& maps = conversationMaps();
    // Definitions added after the first build stay out of the maps until reset clears them.
    if (maps)
        return;
    // Stored before the table is looked at, so callers can dereference conversationMaps() even
    // when there are no definitions.
    maps = std::make_unique<ConversationMaps>();
    const Table* all = allDefinitions();
    if (!all)
        return;
    std::vector<Ref<QVConversationDef>> conversations;
    for (const auto& [identifier, definition] : *all)
        if (Ref<QVConversationDef> conversation = dynamicRefCast<QVConversationDef>(definition))
            conversations.push_back(std::move(conversation));
    // Sorting makes the result independent of the table's iteration order, both for seeded draws
    // and for which record wins a shared key.
    std::sort(conversations.begin(), conversations.end(),
        [](const auto& a, const auto& b) { return a->definitionIdentifier() < b->definitionIdentifier(); });
    for (const Ref<QVConversationDef>& conversation : conversations) {
        // When two records share a key, the one with the greater identifier replaces the other
        // here, while the initiators of both can still enter the pet list below.
        maps->byKey[conversation->pairKey()] = conversation;
        if (conversation->initiatorDef()->startConvoWeight() > 0)
            maps->initiatorsByPet[conversation->pairKey().petDefId()].push_back(conversation->initiatorDef());
    }
}

std::optional<QVConvoPairKey> QVConversationDef::initiateConvoForPet(const LGameDefinition& petDef)
{
    lazyBuildMappings();
    const ConversationMaps& maps = *conversationMaps();
    Ref<QVConvoInitiatorDef> initiator = drawInitiator(maps, petDef.definitionIdentifier());
    // The two pools are not mixed: "default" is drawn from only when the pet's own pool gives
    // nothing, however small the weights there.
    if (!initiator)
        initiator = drawInitiator(maps, "default");
    if (!initiator)
        return std::nullopt;
    // The maps hold the initiator strongly, but its link to the conversation is weak and may have
    // expired.
    Ref<QVConversationDef> conversation = initiator->parentConvoDef();
    if (!conversation)
        return std::nullopt;
    // This key carries the pet id the conversation was written for, not necessarily the asking
    // pet's: a pet served by the fallback gets (conversation id, "default").
    return conversation->pairKey();
}

Ref<QVConversationDef> QVConversationDef::conversationForKey(const QVConvoPairKey& key)
{
    lazyBuildMappings();
    const ConversationMaps& maps = *conversationMaps();
    auto found = maps.byKey.find(key);
    return found == maps.byKey.end() ? Ref<QVConversationDef>() : found->second;
}

LDefinitionProxy<QVEmoteDef> QVConversationDef::getConvoResponse_petDef_emoteDef(
    const QVConvoPairKey& key, const LGameDefinition& responderDef, const LDefinitionProxy<QVEmoteDef>& emote)
{
    LDefinitionProxy<QVEmoteDef> response;
    if (emote) {
        // Only the conversation id of the key counts when answering. For key ("c1", "pip") and
        // responder "mo", the lookups are ("c1", "mo") and then ("c1", "default").
        if (Ref<QVConversationDef> own
            = conversationForKey(QVConvoPairKey(key.convoId(), responderDef.definitionIdentifier())))
            response = own->recipientDef()->responseForEmote(emote);
        // The fallback covers both a responder without its own conversation and one whose
        // conversation has no valid answer to this emote.
        if (!response.hasValidGameDefinition())
            if (Ref<QVConversationDef> shared = conversationForKey(QVConvoPairKey::createDefaultKey(key.convoId())))
                response = shared->recipientDef()->responseForEmote(emote);
    } else if (Ref<QVConversationDef> conversation = conversationForKey(key)) {
        // The opening depends on the key alone; responderDef plays no part in the choice and only
        // appears in the log line.
        response = conversation->initiatorDef()->pickStartingEmote();
    }
    if (!response.hasValidGameDefinition())
        // Content that lacks an answer: the conversation goes on without one.
        LLOG_ERROR(LogGroup::Definitions,
            "Pet %@ unable to find response to emote %@ in convo key(convoId:%@, petDefId:%@)",
            responderDef.description(), emote ? emote.definitionIdentifier() : std::string("(none)"), key.convoId(),
            key.petDefId());
    return response;
}

void QVConversationDef::reset()
{
    // Empties the slot but keeps it, so the next lookup finds a null pointer and rebuilds from the
    // definitions loaded by then.
    conversationMaps().reset();
}
