/*
 * Builds, edits, saves and reloads the town's list of buildings, and keeps the expansion plots in
 * step with the grid definition. A new town is filled by setupDefaults and then initExpansions;
 * new buildings join through addBuildingToCity, which gives each its id and announces it. When a
 * plot's clearing ends, expansionCompleted reveals its neighbours and then removes it. On loading,
 * initUsingLoader reads the list and checks the id counter, and didDeserialize at pass 0 compares
 * the saved grid size with the definition, which may drop and add plots and make the clearing
 * index be counted again.
 */
#include "game/model/saved/QVTownModel.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVTownDecorationModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/model/saved/QVTownServices.h"
#include "game/model/saved/QVTownWorldServices.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

namespace {

// Building ids stay exact in any JSON reader (2^53), far from the 64-bit limit, so
// the next id after the highest one loaded can always be given.
constexpr int64_t kHighestBuildingId = int64_t(1) << 53;

Ref<QVTownGridDef> townGridDef()
{
    return QVTownGridDef::getDefaultCityDefProxy();
}

// Only the origin is tested, and only against the far edges: in a grid 30 wide, a plot at x 29 is
// inside and one at x 30 is not.
bool townPlotInsideGrid(const QVTownExpansionDef& plot, int32_t width, int32_t height)
{
    platform::Point origin = plot.origin();
    return origin.x < float(width) && origin.y < float(height);
}

} // namespace

QVTownModel::~QVTownModel()
{
    // A reward may hold its building: each is dropped, then its building let go of, in
    // one walk (a big town's buildings are met once, not once here and again when the
    // list goes), with the buildings a little ahead fetched meanwhile.
    for (size_t i = 0; i < m_buildings.size(); ++i) {
        // The guard keeps the look-ahead within the list: with 5 buildings, the last fetch is of
        // entry 4, made at i = 2.
        if (i + 2 < m_buildings.size())
            __builtin_prefetch(m_buildings[i + 2].get());
        // The reward goes first, while the list still holds the building; a reward that kept its
        // building would otherwise keep it alive after the list let go.
        m_buildings[i]->forgetActiveTaskReward();
        m_buildings[i] = nullptr;
    }
}

Ref<QVTownModel> QVTownModel::localTown()
{
    return QVSaveGame::localTown();
}

Ref<QVTownModel> QVTownModel::createDefaultTown(int64_t townId)
{
    Ref<QVTownModel> town = makeRef<QVTownModel>();
    town->setupDefaults(townId);
    return town;
}

void QVTownModel::setupDefaults(int64_t townId)
{
    m_townId = townId;
    // Numbering restarts here, so this is meant for a town that holds no buildings yet.
    m_nextBuildingId = kFirstBuildingId;
    Ref<QVTownDefaultDef> defaults = QVTownDefaultDef::definition("default");
    Ref<QVTownGridDef> grid = townGridDef();
    if (defaults) {
        for (const LDefinitionProxy<QVBuildingDefaultDef>& entryProxy : defaults->buildingDefs()) {
            if (!entryProxy.hasValidGameDefinition())
                continue;
            Ref<QVBuildingDefaultDef> entry = entryProxy.get();
            Ref<QVBuildingModel> building = QVBuildingModel::createForBuildingDef(entry->buildingDef());
            // A default entry that yields no model is logged and passed over; the rest of the
            // layout still goes in.
            if (!building) {
                LLOG_ERROR(LogGroup::Town, "No building model for default building %@", entry->definitionIdentifier());
                continue;
            }
            building->copyDefaultsFromDef(*entry);
            building->setGridOrientation(
                entry->orientRight() ? QVBuildingModel::kOrientationRight : QVBuildingModel::kOrientationLeft);
            building->setSoftCurrencySellPrice(
                QVTownServices::shared()->sellPriceForBuildingDef(*entry->buildingDef()));
            building->setGridLocation(entry->gridCoord().x, entry->gridCoord().y);
            // Position, orientation and price are set before the building joins, so listeners to
            // the added event see it complete.
            addBuildingToCity(*building);
            m_gridWidth = grid ? grid->cityWidth() : 0;
            m_gridHeight = grid ? grid->cityHeight() : 0;
        }
    }
    initExpansions();
}

