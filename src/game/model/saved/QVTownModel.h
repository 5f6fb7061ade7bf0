/*
 * Holds the buildings in one list that serves lookups, counts and expansion plots alike; plots are
 * buildings too, told apart by their class. Two counters carry the state between calls: the next
 * building id, used up by addBuildingToCity, and the next clearing index, settled by
 * nextExpansionIndex and moved on by expansionStarted. The saved grid size records which layout
 * the plots were last matched to, so that a changed definition can be noticed after loading.
 */
#pragma once

// The player's town: every building, each with an id the town gives it, laid out from
// the town definitions for a new game, and the expansion bookkeeping (which clearing
// is offered next, which plots show, what a grown grid adds).

#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QVHousingModel;
class QVPetModel;
class QVTownExpansion;
class QVTownExpansionDef;

class QVTownModel : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVTownModel)
public:
    // Loading relies on ids starting above 0, since it takes 0 as the highest id of an empty town.
    static constexpr int64_t kFirstBuildingId = 1;

    // Creation
    QVTownModel() = default;
    ~QVTownModel() override;
    static Ref<QVTownModel> localTown();
    static Ref<QVTownModel> createDefaultTown(int64_t townId);
    void setupDefaults(int64_t townId);
    void initExpansions();
    void grantInitialPets();

    // Buildings
    void addBuildingToCity(QVBuildingModel& building);
    // The building stays alive at least until the run loop releases it.
    void removeBuildingFromCity(QVBuildingModel& building);
    // The reference is to the live list, so adding or removing buildings during a walk over it
    // invalidates the walk; copy it first, as didDeserialize does.
    const std::vector<Ref<QVBuildingModel>>& buildings() const { return m_buildings; }
    int64_t townId() const { return m_townId; }
    int64_t nextBuildingId() const { return m_nextBuildingId; }
    Ref<QVBuildingModel> buildingForId(int64_t buildingId) const;
    Ref<QVBuildingModel> buildingForDef(const LGameDefinitionProtocol& buildingDef) const;
    // No class is checked: whichever building has this definition first in the list is returned.
    Ref<QVBuildingModel> getLandmark(const LGameDefinitionProtocol& buildingDef) const
    {
        return buildingForDef(buildingDef);
    }
    Ref<QVHousingModel> getHouseForPetId(int64_t petId) const;
    bool constructingHouseForPet(const QVPetModel& pet) const;
    // The result is a separate list in town order that holds its own references, so the town may
    // change while it is walked.
    template <typename T> std::vector<Ref<T>> getAllBuildingsOfClass() const
    {
        std::vector<Ref<T>> result;
        for (const Ref<QVBuildingModel>& building : m_buildings) {
            if (Ref<T> typed = dynamicRefCast<T>(building))
                result.push_back(std::move(typed));
        }
        return result;
    }
    // Among the buildings of the class (none: any) and definition (none: any), each
    // appended to `matching`, the one whose running task of that definition type ends
    // first (the earlier of equals); none without one.
    template <typename T = QVBuildingModel>
    Ref<QVBuildingModel> nextBuildingToComplete_desiredClass_buildingDef_allBuildings(std::string_view taskDefType,
        const LGameDefinitionProtocol* buildingDef, std::vector<Ref<QVBuildingModel>>& matching) const
    {
        Ref<QVBuildingModel> best;
        for (const Ref<QVBuildingModel>& building : m_buildings) {
            if (!dynamicRefCast<T>(building))
                continue;
            // Once a definition is asked for, a building without a definition reference cannot
            // match.
            if (buildingDef
                && !(building->buildingDefReference() && building->buildingDefReference()->isEqual(*buildingDef)))
                continue;
            // Added before the task is looked at, so idle buildings are in the list too, and
            // earlier contents are kept.
            matching.push_back(building);
            if (building->isRunningTaskDefType(taskDefType)
                && (!best || building->timeUntilTaskCompletes() < best->timeUntilTaskCompletes()))
                best = building;
        }
        return best;
    }
    std::map<std::string, int32_t> generateBuildingCount_withHousingCount_withDecorationCount(
        int32_t& businessCount, int32_t& housingCount, int32_t& decorationCount) const;

    // Expansion plots
    int32_t numberOfExistingExpansions() const;
    int32_t getTotalExpansionCount() const;
    // Nothing records a cleared plot as such; it is one the grid defines but the town no longer
    // holds. With 20 defined and 17 present, 3 are cleared.
    int32_t numberOfClearedExpansions() const { return getTotalExpansionCount() - numberOfExistingExpansions(); }
    int32_t nextExpansionIndex();
    // Call nextExpansionIndex first, as beginUpgrade does: this adds to the stored value as it is,
    // and -1 is a marker, not a count.
    void expansionStarted(QVTownExpansion&) { ++m_nextExpansionIndex; }
    void expansionCompleted(QVTownExpansion& expansion);
    void markNeighboringExpansionsAsVisibleForExpansion(QVTownExpansion& expansion);
    Ref<QVTownExpansion> addInitialExpansion(const Ref<LGameDefinitionProtocol>& expansionDef);
    bool expansionShouldBeAdded_ofProxy(const Ref<LGameDefinitionProtocol>& expansionDef) const;
    bool expansionIsStillValid(const LGameDefinitionProtocol& expansionDef) const;
    bool expansionShouldBeVisible(const QVTownExpansion& expansion) const;
    void handleGridExpansionIfRequired();
    int32_t gridWidth() const { return m_gridWidth; }
    int32_t gridHeight() const { return m_gridHeight; }

    // Persistence
    static std::string classNameToPersist() { return "QVTown"; }
    static LPersistablePatchTable patchers();
    static platform::Value QVTownModelPatchToM3(platform::Value record);
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    std::string description() const override;

private:
    int64_t m_townId = 0;
    // Stays above each id in the list, so an id is not given twice; loading restores this rule if
    // the saved value breaks it.
    int64_t m_nextBuildingId = kFirstBuildingId;
    // Holds no null entries between calls, as the loops use each entry unchecked.
    std::vector<Ref<QVBuildingModel>> m_buildings;
    // -1 asks for a recount; a new town starts at 0, with nothing cleared.
    int32_t m_nextExpansionIndex = 0;
    // The grid size the plots were last laid out for, which can differ from the definition until
    // pass 0 of didDeserialize.
    int32_t m_gridWidth = 0;
    int32_t m_gridHeight = 0;
};
