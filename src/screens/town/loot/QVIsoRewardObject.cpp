/*
 * Turns loot records into items that lie in the town and credits the player when they are taken.
 * lootObjectsFromPieces picks a subclass by the record's kind; the loot layer then calls
 * lootItemDropped, which starts a one-shot timer. Either that timer, through the layer, or a tap
 * leads to lootItemTaken, which stops the timer, reports the collection and calls the subclass's
 * grant. The subclasses differ in their rising text, their place on the HUD and what they credit.
 */
#include "screens/town/loot/QVIsoRewardObject.h"

#include "base/core/LAudioSystem.h"
#include "base/core/LGameTimer.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/rewards/LReward.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/ui/View.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/loot/LLootLayer.h"
#include "view/widgets/QVMoneyView.h"
#include "view/widgets/QVPlayerView.h"

#include <algorithm>
#include <limits>

namespace {

constexpr QVUISound kSoundCarrot = 3;
constexpr QVUISound kSoundCash = 5;
constexpr QVUISound kSoundLoot = 18;
constexpr QVUISound kSoundXP = 20;

void playLootSound(QVUISound sound)
{
    LAudioSystem::sharedSystem()->playUISound(sound);
}

// Null while the town, its player view or the money bar is absent, so callers have to check.
QVMoneyView* townMoneyBar()
{
    QVTownViewController* town = QVTownViewController::townVC();
    QVPlayerView* player = town ? town->playerView() : nullptr;
    return player ? player->moneyView().get() : nullptr;
}

// A point of `from` in the town screen's view.
platform::Point inTownView(const platform::View* from, platform::Point point)
{
    QVTownViewController* town = QVTownViewController::townVC();
    // With no source or no town view the result is a default point, which callers cannot tell from
    // a real one.
    if (!from || !town || !town->view())
        return {};
    return from->convertPoint_toView(point, town->view());
}

platform::Point moneyIconOrigin(const Ref<platform::ImageView>& icon)
{
    QVMoneyView* bar = townMoneyBar();
    if (!bar || !icon)
        return {};
    // The icon's frame is read in the bar's coordinates, so this holds for an icon placed directly
    // in the bar.
    return inTownView(bar, icon->frame().origin);
}

// Knows buildings and pets; any other item, or null, gives an empty name.
std::string gameItemDisplayName(const Ref<platform::Object>& item)
{
    if (auto* building = dynamic_cast<QVBuildingDef*>(item.get()))
        return building->storeDisplayName();
    if (auto* pet = dynamic_cast<QVPetDef*>(item.get()))
        return pet->storeDisplayName();
    return {};
}

void markPlayerDirty(QVPlayerModel& player)
{
    player.markDirty();
}

} // namespace

QVIsoRewardObject::~QVIsoRewardObject()
{
    // The timer may still list this object as a listener, and the shared timer itself may already
    // be gone.
    if (Ref<LGameTimer> timer = LGameTimer::sharedTimer())
        timer->removeTimerListener(*this);
}

uint32_t QVIsoRewardObject::analyticsItemAmount() const
{
    // lootItemTaken asks for this amount on each collection, so a subclass without its own version
    // runs into the assertion at its first pick-up.
    QV_ASSERT(false, "Subclass must override!");
    return 0;
}

void QVIsoRewardObject::lootItemDropped()
{
    LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
    // The delay falls back to 0 when the definition or its loot constants are missing.
    const double seconds = gameplay.hasValidGameDefinition() && gameplay->lootAnimGameConstants()
        ? double(gameplay->lootAnimGameConstants()->secondsToAutoCollect())
        : 0.0;
    LGameTimer::sharedTimer()->addOneShotTimerListener_tickIntervalSeconds(*this, seconds);
}

void QVIsoRewardObject::timerFired(float)
{
    // The layer gives up its reference while collecting, and that may be the last one, so the
    // object holds itself until the call returns.
    Ref<QVIsoRewardObject> protect(this);
    if (m_lootLayer)
        m_lootLayer->autoCollectLootItem(*this);
}

