/*
 * Keeps one weighted drop table and draws identifiers from it. Recording fills parallel lists of
 * identifiers and weights, with a map from identifier to position; a draw walks the running sum of
 * the weights. For a unique definition type a second list of active weights, sharing the same
 * positions, takes over from the first draw or relevant event, and game notifications set its
 * entries to 0 or back to the recorded weight. A rebuilt list of unique definitions throws the
 * active weights away, and the next use makes them again.
 */
#include "game/model/definitions/QVDropWeightEntry.h"

#include "base/core/LLogMacro.h"
#include "base/core/QVRandomNumberGenerator.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/QVUniqueGameDefQuery.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVRebuiltUniqueDefListData.h"
#include "game/model/events/QVRewardServices.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"

#include "platform/foundation/Random.h"
#include <cstdlib>
#include <limits>

namespace {

// Made on the first draw of the process from one value of the C library's sequence,
// so a launch with a seed draws the same tables again.
QVRandomNumberGenerator& dropWeightRandomGenerator()
{
    static Ref<QVRandomNumberGenerator> shared
        = makeRef<QVRandomNumberGenerator>(static_cast<uint64_t>(platform::Random::nextInt31()));
    return *shared;
}

} // namespace

Ref<QVDropWeightEntry> QVDropWeightEntry::initForGameDefType(std::string gameDefType)
{
    Ref<QVDropWeightEntry> entry = makeRef<QVDropWeightEntry>(std::move(gameDefType));
    // The constructor stores just the type, so a table made with makeRef alone would hear no
    // events and its active weights would go stale.
    entry->observeEvents();
    return entry;
}

QVDropWeightEntry::QVDropWeightEntry(std::string gameDefType)
    : m_gameDefType(std::move(gameDefType))
{
}

