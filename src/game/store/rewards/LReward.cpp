/*
 * Collects a payout, shows it, splits it into loot pieces, credits them and saves it. Definitions
 * and nodes fill the reward through addValue_units_bonus and addCustomReward; normalizeUnits then
 * settles the piece counts that getIsoLootObjects divides by. grantImmediateReward builds the
 * pieces and passes them to creditLootPiece, which works from the piece alone and needs no reward.
 * archive and restoreFromArchive are a pair and must agree on keys and on the order of the saved
 * numbers.
 */
#include "game/store/rewards/LReward.h"

#include "base/core/LLogMacro.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/rewards/LCustomReward.h"
#include "game/store/rewards/LRewardDef.h"
#include "game/store/rewards/LRewardDefaultDef.h"
#include "game/store/rewards/LRewardNodeDef.h"
#include "game/store/rewards/LUIReward.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"

#include <algorithm>
#include <limits>

QV_DEFINE_CLASS(LReward, platform::Object, builder)
{
    // What reward expressions read of the reward being filled ("reward.softCurrency").
    builder.property("xp", &LReward::xp);
    builder.property("softCurrency", &LReward::softCurrency);
    builder.property("hardCurrency", &LReward::hardCurrency);
}

namespace {

// Indexed by Kind, so the order must follow the enum. The names serve both as the "kind" of a loot
// piece and as keys of the saved form: after a rename, older saves would lack the expected key and
// be refused as damaged.
constexpr const char* kRewardKindNames[] = { "xp", "soft_currency", "hard_currency" };

uint32_t rewardSaturatingAdd(uint32_t a, uint32_t b)
{
    // The sum is made in 64 bits so that it cannot wrap before it is capped: 4294967290 + 10 gives
    // 4294967300, which is held at 4294967295.
    uint64_t sum = uint64_t { a } + b;
    return static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
}

// Accepts whole numbers from 0 to the 32-bit maximum and leaves out untouched otherwise. The sign
// is tested on the signed form first, before the number is read as unsigned.
bool rewardArchivedAmount(const platform::Value& value, uint32_t& out)
{
    if (!value.isInteger() || (value.type() == platform::Value::Type::Int && value.longLongValue() < 0)
        || value.unsignedLongLongValue() > std::numeric_limits<uint32_t>::max())
        return false;
    out = value.unsignedIntValue();
    return true;
}

} // namespace

Ref<LReward> LReward::rewardWithMasterDef(Ref<LRewardDef> masterRewardDef)
{
    Ref<LReward> reward = makeRef<LReward>();
    reward->m_masterRewardDef = std::move(masterRewardDef);
    return reward;
}

std::string LReward::masterIdentifier() const
{
    // A reward may have no master definition, for example one restored when neither its definition
    // nor the fallback exists; its loot then carries an empty source.
    return m_masterRewardDef ? m_masterRewardDef->definitionIdentifier() : std::string();
}

uint32_t LReward::valueForType(int32_t kind) const
{
    return validKind(kind) ? m_amounts[kind].value : 0;
}

uint32_t LReward::bonusValueForType(int32_t kind) const
{
    return validKind(kind) ? m_amounts[kind].bonus : 0;
}

uint32_t LReward::unitsForType(int32_t kind) const
{
    return validKind(kind) ? m_amounts[kind].units : 0;
}

std::string LReward::iconForType(int32_t kind) const
{
    Ref<LRewardDefaultDef> defaults = LRewardDefaultDef::defaults();
    if (!defaults || !validKind(kind))
        return {};
    switch (kind) {
    case kExperience:
        return defaults->xpIcon();
    case kSoftCurrency:
        return defaults->softCurrencyIcon();
    // Only hard currency gets here, as validKind has turned other numbers away.
    default:
        return defaults->hardCurrencyIcon();
    }
}

// A bonus is counted in both bonus and value, which keeps bonus a part of value and never above
// it. Adding 100 plain and then 20 as a bonus leaves value 120 and bonus 20. restoreFromArchive
// refuses a save that breaks this rule.
void LReward::addValue_units_bonus(int32_t kind, uint32_t value, uint32_t units, bool bonus)
{
    if (!validKind(kind))
        return;
    Amount& amount = m_amounts[kind];
    if (bonus)
        amount.bonus = rewardSaturatingAdd(amount.bonus, value);
    amount.value = rewardSaturatingAdd(amount.value, value);
    amount.units = rewardSaturatingAdd(amount.units, units);
}