void QVIsoRewardObject::lootItemTaken()
{
    Ref<QVIsoRewardObject> protect(this);
    // Stops the pending auto-collect first, so an item taken by tap or harvest gets no later timer
    // call.
    if (Ref<LGameTimer> timer = LGameTimer::sharedTimer())
        timer->removeTimerListener(*this);
    // The status tells how the item was collected: "0" on its own, "1" otherwise. The amount is
    // sent as text too.
    QVAnalyticsManager::getInstance()->addEvent_action_name_value_status_type_ident_source("Loot", "Collect",
        platform::Value(analyticsItemName()), platform::Value(platform::stringWithFormat("%u", analyticsItemAmount())),
        platform::Value(platform::stringWithFormat("%d", m_autoCollected ? 0 : 1)), platform::Value(),
        platform::Value(), platform::Value(m_analyticsSource));
    // There is no check for a second call here: each one credits again. The layer prevents that by
    // removing its entry before it calls lootItemTaken.
    grant();
}

// The result can be shorter than the input, because a piece that cannot lie in the town is either
// credited on the spot or dropped. An empty result is possible, and the layer's drop accepts it.
std::vector<Ref<LLootLayerProtocol>> QVIsoRewardObject::lootObjectsFromPieces(const platform::Value& pieces)
{
    std::vector<Ref<LLootLayerProtocol>> items;
    for (const platform::Value& piece : pieces.arrayItems()) {
        const std::string& kind = piece["kind"].stringValue();
        const uint32_t amount = piece["amount"].unsignedIntValue();
        Ref<QVIsoRewardObject> item;
        if (kind == "soft_currency")
            item = QVIsoSoftRewardObject::withAmount(amount);
        else if (kind == "hard_currency")
            item = QVIsoHardRewardObject::withAmount(amount);
        else if (kind == "xp")
            item = QVIsoXPRewardObject::withAmount(amount);
        else if (kind == "store_item") {
            Ref<LStore> store = LStore::sharedStore();
            // No store at all is handled like an unknown identifier.
            Ref<LStoreObject> object
                = store ? store->storeObjectForIdentifier(piece["store_item_id"].stringValue()) : Ref<LStoreObject>();
            if (!object) {
                // Nothing the catalogue sells: there is nothing to lie in the town or to hold.
                platform::log(platform::LogLevel::Error, LogGroup::Loot,
                    platform::stringWithFormat("loot piece %@ names no store object; dropped", piece.description()));
                continue;
            }
            // A store object that is not an LStoreItem leaves item null, so it is credited at once
            // below, just like a piece of unknown kind.
            if (auto* storeItem = dynamic_cast<LStoreItem*>(object.get()))
                item = QVIsoStoreItemObject::withStoreItem(Ref<LStoreItem>(*storeItem));
        }
        if (!item) {
            platform::log(platform::LogLevel::Error, LogGroup::Loot,
                platform::stringWithFormat("loot piece %@ has no town object; credited at once", piece.description()));
            LReward::creditLootPiece(piece);
            continue;
        }
        // The layer asks for the sprite name while dropping, so it has to be set before the item
        // is handed out.
        item->setSpriteName(piece["sprite"].stringValue());
        item->setAnalyticsSource(piece["source"].stringValue());
        items.push_back(item);
    }
    return items;
}

// ---- soft currency

Ref<QVIsoSoftRewardObject> QVIsoSoftRewardObject::withAmount(uint32_t amount)
{
    Ref<QVIsoSoftRewardObject> item = makeRef<QVIsoSoftRewardObject>();
    item->softAmount = amount;
    return item;
}

std::string QVIsoSoftRewardObject::fadeUpString() const
{
    return platform::stringWithFormat("$%d", int32_t(softAmount));
}

platform::View* QVIsoSoftRewardObject::viewToUnhide() const
{
    // The target is the whole bar, not the single icon: when the bar is hidden the layer leaves
    // out the flight.
    return townMoneyBar();
}

platform::Point QVIsoSoftRewardObject::flyToPoint() const
{
    // Aims at the soft currency icon inside the bar, or at a default point when there is no bar.
    QVMoneyView* bar = townMoneyBar();
    return bar ? moneyIconOrigin(bar->softCurrencyImage()) : platform::Point {};
}

