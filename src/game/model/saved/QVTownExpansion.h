#pragma once

// An expansion plot: uncleared land on a square of the grid. The player clears it with
// an upgrade task bought in the store; then it leaves the town and its neighbours show.
// Clearings are priced by their order, not by the plot.

#include "game/model/saved/QVBuildingModel.h"

#include <string>
#include <vector>

class QVTownExpansion : public QVBuildingModel {
    QV_PERSISTABLE_CLASS(QVTownExpansion)
public:
    static Ref<QVTownExpansion> initWithExpansionID(const std::string& identifier);

    bool visibleExpansion() const { return m_visibleExpansion; }
    bool visibleBuilding() const { return m_visibleExpansion; }
    void setVisibleExpansion(bool visible);
    int32_t expansionDefIndex() const { return m_expansionDefIndex; }
    int32_t size() const;
    bool isForSale() const;
    // The store object of the next clearing; empty when the gameplay lists none.
    std::string getUpgradeStoreObjectIdentifier() const;
    int32_t getUpgradeCost() const;
    bool canUpgrade() const;
    // The clearing task of this plot; none when the gameplay lists none.
    Ref<LGameDefinitionProtocol> nextLevelDef();
    Ref<LGameDefinitionProtocol> getBaseBuildingDef() const override;
    void beginUpgrade();
    void completeTask() override;
    std::vector<std::string> currentAttachmentPrefixes() const;
    std::string buildActionString() const { return "Clearing"; }
    bool allowsEditing() const { return false; }
    bool placementLocked() const { return true; }
    bool isDefaultLockPlacement() const override { return true; }

    static std::string classNameToPersist() { return "CityExpansion"; }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;

private:
    bool m_visibleExpansion = false;
    int32_t m_expansionDefIndex = 0;
};