// Must run after filling and before loot is made. An amount of 50 with 0 units would otherwise be
// skipped by getIsoLootObjects and never be paid, while 0 with 3 units would drop three empty
// pieces.
void LReward::normalizeUnits()
{
    for (Amount& amount : m_amounts) {
        if (amount.value == 0)
            amount.units = 0;
        else if (amount.units <= 1)
            amount.units = 1;
    }
}

void LReward::addCustomReward(Ref<LCustomReward> customReward)
{
    if (customReward)
        m_customRewards.push_back(std::move(customReward));
}

std::vector<Ref<LUIReward>> LReward::uiRewards() const
{
    std::vector<Ref<LUIReward>> lines;
    for (int32_t kind = kExperience; kind <= kHardCurrency; ++kind)
        if (m_amounts[kind].value != 0)
            lines.push_back(
                LUIReward::rewardWithValue_bonus_icon(m_amounts[kind].value, m_amounts[kind].bonus, iconForType(kind)));
    return lines;
}

platform::Value LReward::getIsoLootObjects() const
{
    platform::Value loot = platform::Value::array();
    std::string source = masterIdentifier();
    for (int32_t kind = kExperience; kind <= kHardCurrency; ++kind) {
        const Amount& amount = m_amounts[kind];
        // Skips kinds that drop nothing and keeps the division below from dividing by zero.
        if (amount.units == 0)
            continue;
        std::string sprite = iconForType(kind);
        // Every piece but the last gets an equal share; the last takes the rest.
        uint32_t share = amount.value / amount.units;
        for (uint32_t piece = 0; piece < amount.units; ++piece) {
            // An amount of 10 in 3 pieces gives 3, 3 and 10 - 3 * 2 = 4, so the pieces add up to
            // the exact amount. With fewer points than pieces, such as 2 in 3, the result is 0, 0
            // and 2.
            uint32_t value = piece + 1 < amount.units ? share : amount.value - share * (amount.units - 1);
            loot.append(platform::Value::dictionary({ { "kind", kRewardKindNames[kind] }, { "amount", value },
                { "sprite", sprite }, { "source", source } }));
        }
    }
    for (const Ref<LCustomReward>& custom : m_customRewards) {
        LCustomRewardDelegate* delegate = custom->delegate();
        if (!delegate)
            continue;
        platform::Value piece = delegate->generateLoot(*custom);
        // A node may answer null to add no piece for its custom reward.
        if (!piece.isNull())
            loot.append(std::move(piece));
    }
    return loot;
}

// Store items are handled first because they need the inventory and not the player. When the
// receiving model is missing, the piece is logged and not credited. A kind that matches none of
// the names changes nothing.
void LReward::creditLootPiece(const platform::Value& piece)
{
    const std::string& kind = piece["kind"].stringValue();
    if (kind == "store_item") {
        Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
        if (inventory)
            inventory->addStoreObject(piece["store_item_id"].stringValue());
        else
            LLOG_ERROR(LogGroup::Rewards, "No inventory to hold loot %@", piece);
        return;
    }
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (!player) {
        LLOG_ERROR(LogGroup::Rewards, "No player to credit loot %@", piece);
        return;
    }
    // The amount is unsigned, but experience is granted as int32_t, so it is capped at 2147483647
    // to keep it from turning negative in the cast.
    uint32_t amount = piece["amount"].unsignedIntValue();
    if (kind == "xp")
        player->grantXP(static_cast<int32_t>(std::min<uint32_t>(amount, std::numeric_limits<int32_t>::max())));
    else if (kind == "soft_currency")
        player->modifySoftCash(amount);
    else if (kind == "hard_currency")
        player->modifyHardCash(amount);
}

// The whole list is built before the first piece is credited, so crediting cannot alter what is
// paid. Nothing is marked as paid or cleared: a second call credits the reward again.
platform::Value LReward::grantImmediateReward() const
{
    // Holds a reference so that the reward outlives the crediting even if the last outside
    // reference goes meanwhile. Ref needs a non-const object, hence the cast.
    Ref<LReward> protect(const_cast<LReward&>(*this));
    platform::Value loot = getIsoLootObjects();
    for (const platform::Value& piece : loot.arrayItems())
        creditLootPiece(piece);
    return loot;
}