void QVIsoSoftRewardObject::grant()
{
    // With no local player nothing is credited, though the sound still plays. The model is marked
    // dirty after the amount has changed.
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer()) {
        player->modifySoftCash(softAmount);
        markPlayerDirty(*player);
    }
    playLootSound(kSoundCash);
}

// ---- hard currency

Ref<QVIsoHardRewardObject> QVIsoHardRewardObject::withAmount(uint32_t amount)
{
    Ref<QVIsoHardRewardObject> item = makeRef<QVIsoHardRewardObject>();
    item->hardAmount = amount;
    return item;
}

std::string QVIsoHardRewardObject::fadeUpString() const
{
    return platform::stringWithFormat("+%d", int32_t(hardAmount));
}

platform::View* QVIsoHardRewardObject::viewToUnhide() const
{
    return townMoneyBar();
}

platform::Point QVIsoHardRewardObject::flyToPoint() const
{
    QVMoneyView* bar = townMoneyBar();
    // Shares the bar with soft currency but aims at the other icon.
    return bar ? moneyIconOrigin(bar->hardCurrencyImage()) : platform::Point {};
}

void QVIsoHardRewardObject::grant()
{
    // Works like the soft currency grant, with its own balance and sound.
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer()) {
        player->modifyHardCash(hardAmount);
        markPlayerDirty(*player);
    }
    playLootSound(kSoundCarrot);
}

// ---- experience

Ref<QVIsoXPRewardObject> QVIsoXPRewardObject::withAmount(uint32_t amount)
{
    Ref<QVIsoXPRewardObject> item = makeRef<QVIsoXPRewardObject>();
    item->xpAmount = amount;
    return item;
}

std::string QVIsoXPRewardObject::fadeUpString() const
{
    // The wording comes from the string table, with the amount filled in as plain decimal text.
    return LStringTable::sharedStrings()->stringForKey_replacements(
        "lootLayer.fadeUpString.xp", { { "amount", platform::Value(std::to_string(xpAmount)) } });
}

platform::View* QVIsoXPRewardObject::viewToUnhide() const
{
    QVTownViewController* town = QVTownViewController::townVC();
    QVPlayerView* player = town ? town->playerView() : nullptr;
    // The progress frame serves as both the visibility target and the source of the flight's end
    // point.
    return player ? player->xpProgressFrame().get() : nullptr;
}

platform::Point QVIsoXPRewardObject::flyToPoint() const
{
    platform::View* bar = viewToUnhide();
    return bar ? bar->frame().origin : platform::Point {};
}

void QVIsoXPRewardObject::grant()
{
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer()) {
        // grantXP gets a signed number, so larger amounts are capped: 3000000000 becomes
        // 2147483647 instead of turning negative.
        player->grantXP(int32_t(std::min<uint32_t>(xpAmount, std::numeric_limits<int32_t>::max())));
        markPlayerDirty(*player);
    }
    playLootSound(kSoundXP);
}

// ---- store items

Ref<QVIsoStoreItemObject> QVIsoStoreItemObject::withStoreItem(Ref<LStoreItem> storeItem)
{
    Ref<QVIsoStoreItemObject> item = makeRef<QVIsoStoreItemObject>();
    item->storeItem = std::move(storeItem);
    return item;
}

std::string QVIsoStoreItemObject::fadeUpString() const
{
    // The display name belongs to the game item, so one is created just to read it. A missing
    // store item, or one that is neither building nor pet, shows only "!".
    return platform::stringWithFormat(
        "%@!", storeItem ? gameItemDisplayName(storeItem->createGameItem()) : std::string());
}

void QVIsoStoreItemObject::grant()
{
    playLootSound(kSoundLoot);
    // The sound has already played at this point; without a store item there is nothing to add.
    if (!storeItem)
        return;
    // The item goes into the inventory by its identifier and is not placed in the town here; with
    // no local inventory nothing is added.
    if (Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory())
        inventory->addStoreObject(storeItem->identifier());
}