void QVTownModel::initExpansions()
{
    Ref<QVTownGridDef> grid = townGridDef();
    if (!grid)
        return;
    for (const LDefinitionProxy<QVTownExpansionDef>& plot : grid->allExpansions()) {
        // This gives none for a plot without a definition, already in the town or outside the
        // grid. Past the check below, plot.proxy() is therefore known to exist and the inner loop
        // can dereference it.
        Ref<QVTownExpansion> added = addInitialExpansion(plot.proxy());
        if (!added)
            continue;
        // Plots join hidden; only those the grid lists as initial neighbours are shown from the
        // start.
        for (const LDefinitionProxy<QVTownExpansionDef>& neighbour : grid->initialNeighboringExpansions()) {
            if (neighbour.proxy() && neighbour.proxy()->isEqual(*plot.proxy()))
                added->setVisibleExpansion(true);
        }
    }
}

void QVTownModel::grantInitialPets()
{
    Ref<QVTownDefaultDef> defaults = QVTownDefaultDef::definition("default");
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!defaults || !stable)
        return;
    for (const QVInitialTownPetDef& entry : defaults->initialPetDefs()) {
        Ref<LGameDefinition> houseDef = QVTownServices::shared()->pickRandomHouse();
        Ref<QVHousingModel> house = dynamicRefCast<QVHousingModel>(QVBuildingModel::createForBuildingDef(houseDef));
        // houseDef is dereferenced only after this check, so a pick that yields no housing model
        // ends here and the pet is not granted.
        if (!house) {
            LLOG_ERROR(LogGroup::Town, "No default house for the starting pet %@",
                entry.petDef ? entry.petDef->definitionIdentifier() : std::string());
            continue;
        }
        house->setSoftCurrencySellPrice(QVTownServices::shared()->sellPriceForBuildingDef(*houseDef));
        house->setGridOrientation(
            entry.orientRight ? QVBuildingModel::kOrientationLeft : QVBuildingModel::kOrientationRight);
        house->setGridLocation(entry.gridCoord.x, entry.gridCoord.y);
        // The house joins before the pet is made, because joining gives it the id by which it is
        // known in the town.
        addBuildingToCity(*house);
        Ref<QVPetModel> pet = stable->addNewPet(entry.petDef);
        // The house is already in the town at this point and stays there; only the steps tying pet
        // and house together are passed over.
        if (!pet) {
            LLOG_ERROR(LogGroup::Town, "Starting pet %@ not added (already in the stable)",
                entry.petDef ? entry.petDef->definitionIdentifier() : std::string());
            continue;
        }
        pet->setupInitialGamePet(*house);
        house->setOwner(pet->petId());
    }
}

// ---- Buildings --------------------------------------------------------------------------

void QVTownModel::addBuildingToCity(QVBuildingModel& building)
{
    // The id is given before the building enters the list or is announced, so it can be found by
    // id from then on. In a new town the first building gets 1 and the counter moves to 2.
    building.setupIdentifier_buildingId(m_townId, m_nextBuildingId);
    m_buildings.emplace_back(building);
    ++m_nextBuildingId;
    markDirty();
    building.markDirty();
    QVGameNotifications::notifyBuildingStatus_name(Ref<platform::Object>(building), QVGameEvent::kBuildingAdded);
}

void QVTownModel::removeBuildingFromCity(QVBuildingModel& building)
{
    // The caller may have passed a building that only the list holds, and it is still needed for
    // the notification after the list drops it.
    Ref<QVBuildingModel> keep(building);
    // The last release is left to the run loop, so callers further up that are still inside a
    // method of this building do not lose it on return.
    platform::RunLoop::releaseLater(keep);
    building.forgetActiveTaskReward();
    // Matched by object, not by id or definition, so another building of the same kind is left
    // alone.
    std::erase_if(m_buildings, [&](const Ref<QVBuildingModel>& item) { return item.get() == &building; });
    markDirty();
    QVGameNotifications::notifyBuildingStatus_name(Ref<platform::Object>(building), QVGameEvent::kBuildingRemoved);
}

Ref<QVBuildingModel> QVTownModel::buildingForId(int64_t buildingId) const
{
    for (const Ref<QVBuildingModel>& building : m_buildings) {
        if (building->buildingId() == buildingId)
            return building;
    }
    return {};
}

// With several buildings of one definition, the first in list order is returned. Buildings without
// a definition reference are passed over.
Ref<QVBuildingModel> QVTownModel::buildingForDef(const LGameDefinitionProtocol& buildingDef) const
{
    for (const Ref<QVBuildingModel>& building : m_buildings) {
        if (building->buildingDefReference() && building->buildingDefReference()->isEqual(buildingDef))
            return building;
    }
    return {};
}

Ref<QVHousingModel> QVTownModel::getHouseForPetId(int64_t petId) const
{
    for (const Ref<QVBuildingModel>& building : m_buildings) {
        Ref<QVHousingModel> house = dynamicRefCast<QVHousingModel>(building);
        if (house && house->currentOccupantId() == petId)
            return house;
    }
    return {};
}

