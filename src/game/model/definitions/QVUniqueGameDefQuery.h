#pragma once

// Which unique definitions may still be granted. A definition type is unique when
// some model of the saved game answers for it (in this game the local pet stable:
// one pet per pet definition); a unique definition the player has, or holds unplaced
// in the inventory, is not granted again. The drop tables ask it; the saved game
// above answers through QVUniqueGameDefSources.

#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "platform/foundation/Object.h"

#include <set>
#include <string>
#include <string_view>

// What a model that keeps unique definitions answers.
class QVUniqueGameDefQueryDelegate {
public:
    virtual ~QVUniqueGameDefQueryDelegate() = default;
    virtual const std::string& uniqueDefType() const = 0;
    virtual bool isGameDefInstantiated(const LGameDefinitionProtocol& definition) const = 0;
    virtual std::set<std::string> getAllUniqueInstantiatedGameDefs() const = 0;
};

// The saved game's side of the query, filled by QVSaveGameClasses::registerAll with the
// local stable and inventory. Until filled, no definition type is unique and nothing is
// held.
class QVUniqueGameDefSources : public platform::Object {
public:
    // The model keeping definitions of that type unique (a QVUniqueGameDefQueryDelegate), or none.
    virtual Ref<platform::Object> delegateForGameDefType(std::string_view) const { return {}; }
    // Whether the player holds an unplaced copy of the store object of that identifier.
    virtual bool holdsUnplacedStoreObject(std::string_view) const { return false; }
};

class QVUniqueGameDefQuery : public platform::Object {
public:
    // The shared query, made on first use; the data reset drops it.
    static Ref<QVUniqueGameDefQuery> getInstance();
    static void reset();

    // The delegate keeping that definition type unique (kept alive by the returned
    // reference), or none.
    Ref<platform::Object> delegateForGameDefType(std::string_view gameDefType) const;
    Ref<platform::Object> delegateForGameDef(const platform::Object& object) const;
    bool isUniqueGameDefType(std::string_view gameDefType) const;
    bool isUniqueGameDef(const platform::Object& object) const;

    // Whether a reward may grant the definition.
    bool canGrantGameDefReward(const LGameDefinitionProtocol& definition) const;

    // Announcements the delegates make.
    static void triggerUniqueDefUpdateNotification_added(Ref<platform::Object> definition, bool added);
    static void triggerRebuiltNotification(const QVUniqueGameDefQueryDelegate& delegate);

private:
    static QVUniqueGameDefQueryDelegate* asDelegate(const Ref<platform::Object>& object);
};
