/*
 * Loads reward definitions, finds them by identifier or reference, and generates rewards from
 * them. A lookup that misses falls back to the reward named by LRewardDefaultDef. For game
 * rewards, generateNewQVRewardWithContext creates the reward, gameContext adds the saved game's
 * models to the context, and generateReward_withContext_bonus evaluates the three amounts, runs
 * the nodes and normalizes the units.
 */
#include "game/store/rewards/LRewardDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/saved/QVAppStore.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LRewardDefaultDef.h"
#include "game/store/rewards/LRewardNodeDef.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"

QV_DEFINE_DEFINITION(LRewardDef, LGameDefinition)

namespace {

} // namespace

Ref<LRewardDef> LRewardDef::definition(std::string_view identifier)
{
    if (Ref<LRewardDef> found = definitionOf<LRewardDef>(identifier))
        return found;
    Ref<LRewardDefaultDef> defaults = LRewardDefaultDef::defaults();
    return defaults ? definitionOf<LRewardDef>(defaults->fallbackRewardDef()) : Ref<LRewardDef>();
}

// Returns the definition itself, looked up now with the same fallback, and asserts when even the
// fallback is missing.
Ref<LRewardDef> LRewardDef::proxyWithIdentifier(std::string_view identifier)
{
    Ref<LRewardDef> found = definition(identifier);
    QV_ASSERT(found, "NIL REWARD DEF!");
    return found;
}

// Takes either a definition or a reference that names one; null or any other object gives none.
// The type is compared first because definition() falls back: a reference to another class would
// otherwise turn into the default reward.
Ref<LRewardDef> LRewardDef::resolve(const Ref<platform::Object>& rewardDef)
{
    if (auto direct = dynamicRefCast<LRewardDef>(rewardDef))
        return direct;
    auto* reference = dynamic_cast<const LGameDefinitionProtocol*>(rewardDef.get());
    if (!reference || reference->definitionType() != staticDefinitionType())
        return {};
    return definition(reference->definitionIdentifier());
}

bool LRewardDef::initWithDictionary(const platform::Value& record)
{
    if (!LGameDefinition::initWithDictionary(record))
        return false;
    std::string reason;
    for (auto [key, field] : { std::pair { "xp", &m_xp }, std::pair { "soft_currency", &m_softCurrency },
             std::pair { "hard_currency", &m_hardCurrency } })
        if (!field->initWithDictionary(record[key], reason))
            return refuseRecord(record, std::string(key) + ": " + reason);
    const platform::Value& nodes = record["reward_node_defs"];
    // A missing list means no nodes, but any other non-list refuses the record. A single bad entry
    // in a proper list is only logged and skipped below.
    if (!nodes.isNull() && !nodes.isArray())
        return refuseRecord(record, "\"reward_node_defs\" is not a list");
    for (const platform::Value& entry : nodes.arrayItems()) {
        if (Ref<LRewardNodeDef> node = LRewardNodeDef::rewardNodeDefWithDict(entry))
            m_rewardNodeDefs.push_back(std::move(node));
        else
            LLOG_ERROR(LogGroup::Rewards, "Error: could not create reward node with dict: %@", entry);
    }
    return true;
}

void LRewardDef::generateReward_withContext_bonus(LReward& reward, const platform::Value& context, bool bonus)
{
    // Keeps this definition alive until generation ends, whatever the expressions and nodes
    // release.
    Ref<LRewardDef> protect(*this);
    platform::Value values = context.isDictionary() ? context : platform::Value::dictionary();
    // Lets expressions read the reward as filled so far. Kinds are added in order, so a soft
    // currency expression already sees this definition's experience, along with anything earlier
    // definitions put in.
    values.set("reward", platform::Value(Ref<platform::Object>(reward)));
    // The order must match LReward::Kind, which indexes this array.
    const LRewardValueDef* fields[] = { &m_xp, &m_softCurrency, &m_hardCurrency };
    for (int32_t kind = LReward::kExperience; kind <= LReward::kHardCurrency; ++kind)
        reward.addValue_units_bonus(
            kind, fields[kind]->generateValue(values), fields[kind]->generateUnits(values), bonus);
    for (const Ref<LRewardNodeDef>& node : m_rewardNodeDefs)
        node->generateReward_withContext(reward, context);
    // Comes after the nodes because they receive the reward and may change its amounts. When two
    // definitions fill one reward, units add up across the passes: 50 with 0 units becomes 1
    // piece, and a second 20 in 2 units makes it 70 in 3.
    reward.normalizeUnits();
}

// Models of the saved game replace entries of the same key in the given context, while a model
// that is absent leaves the entry as it was. Without a saved game the context goes through alone.
platform::Value LRewardDef::gameContext(const platform::Value& context)
{
    platform::Value values = context.isDictionary() ? context : platform::Value::dictionary();
    Ref<QVSaveGame> game = QVSaveGame::localSaveGame();
    if (!game)
        return values;
    auto add = [&values](const char* key, Ref<platform::Object> model) {
        if (model)
            values.set(key, platform::Value(std::move(model)));
    };
    add("player", game->player());
    add("stable", game->stable());
    add("town", game->town());
    add("inventory", game->inventory());
    add("trainStation", game->trainStation());
    add("appStore", game->appStore());
    return values;
}

void LRewardDef::generateQVReward_withContext_bonus(LReward& reward, const platform::Value& context, bool bonus)
{
    generateReward_withContext_bonus(reward, gameContext(context), bonus);
}

Ref<LReward> LRewardDef::generateNewQVRewardWithContext(const platform::Value& context)
{
    // This definition becomes the master, so the loot carries its identifier as the source.
    Ref<LReward> reward = LReward::rewardWithMasterDef(Ref<LRewardDef>(*this));
    generateQVReward_withContext_bonus(*reward, context, false);
    return reward;
}