// The answer rests on whether a house has this pet as its current occupant; that the house is
// still being built is asserted, not tested.
bool QVTownModel::constructingHouseForPet(const QVPetModel& pet) const
{
    Ref<QVHousingModel> house = getHouseForPetId(pet.petId());
    if (!house)
        return false;
    QV_ASSERT(house->isUnderConstruction(), "Pet house expected to be under construction!");
    return true;
}

std::map<std::string, int32_t> QVTownModel::generateBuildingCount_withHousingCount_withDecorationCount(
    int32_t& businessCount, int32_t& housingCount, int32_t& decorationCount) const
{
    // The three counters are added to, not cleared, so the caller must start them at zero.
    // Expansion plots appear in the map under their definition but in none of the counters.
    std::map<std::string, int32_t> counts;
    for (const Ref<QVBuildingModel>& building : m_buildings) {
        if (building->buildingDefReference())
            ++counts[building->buildingDefReference()->definitionIdentifier()];
        if (dynamicRefCast<QVBusinessModel>(building))
            ++businessCount;
        else if (dynamicRefCast<QVHousingModel>(building))
            ++housingCount;
        else if (dynamicRefCast<QVTownDecorationModel>(building))
            ++decorationCount;
    }
    return counts;
}

// ---- Expansion plots --------------------------------------------------------------------

int32_t QVTownModel::numberOfExistingExpansions() const
{
    return int32_t(getAllBuildingsOfClass<QVTownExpansion>().size());
}

int32_t QVTownModel::getTotalExpansionCount() const
{
    Ref<QVTownGridDef> grid = townGridDef();
    if (!grid)
        return 0;
    int32_t total = 0;
    for (const LDefinitionProxy<QVTownExpansionDef>& plot : grid->allExpansions()) {
        // This is the same bounds test that admits plots to the town; the count of cleared plots
        // is this total less the plots present, so the two must agree.
        if (plot.hasValidGameDefinition() && townPlotInsideGrid(*plot, grid->cityWidth(), grid->cityHeight()))
            ++total;
    }
    return total;
}

int32_t QVTownModel::nextExpansionIndex()
{
    // -1 means the index must be counted again. The result is then kept, because expansionStarted
    // moves it ahead of the count: a plot being cleared is still in the town and would not be
    // counted as cleared.
    if (m_nextExpansionIndex != -1)
        return m_nextExpansionIndex;
    m_nextExpansionIndex = numberOfClearedExpansions();
    markDirty();
    return m_nextExpansionIndex;
}

void QVTownModel::expansionCompleted(QVTownExpansion& expansion)
{
    Ref<QVTownExpansion> keep(expansion);
    // Neighbours are looked up while the plot is still in the town, since the search starts from
    // the plot's own object.
    markNeighboringExpansionsAsVisibleForExpansion(expansion);
    removeBuildingFromCity(expansion);
    QVGameNotifications::notifyExpansionCleared(Ref<platform::Object>(expansion));
}

void QVTownModel::markNeighboringExpansionsAsVisibleForExpansion(QVTownExpansion& expansion)
{
    // Through the town's world, so plots of any size are found: the plot's own object,
    // then every plot object within its world bounds. The collision flags of a plot's
    // object: a building (1) that is an expansion plot (16).
    constexpr uint32_t kExpansionPlotFlags = 1 | 16;
    for (const Ref<QVBuildingModel>& building :
        QVTownWorldServices::shared()->buildingsWithinBoundsOfObjectAtGridPoint_incFlags_excFlags(
            expansion.gridLocation(), kExpansionPlotFlags, 0)) {
        auto* plot = dynamic_cast<QVTownExpansion*>(building.get());
        // Plots already shown are left untouched, so only those that change are redrawn and marked
        // for saving.
        if (plot && !plot->visibleExpansion()) {
            plot->setVisibleExpansion(true);
            plot->markDirty();
        }
    }
}

Ref<QVTownExpansion> QVTownModel::addInitialExpansion(const Ref<LGameDefinitionProtocol>& expansionDef)
{
    // The null test must come first, as the second check dereferences the definition.
    if (!expansionDef || !expansionShouldBeAdded_ofProxy(expansionDef))
        return {};
    Ref<QVTownExpansion> plot = QVTownExpansion::initWithExpansionID(expansionDef->definitionIdentifier());
    plot->setVisibleExpansion(false);
    addBuildingToCity(*plot);
    return plot;
}