QVDropWeightEntry::~QVDropWeightEntry()
{
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVDropWeightEntry::observeEvents()
{
    using namespace QVGameEvent;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // The object argument is null, so the filtering is left to the handlers, which compare the
    // definition type before a weight is touched.
    center.addObserver_selector_name_object(
        *this, &QVDropWeightEntry::uniqueEntryRemoved, kUniqueGameDefRemoved, nullptr);
    center.addObserver_selector_name_object(
        *this, &QVDropWeightEntry::uniqueEntryCreated, kUniqueGameDefInstantiated, nullptr);
    center.addObserver_selector_name_object(
        *this, &QVDropWeightEntry::inventoryCountChanged, kItemInventoryCountChanged, nullptr);
    center.addObserver_selector_name_object(
        *this, &QVDropWeightEntry::uniqueListRebuilt, kInstantiatedUniqueGameDefListRebuilt, nullptr);
}

QVDropWeightEntry::Recorded QVDropWeightEntry::recordDropWeight_def(
    int32_t weight, const LGameDefinitionProtocol& definition)
{
    const std::string& identifier = definition.definitionIdentifier();
    if (m_indexMap.contains(identifier)) {
        LLOG_ERROR(LogGroup::Definitions, "Drop weight entry %@ already added!", identifier);
        return Recorded::AlreadyAdded;
    }
    // The totals are 32-bit, as the draws are: a weight that would carry them past
    // that is refused. Active weights never exceed the recorded ones.
    if (weight < 0 || int64_t { m_total } + weight > std::numeric_limits<int32_t>::max())
        return Recorded::PastTotal;
    // The position is the list's size before the push, so this line must come first: with two
    // entries recorded the third gets index 2.
    m_indexMap.emplace(identifier, m_identifiers.size());
    m_identifiers.push_back(identifier);
    m_weights.push_back(weight);
    m_total += weight;
    // Active weights share the positions in m_indexMap, so once they exist they must grow with
    // each recorded entry, or a lookup would run past their end.
    if (m_activeWeights) {
        m_activeWeights->push_back(weight);
        m_activeTotal += weight;
    }
    return Recorded::Yes;
}

std::optional<std::string> QVDropWeightEntry::randomWeightedChoice()
{
    QVRandomNumberGenerator& generator = dropWeightRandomGenerator();
    lazyUniqueDefRebuild();
    // A table with nothing to draw returns before a roll is taken, so it does not shift the shared
    // sequence for other tables.
    if (totalInUse() <= 0)
        return std::nullopt;
    return weightedChoiceForRoll(generator.nextRandomUInt());
}

std::optional<std::string> QVDropWeightEntry::weightedChoiceForRoll(uint32_t roll)
{
    lazyUniqueDefRebuild();
    const std::vector<int32_t>& weights = m_activeWeights ? *m_activeWeights : m_weights;
    int32_t total = totalInUse();
    if (total <= 0)
        return std::nullopt;
    // With weights 10, 0 and 30 the total is 40, and a roll of 95 gives target 15; the sums 10,
    // 10, 40 first pass it at the third entry. The comparison is strict, so targets 0 to 9 pick
    // the first entry and the one of weight 0 is never picked.
    int64_t target = roll % static_cast<uint32_t>(total);
    int64_t sum = 0;
    for (size_t index = 0; index < weights.size(); ++index) {
        sum += weights[index];
        if (sum > target)
            return m_identifiers[index];
    }
    return std::nullopt;
}

// Does not make the active weights itself: before they exist, a unique definition the player owns
// still reports its recorded weight.
int32_t QVDropWeightEntry::weightInUse(const std::string& identifier) const
{
    auto found = m_indexMap.find(identifier);
    if (found == m_indexMap.end())
        return 0;
    return m_activeWeights ? (*m_activeWeights)[found->second] : m_weights[found->second];
}

void QVDropWeightEntry::lazyUniqueDefRebuild()
{
    Ref<QVUniqueGameDefQuery> query = QVUniqueGameDefQuery::getInstance();
    if (m_activeWeights || !query->isUniqueGameDefType(m_gameDefType))
        return;
    // Starts from the full recorded weights and total because the enable call below works by
    // difference; that call then finds the active list present and does not copy again.
    m_activeWeights = m_weights;
    m_activeTotal = m_total;
    for (const std::string& identifier : m_identifiers) {
        Ref<LGameDefinitionProxy> reference
            = LGameDefinitionProxy::proxyForType_andIdentifier(m_gameDefType, identifier);
        enableUniqueDropWeightEntry_enable(identifier, query->canGrantGameDefReward(*reference));
    }
}

void QVDropWeightEntry::enableUniqueDropWeightEntry_enable(const std::string& identifier, bool enable)
{
    auto found = m_indexMap.find(identifier);
    if (found == m_indexMap.end())
        return;
    if (!m_activeWeights) {
        m_activeWeights = m_weights;
        m_activeTotal = m_total;
    }
    int32_t& active = (*m_activeWeights)[found->second];
    int32_t wanted = enable ? m_weights[found->second] : 0;
    // Moves the total by the difference, so repeating a call changes nothing: disabling a weight
    // of 30 in a total of 40 leaves 10, and disabling it again adds 0 - 0.
    m_activeTotal += wanted - active;
    active = wanted;
}

void QVDropWeightEntry::internalEntryChanged(const LGameDefinitionProtocol& definition)
{
    if (definition.definitionType() != m_gameDefType)
        return;
    Ref<QVUniqueGameDefQuery> query = QVUniqueGameDefQuery::getInstance();
    if (!query->isUniqueGameDefType(m_gameDefType) || !m_indexMap.contains(definition.definitionIdentifier()))
        return;
    lazyUniqueDefRebuild();
    enableUniqueDropWeightEntry_enable(definition.definitionIdentifier(), query->canGrantGameDefReward(definition));
}

void QVDropWeightEntry::inventoryCountChanged(platform::Notification& notification)
{
    Ref<platform::Object> storeObject = notification.object();
    if (!storeObject)
        return;
    Ref<LGameDefinitionProtocol> definition
        = platform::Services::get<QVRewardServices>()->gameDefinitionOfStoreObject(*storeObject);
    if (definition)
        internalEntryChanged(*definition);
}

void QVDropWeightEntry::uniqueEntryCreated(platform::Notification& notification)
{
    if (auto* definition = dynamic_cast<LGameDefinitionProtocol*>(notification.object().get()))
        internalEntryChanged(*definition);
}

void QVDropWeightEntry::uniqueEntryRemoved(platform::Notification& notification)
{
    if (auto* definition = dynamic_cast<LGameDefinitionProtocol*>(notification.object().get()))
        internalEntryChanged(*definition);
}

void QVDropWeightEntry::uniqueListRebuilt(platform::Notification& notification)
{
    // A stable recounted from a loaded game: weights made before it are stale, so
    // they are made again at the next draw.
    auto* data = dynamic_cast<QVRebuiltUniqueDefListData*>(notification.object().get());
    // m_activeTotal keeps its old value here; totalInUse ignores it until the active weights and
    // their total are set together again.
    if (data && data->defType() == m_gameDefType)
        m_activeWeights.reset();
}