platform::Value LReward::archive() const
{
    platform::Value saved = platform::Value::dictionary({ { "def", masterIdentifier() } });
    for (int32_t kind = kExperience; kind <= kHardCurrency; ++kind) {
        const Amount& amount = m_amounts[kind];
        // The order is value, bonus, units, and restoreFromArchive reads the three by position.
        saved.set(kRewardKindNames[kind], platform::Value::array({ amount.value, amount.bonus, amount.units }));
    }
    platform::Value custom = platform::Value::array();
    for (const Ref<LCustomReward>& reward : m_customRewards) {
        // Without a node there is nothing to rebuild the custom reward from, so it is not saved.
        if (!reward->node())
            continue;
        platform::Value entry
            = platform::Value::dictionary({ { "type", reward->type() }, { "node", reward->node()->properties() } });
        // Object properties are kept by what names them (a store item by its identifier).
        platform::Value properties = platform::Value::dictionary();
        for (const platform::Value::Entry& property : reward->properties().dictionaryEntries())
            if (!property.value.isObject())
                properties.set(property.key, property.value);
        entry.set("properties", std::move(properties));
        custom.append(std::move(entry));
    }
    saved.set("custom", std::move(custom));
    return saved;
}

// Damage is treated at two levels. A bad amount refuses the whole reward, since the payout would
// be wrong, while a custom reward that cannot be rebuilt is logged and dropped and the rest is
// kept.
Ref<LReward> LReward::restoreFromArchive(const platform::Value& archive)
{
    if (!archive.isDictionary())
        return {};
    // The lookup falls back to the default reward definition when the saved identifier is gone, so
    // the restored master can differ from the saved one. The amounts come from the save and are
    // not generated again.
    Ref<LReward> reward = rewardWithMasterDef(LRewardDef::definition(archive["def"].stringValue()));
    for (int32_t kind = kExperience; kind <= kHardCurrency; ++kind) {
        const platform::Value& saved = archive[kRewardKindNames[kind]];
        Amount& amount = reward->m_amounts[kind];
        // The size is checked before the elements are read. A saved [100, 120, 1] is refused
        // because its bonus exceeds its value.
        if (!saved.isArray() || saved.size() != 3 || !rewardArchivedAmount(saved[0], amount.value)
            || !rewardArchivedAmount(saved[1], amount.bonus) || !rewardArchivedAmount(saved[2], amount.units)
            || amount.bonus > amount.value) {
            LLOG_ERROR(LogGroup::Rewards, "Saved reward %@ is damaged", archive);
            return {};
        }
    }
    for (const platform::Value& entry : archive["custom"].arrayItems()) {
        Ref<LRewardNodeDef> node = LRewardNodeDef::rewardNodeDefWithDict(entry["node"]);
        // The node is made again from its saved properties, and it then rebuilds the custom reward
        // from the type and the properties that were kept.
        Ref<LCustomReward> custom
            = node ? node->restoreCustomReward(entry["type"].stringValue(), entry["properties"]) : Ref<LCustomReward>();
        if (!custom) {
            LLOG_ERROR(LogGroup::Rewards, "Saved custom reward %@ cannot be made again; left out", entry);
            continue;
        }
        reward->addCustomReward(std::move(custom));
    }
    return reward;
}

std::string LReward::description() const
{
    platform::Value custom = platform::Value::array();
    for (const Ref<LCustomReward>& reward : m_customRewards)
        custom.append(platform::Value(Ref<platform::Object>(reward)));
    const Amount& xp = m_amounts[kExperience];
    const Amount& soft = m_amounts[kSoftCurrency];
    const Amount& hard = m_amounts[kHardCurrency];
    // Each kind reads as value (+bonus)/units: 120 with a bonus of 20 in 3 pieces prints as "120
    // (+20)/3". The bonus is already inside the first number.
    return platform::stringWithFormat("LReward: %u (+%u)/%u xp, %u (+%u)/%u soft, %u (+%u)/%u hard, %@", xp.value,
        xp.bonus, xp.units, soft.value, soft.bonus, soft.units, hard.value, hard.bonus, hard.units, custom);
}
