/*
 * Carries a plot through sale and clearing. The clearing and cost shown in the store follow the
 * town's shared clearing index, while beginUpgrade copies that index into the plot, so a running
 * task keeps its own clearing when the town moves on to the next. When the task ends, completeTask
 * hands the plot to the town, which reveals the neighbours and drops it. Visibility and the copied
 * index are saved with the plot.
 */
#include "game/model/saved/QVTownExpansion.h"

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVBuildingUpgradeDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTownServices.h"

namespace {

const std::vector<std::string>& expansionClearings()
{
    return QVGameplayDefaultDef::getDefault()->expansionData();
}

} // namespace

Ref<QVTownExpansion> QVTownExpansion::initWithExpansionID(const std::string& identifier)
{
    Ref<QVTownExpansion> plot = makeRef<QVTownExpansion>();
    LDefinitionProxy<QVTownExpansionDef> definition = QVTownExpansionDef::getTownExpansionDefForID(identifier);
    plot->setBuildingDef(definition.proxy());
    // The definition reference is set even when it resolves to nothing; only the grid position
    // needs the real definition.
    if (definition.hasValidGameDefinition())
        plot->setGridLocation(definition->origin().x, definition->origin().y);
    return plot;
}

void QVTownExpansion::setVisibleExpansion(bool visible)
{
    m_visibleExpansion = visible;
    updateVisuals();
}

int32_t QVTownExpansion::size() const
{
    auto definition = dynamicRefCast<QVTownExpansionDef>(QVDefinitionRef::resolve(buildingDefReference()));
    return definition ? definition->size() : 0;
}

bool QVTownExpansion::isForSale() const
{
    // A plot stops being for sale once its clearing task runs, though it stays visible.
    return m_visibleExpansion && !activeTask() && !isUnderConstruction();
}

std::string QVTownExpansion::getUpgradeStoreObjectIdentifier() const
{
    const std::vector<std::string>& clearings = expansionClearings();
    Ref<QVTownModel> town = QVTownModel::localTown();
    // An empty list has no entry to fall back on: nothing is offered.
    if (clearings.empty() || !town)
        return {};
    uint32_t index = uint32_t(town->nextExpansionIndex());
    // Plots beyond the end of the list reuse the last clearing: with 5 entries, index 7 gives
    // entry 4.
    if (index >= clearings.size())
        index = uint32_t(clearings.size() - 1);
    return clearings[index];
}

int32_t QVTownExpansion::getUpgradeCost() const
{
    std::string identifier = getUpgradeStoreObjectIdentifier();
    return identifier.empty() ? 0 : QVTownServices::shared()->upgradeCostForStoreObject(identifier);
}

bool QVTownExpansion::canUpgrade() const
{
    std::string identifier = getUpgradeStoreObjectIdentifier();
    return !identifier.empty() && QVTownServices::shared()->isStoreObjectUnlocked(identifier);
}

Ref<LGameDefinitionProtocol> QVTownExpansion::nextLevelDef()
{
    const std::vector<std::string>& clearings = expansionClearings();
    if (clearings.empty())
        return {};
    // The cast makes a negative index huge, so one test covers both ends. The corrected index is
    // written back to the plot.
    if (uint32_t(m_expansionDefIndex) >= clearings.size())
        m_expansionDefIndex = int32_t(clearings.size() - 1);
    return LDefinitionProxy<QVBuildingUpgradeDef>::forIdentifier(clearings[m_expansionDefIndex]).proxy();
}

Ref<LGameDefinitionProtocol> QVTownExpansion::getBaseBuildingDef() const
{
    // nextLevelDef may correct the stored index and so is not const; the cast lets this const
    // override use it.
    return const_cast<QVTownExpansion*>(this)->nextLevelDef();
}

void QVTownExpansion::beginUpgrade()
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    if (!town)
        return;
    // The index is read before expansionStarted moves the town on: with the town at 3, this plot
    // keeps 3 for its task and the next plot is offered 4.
    m_expansionDefIndex = town->nextExpansionIndex();
    town->expansionStarted(*this);
    internalStartTask(nextLevelDef());
    updateVisuals();
}

void QVTownExpansion::completeTask()
{
    // The town lets go of the plot in expansionCompleted; this reference keeps the object alive
    // until the method returns.
    Ref<QVTownExpansion> protect(*this);
    QVBuildingModel::completeTask();
    if (Ref<QVTownModel> town = QVTownModel::localTown())
        town->expansionCompleted(*this);
}

std::vector<std::string> QVTownExpansion::currentAttachmentPrefixes() const
{
    if (activeTask())
        return { "Bulldozer", "Lumberjack1", "Lumberjack2" };
    if (!m_visibleExpansion)
        return { "Trees1" };
    if (isForSale())
        return { "ForSale", "Trees3", "Trees4", "Trees5" };
    return { "Trees3", "Trees4", "Trees5" };
}

void QVTownExpansion::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVBuildingModel::initUsingLoader(loader);
    m_visibleExpansion = loader.numberForKey("expnVis").boolValue();
    m_expansionDefIndex = loader.numberForKey("expnIdx").intValue();
}

void QVTownExpansion::persist(LPersistableObjectArchiver& archiver)
{
    QVBuildingModel::persist(archiver);
    archiver.setNumber_forKey(platform::Value(m_visibleExpansion), "expnVis");
    archiver.setNumber_forKey(platform::Value(m_expansionDefIndex), "expnIdx");
}