bool QVTownModel::expansionShouldBeAdded_ofProxy(const Ref<LGameDefinitionProtocol>& expansionDef) const
{
    // One plot per definition: this makes it harmless to offer the same plot again when the grid
    // grows.
    if (buildingForDef(*expansionDef))
        return false;
    auto plot = dynamicRefCast<QVTownExpansionDef>(QVDefinitionRef::resolve(expansionDef));
    Ref<QVTownGridDef> grid = townGridDef();
    return plot && grid && townPlotInsideGrid(*plot, grid->cityWidth(), grid->cityHeight());
}

bool QVTownModel::expansionIsStillValid(const LGameDefinitionProtocol& expansionDef) const
{
    Ref<QVTownGridDef> grid = townGridDef();
    if (!grid)
        return false;
    // Validity means the grid still lists the definition; the plot's position and the grid's size
    // play no part.
    for (const LDefinitionProxy<QVTownExpansionDef>& plot : grid->allExpansions()) {
        if (plot.proxy() && plot.proxy()->isEqual(expansionDef))
            return true;
    }
    return false;
}

bool QVTownModel::expansionShouldBeVisible(const QVTownExpansion& expansion) const
{
    platform::Point at = expansion.gridLocation();
    float s = float(expansion.size());
    int32_t blocked = 0;
    for (const Ref<QVBuildingModel>& building : m_buildings) {
        platform::Point other = building->gridLocation();
        bool otherPlot = dynamicRefCast<QVTownExpansion>(building) && building.get() != &expansion;
        if ((otherPlot && other.x == at.x - s && other.y == at.y) || (other.x == at.x + s && other.y == at.y)
            || (other.x == at.x && other.y == at.y + s) || (other.x == at.x && other.y == at.y - s))
            ++blocked;
    }
    Ref<QVTownGridDef> grid = townGridDef();
    float width = grid ? float(grid->cityWidth()) : 0;
    float height = grid ? float(grid->cityHeight()) : 0;
    // Each side lying on the edge of the grid counts as blocked, as nothing can be cleared there.
    // In a 30 by 30 grid, a plot of size 6 at (0, 0) has two such sides, so plots at (6, 0) and
    // (0, 6) bring the count to 4 and it stays hidden.
    blocked += (at.x >= width - s) + (at.x <= 0) + (at.y >= height - s) + (at.y <= 0);
    return blocked < 4;
}

void QVTownModel::handleGridExpansionIfRequired()
{
    Ref<QVTownGridDef> grid = townGridDef();
    if (!grid)
        return;
    int32_t width = grid->cityWidth();
    int32_t height = grid->cityHeight();
    // The saved size is the mark of the last layout: while it equals the definition's, the plots
    // are left as they were loaded.
    if (width == m_gridWidth && height == m_gridHeight)
        return;
    // Plots are erased here directly, without the removed event that removeBuildingFromCity sends.
    // A missing definition reference is tested first so that it is never dereferenced.
    std::erase_if(m_buildings, [this](const Ref<QVBuildingModel>& building) {
        return dynamicRefCast<QVTownExpansion>(building)
            && (!building->buildingDefReference() || !expansionIsStillValid(*building->buildingDefReference()));
    });
    for (const LDefinitionProxy<QVTownExpansionDef>& plot : grid->allExpansions()) {
        if (!plot.hasValidGameDefinition())
            continue;
        platform::Point origin = plot->origin();
        // The two tests do not overlap. Growing from 30 by 30 to 36 by 36, a plot at (30, 30) is
        // taken by the rows and one at (30, 12) by the columns. Old ground is not offered again,
        // so plots cleared there do not come back.
        bool newRows = origin.x >= 0 && origin.x < width && origin.y >= m_gridHeight && origin.y < height;
        bool newColumns = origin.x >= m_gridWidth && origin.x < width && origin.y >= 0 && origin.y < m_gridHeight;
        if (newRows || newColumns)
            addInitialExpansion(plot.proxy());
    }
    // This runs after all plots are added, because whether one shows depends on what stands around
    // it. It only reveals; a plot already visible is never hidden again.
    for (const Ref<QVTownExpansion>& plot : getAllBuildingsOfClass<QVTownExpansion>()) {
        if (expansionShouldBeVisible(*plot)) {
            plot->setVisibleExpansion(true);
            plot->markDirty();
        }
    }
    m_gridWidth = width;
    m_gridHeight = height;
    // The total number of plots may have changed, so the index is counted again at its next use.
    m_nextExpansionIndex = -1;
    markDirty();
}

// ---- Persistence ------------------------------------------------------------------------

