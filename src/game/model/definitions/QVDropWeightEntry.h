#pragma once

// One drop table: the definitions of one type recorded under one weight type, with
// their weights in the order recorded. For a unique definition type (pets) the table
// also keeps active weights, in which a definition the player already has weighs 0;
// they are made on the first draw or the first event about the table's definitions
// and follow the stable and the inventory through the game's events from then on.

#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QVDropWeightEntry : public platform::Object {
public:
    // An empty table of that definition type, observing the unique-definition and
    // inventory events for its whole life.
    static Ref<QVDropWeightEntry> initForGameDefType(std::string gameDefType);
    ~QVDropWeightEntry() override;

    // Recording. A definition already in the table keeps its first weight: the second is
    // refused with "Drop weight entry <identifier> already added!" (content comes from the
    // server, so this is logged rather than asserted). A negative weight, or one that would
    // carry the table's total past the 32-bit range, is refused too.
    enum class Recorded { Yes, AlreadyAdded, PastTotal };
    Recorded recordDropWeight_def(int32_t weight, const LGameDefinitionProtocol& definition);

    // Drawing: an identifier by weight from the shared generator, or none when every
    // weight in use is 0.
    std::optional<std::string> randomWeightedChoice();
    // The identifier a roll selects (the roll is taken modulo the total in use).
    std::optional<std::string> weightedChoiceForRoll(uint32_t roll);

    // Active weights of a unique type
    void lazyUniqueDefRebuild();
    void enableUniqueDropWeightEntry_enable(const std::string& identifier, bool enable);
    void internalEntryChanged(const LGameDefinitionProtocol& definition);

    // Reading
    const std::string& gameDefType() const { return m_gameDefType; }
    const std::vector<std::string>& identifiers() const { return m_identifiers; }
    const std::vector<int32_t>& recordedWeights() const { return m_weights; }
    int32_t recordedTotal() const { return m_total; }
    bool hasActiveWeights() const { return m_activeWeights.has_value(); }
    // The weight a draw uses now for the identifier (0 when it is not in the table).
    int32_t weightInUse(const std::string& identifier) const;
    int32_t totalInUse() const { return m_activeWeights ? m_activeTotal : m_total; }

    // Use initForGameDefType; public for makeRef.
    explicit QVDropWeightEntry(std::string gameDefType);

private:
    void observeEvents();
    void inventoryCountChanged(platform::Notification& notification);
    void uniqueEntryCreated(platform::Notification& notification);
    void uniqueEntryRemoved(platform::Notification& notification);
    void uniqueListRebuilt(platform::Notification& notification);

    std::string m_gameDefType;
    std::vector<std::string> m_identifiers;
    std::map<std::string, size_t, std::less<>> m_indexMap;
    std::vector<int32_t> m_weights;
    int32_t m_total = 0;
    std::optional<std::vector<int32_t>> m_activeWeights;
    int32_t m_activeTotal = 0;
};
