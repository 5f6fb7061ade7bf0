/*
 * Answers the store's questions about a game item by trying its possible classes in turn and
 * forwarding to the one that matches. Nothing is stored; an item of no matching class falls
 * through to the default at the end of each function. The expression data chosen here also feeds
 * purchaseContext, so locks and prices are judged on the same source.
 */
#include "screens/store/QVStoreGameItem.h"

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTrainDef.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/store/definitions/QVCheckInDef.h"
#include "game/store/definitions/QVTrackDef.h"

namespace QVStoreGameItem {

std::string storeDisplayName(const platform::Object& gameItem)
{
    // A building without a skin definition gets an empty name here and no icon below, and its own
    // display methods are not called.
    if (auto* building = dynamic_cast<const QVBuildingDef*>(&gameItem))
        return building->skinDef() ? building->storeDisplayName() : std::string();
    if (auto* pet = dynamic_cast<const QVPetDef*>(&gameItem))
        return pet->storeDisplayName();
    if (auto* train = dynamic_cast<const QVTrainDef*>(&gameItem))
        return train->storeDisplayName();
    if (auto* checkIns = dynamic_cast<const QVCheckInDef*>(&gameItem))
        return checkIns->storeDisplayName();
    // A track is shown under its identifier.
    if (auto* track = dynamic_cast<const QVTrackDef*>(&gameItem))
        return track->identifier();
    return {};
}

std::string storeDisplayInfo(const platform::Object& gameItem)
{
    if (auto* building = dynamic_cast<const QVBuildingDef*>(&gameItem))
        return building->storeDisplayInfo();
    if (auto* pet = dynamic_cast<const QVPetDef*>(&gameItem))
        return pet->storeDisplayInfo();
    return {};
}

Ref<platform::Image> storeDisplayIcon(const platform::Object& gameItem)
{
    if (auto* building = dynamic_cast<const QVBuildingDef*>(&gameItem))
        return building->skinDef() ? building->storeDisplayIcon() : Ref<platform::Image>();
    if (auto* pet = dynamic_cast<const QVPetDef*>(&gameItem))
        return pet->storeDisplayIcon();
    if (auto* train = dynamic_cast<const QVTrainDef*>(&gameItem))
        return train->storeDisplayIcon();
    if (auto* checkIns = dynamic_cast<const QVCheckInDef*>(&gameItem))
        return checkIns->storeDisplayIcon();
    return {};
}

// The completion is handed on to the matching kind, or called here with no icon, so a caller need
// not treat kinds without one separately.
void fetchStoreDisplayIcon(const platform::Object& gameItem, std::function<void(Ref<platform::Image>)> completion)
{
    // The skin is part of the condition, so a building without one matches none of the casts and
    // ends at the empty completion.
    if (auto* building = dynamic_cast<const QVBuildingDef*>(&gameItem); building && building->skinDef())
        return building->fetchStoreDisplayIcon(std::move(completion));
    if (auto* pet = dynamic_cast<const QVPetDef*>(&gameItem))
        return pet->fetchStoreDisplayIcon(std::move(completion));
    if (auto* train = dynamic_cast<const QVTrainDef*>(&gameItem))
        return train->fetchStoreDisplayIcon(completion);
    if (auto* checkIns = dynamic_cast<const QVCheckInDef*>(&gameItem))
        return checkIns->fetchStoreDisplayIcon(completion);
    completion({});
}

platform::Value storeExpressionDataSource(
    const platform::Object& gameItem, const std::optional<std::string>& lockIdentifier)
{
    // Unlike the name and icon, this does not depend on the building having a skin definition.
    if (auto* building = dynamic_cast<const QVBuildingDef*>(&gameItem))
        return building->storeExpressionDataSource();
    // Only a pet uses the lock identifier; for the other kinds it has no effect.
    if (auto* pet = dynamic_cast<const QVPetDef*>(&gameItem))
        return pet->storeExpressionDataSource(lockIdentifier);
    if (auto* track = dynamic_cast<const QVTrackDef*>(&gameItem))
        return track->storeExpressionDataSource();
    // Trains and packs of check-ins end here, as does any unknown kind.
    return QVSaveGame::simplePetsDataSource();
}

LStorePurchaseContext purchaseContext(
    const platform::Object& gameItem, const std::optional<std::string>& lockIdentifier)
{
    return LStorePurchaseContext(storeExpressionDataSource(gameItem, lockIdentifier));
}

std::string storeLockInfo(const platform::Object& gameItem, const platform::Value& replacements)
{
    if (auto* building = dynamic_cast<const QVBuildingDef*>(&gameItem))
        return building->storeLockInfo(replacements);
    if (auto* pet = dynamic_cast<const QVPetDef*>(&gameItem))
        return pet->storeLockInfo(replacements);
    return {};
}

} // namespace QVStoreGameItem
