#pragma once

// Conversations between pets ("ConversationDef"). A conversation is keyed by its
// conversation id and the pet definition it is written for ("default" for every pet):
// its initiator side starts it with a weighted opening emote, its recipient side
// answers each emote through weighted emote chains. A pet's own conversations come
// first; "default" fills in what a pet lacks.
//
//   std::optional<QVConvoPairKey> key = QVConversationDef::initiateConvoForPet(*pip);
//   auto opening = QVConversationDef::getConvoResponse_petDef_emoteDef(*key, *pip, {});
//   auto answer = QVConversationDef::getConvoResponse_petDef_emoteDef(*key, *mo, opening);

#include "base/core/QVWeightedArrayObjectProtocol.h"
#include "game/model/definitions/QVEmoteDef.h"
#include "game/model/definitions/QVGameDef.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVConversationDef;
class QVPetDef;

// (conversation id, pet definition id): the key of one conversation definition.
class QVConvoPairKey {
public:
    QVConvoPairKey() = default;
    QVConvoPairKey(std::string convoId, std::string petDefId)
        : m_convoId(std::move(convoId))
        , m_petDefId(std::move(petDefId))
    {
    }
    static QVConvoPairKey createForConvoId_petDefId(std::string convoId, std::string petDefId)
    {
        return QVConvoPairKey(std::move(convoId), std::move(petDefId));
    }
    // The key of the conversation written for every pet.
    static QVConvoPairKey createDefaultKey(std::string convoId)
    {
        return QVConvoPairKey(std::move(convoId), "default");
    }

    const std::string& convoId() const { return m_convoId; }
    const std::string& petDefId() const { return m_petDefId; }
    bool operator==(const QVConvoPairKey&) const = default;

    // The sum of the two strings' hashes.
    struct Hash {
        size_t operator()(const QVConvoPairKey& key) const
        {
            return std::hash<std::string>()(key.m_convoId) + std::hash<std::string>()(key.m_petDefId);
        }
    };

private:
    std::string m_convoId;
    std::string m_petDefId;
};

// {"weight": n, "chain_id": <EmoteChainLinkDef id>}: one way a recipient can answer.
class QVWeightedRecipientChainDef final : public platform::Object, public QVWeightedArrayObjectProtocol {
public:
    static Ref<QVWeightedRecipientChainDef> initWithDictionary(const platform::Value& entry);

    int32_t weight() const { return m_weight; }
    int32_t weightForArraySelection() const override { return m_weight; }
    const LDefinitionProxy<QVEmoteChainLinkDef>& emoteChainLinkDef() const { return m_emoteChainLinkDef; }
    // Those of its chain link (a chain that names no valid link answers nothing).
    bool isGeneric() const;
    LDefinitionProxy<QVEmoteDef> responseForEmote(const LDefinitionProxy<QVEmoteDef>& emote) const;

private:
    int32_t m_weight = 0;
    LDefinitionProxy<QVEmoteChainLinkDef> m_emoteChainLinkDef;
};

// The side that starts a conversation.
class QVConvoInitiatorDef final : public platform::Object, public QVWeightedArrayObjectProtocol {
public:
    static Ref<QVConvoInitiatorDef> initWithDictionary_parent(const platform::Value& entry, QVConversationDef* parent);

    // Its conversation (not retained).
    Ref<QVConversationDef> parentConvoDef() const { return m_parentConvoDef.lock(); }
    // 0 or less: this side never starts the conversation.
    int32_t startConvoWeight() const { return m_startConvoWeight; }
    int32_t weightForArraySelection() const override { return m_startConvoWeight; }
    const std::vector<Ref<QVWeightedEmoteDef>>& weightedInitialEmotes() const { return m_weightedInitialEmotes; }
    // One opening emote drawn by weight; none when no opening weighs anything.
    LDefinitionProxy<QVEmoteDef> pickStartingEmote() const;

private:
    Weak<QVConversationDef> m_parentConvoDef;
    int32_t m_startConvoWeight = 0;
    std::vector<Ref<QVWeightedEmoteDef>> m_weightedInitialEmotes;
};

// The side that answers.
class QVConvoRecipientDef final : public platform::Object {
public:
    static Ref<QVConvoRecipientDef> initWithDictionary_parent(const platform::Value& entry, QVConversationDef* parent);

    Ref<QVConversationDef> parentConvoDef() const { return m_parentConvoDef.lock(); }
    const std::vector<Ref<QVWeightedRecipientChainDef>>& weightedRecipientChains() const
    {
        return m_weightedRecipientChains;
    }
    // Among the chains whose genericness is `tryGeneric`, those that answer `emote`
    // with a valid emote; one of them drawn by chain weight gives the answer.
    LDefinitionProxy<QVEmoteDef> findResponse_tryGeneric(
        const LDefinitionProxy<QVEmoteDef>& emote, bool tryGeneric) const;
    // The chains written for this emote first, the generic ones after.
    LDefinitionProxy<QVEmoteDef> responseForEmote(const LDefinitionProxy<QVEmoteDef>& emote) const;

private:
    Weak<QVConversationDef> m_parentConvoDef;
    std::vector<Ref<QVWeightedRecipientChainDef>> m_weightedRecipientChains;
};

class QVConversationDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVConversationDef, "ConversationDef")
public:
    // A record without "conversation_id" or "pet_def_id" cannot be keyed and is refused.
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    const QVConvoPairKey& pairKey() const { return m_pairKey; }
    const Ref<QVConvoInitiatorDef>& initiatorDef() const { return m_initiatorDef; }
    const Ref<QVConvoRecipientDef>& recipientDef() const { return m_recipientDef; }

    // Over every conversation definition (the maps are built on first use and kept
    // until reset).
    static void lazyBuildMappings();
    // The conversation the pet starts: an initiator of the pet's own drawn by start
    // weight, else one of "default"'s; none when neither has one of positive weight.
    static std::optional<QVConvoPairKey> initiateConvoForPet(const LGameDefinition& petDef);
    // With an emote: the responder's answer from the conversation written for its own
    // definition, else from the "default" one. Without one: the opening emote of the
    // keyed conversation. An answer that is not a valid emote is a content error: it
    // is logged and still returned, and the conversation goes on.
    static LDefinitionProxy<QVEmoteDef> getConvoResponse_petDef_emoteDef(
        const QVConvoPairKey& key, const LGameDefinition& responderDef, const LDefinitionProxy<QVEmoteDef>& emote);
    static Ref<QVConversationDef> conversationForKey(const QVConvoPairKey& key);
    // Drops the maps (application data reset).
    static void reset();

private:
    QVConvoPairKey m_pairKey;
    Ref<QVConvoInitiatorDef> m_initiatorDef;
    Ref<QVConvoRecipientDef> m_recipientDef;
};