LPersistablePatchTable QVTownModel::patchers()
{
    // The position in the table matters: the patch stands in the third place, after two empty
    // ones.
    return { nullptr, nullptr, QVTownModelPatchToM3 };
}

platform::Value QVTownModel::QVTownModelPatchToM3(platform::Value record)
{
    // Records patched here take 30 by 30 as their last layout, so a definition with another size
    // makes handleGridExpansionIfRequired update the plots after loading.
    record.set("town_grid_width", platform::Value(30));
    record.set("town_grid_height", platform::Value(30));
    return record;
}

void QVTownModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    // Room is reserved in one step, for the saved entries on top of what the list already holds.
    if (const platform::Value* buildings = loader.dictionary().find("buildings"); buildings && buildings->isArray())
        m_buildings.reserve(m_buildings.size() + buildings->arrayItems().size());
    // The highest id in use, taken while each building is at hand (not in a second walk
    // over thousands of them).
    int64_t highest = 0;
    // Buildings already in the list before loading count too, or the counter could run into their
    // ids.
    for (const Ref<QVBuildingModel>& building : m_buildings)
        highest = std::max(highest, building->buildingId());
    loader.forEachItemOfArrayForKey<QVBuildingModel>(
        "buildings",
        [&](Ref<QVBuildingModel> building) {
            // Dropped buildings do not raise the highest id, so a single bad id cannot push the
            // counter out of range.
            if (building->buildingId() > kHighestBuildingId) {
                LLOG_ERROR(LogGroup::Town, "Dropping building %@: its id is beyond %lld", building->description(),
                    static_cast<long long>(kHighestBuildingId));
            } else {
                highest = std::max(highest, building->buildingId());
                m_buildings.push_back(std::move(building));
            }
        },
        [](const platform::Value& item) {
            LLOG_ERROR(LogGroup::Town, "Dropping a town entry that is not a building: %@", item);
        });
    m_townId = loader.numberForKey("town_id").longLongValue();
    m_nextExpansionIndex = loader.numberForKey("nei").intValue();
    m_gridWidth = loader.numberForKey("town_grid_width").intValue();
    m_gridHeight = loader.numberForKey("town_grid_height").intValue();
    // Ids must never be handed out twice: a missing or stale counter restarts above
    // every id in use.
    m_nextBuildingId = loader.numberForKey("next_building_id").longLongValue();
    // With 41 the highest id in use, a saved 42 or 50 is kept, while 41 or 0 becomes 42. The upper
    // limit allows one more than the highest id, since that is the counter's value once the
    // highest id is used.
    if (m_nextBuildingId <= highest || m_nextBuildingId > kHighestBuildingId + 1) {
        // A record without the counter is given one quietly; only a stored value that cannot be
        // used is logged.
        if (!loader.dictionary().get("next_building_id").isNull())
            LLOG_ERROR(LogGroup::Town,
                "Next building id %lld is not above id %lld in use or beyond the id range; reset",
                static_cast<long long>(m_nextBuildingId), static_cast<long long>(highest));
        // With no buildings the highest id is 0, so numbering starts at 1, the same as in a new
        // town.
        m_nextBuildingId = highest + 1;
    }
}

void QVTownModel::persist(LPersistableObjectArchiver& archiver)
{
    // These keys must match those read in initUsingLoader, and the grid keys also those written by
    // the patch.
    archiver.setArray_forKey(m_buildings, "buildings");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_townId)), "town_id");
    // The counter is saved because the list alone cannot tell which ids removed buildings once
    // had.
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_nextBuildingId)), "next_building_id");
    archiver.setNumber_forKey(platform::Value(m_nextExpansionIndex), "nei");
    archiver.setNumber_forKey(platform::Value(m_gridWidth), "town_grid_width");
    archiver.setNumber_forKey(platform::Value(m_gridHeight), "town_grid_height");
    QVPersistableGameModel::persist(archiver);
}

void QVTownModel::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    // The walk goes over a copy, so a building that adds to or removes from the town during its
    // pass does not upset the loop.
    std::vector<Ref<QVBuildingModel>> buildings = m_buildings;
    for (const Ref<QVBuildingModel>& building : buildings)
        building->didDeserialize(pass);
    // The grid is checked once, at pass 0, after each building has had its own turn at that pass.
    if (pass == 0)
        handleGridExpansionIfRequired();
}

std::string QVTownModel::description() const
{
    return platform::stringWithFormat("<QVTown id=%lld buildings=%d next=%lld grid=%dx%d>",
        static_cast<long long>(m_townId), int(m_buildings.size()), static_cast<long long>(m_nextBuildingId),
        m_gridWidth, m_gridHeight);
}
