#pragma once

// The store's definition classes ("StoreDefaultDef", "StoreCategoryDef",
// "StoreBadgeDef"; the rewards' "LRewardDef", "LRewardDefaultDef" and
// "DelightRewardDef" with their node classes) entered in the definitions registry.
// Called at start-up after QVDefinitions::definitionSetup and before the
// definitions file loads; the data reset calls resetLoadedLists.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <string_view>
#include <vector>

class QVStoreDefinitions {
public:
    QVStoreDefinitions() = delete;
    static void definitionSetup();
    // Forgets what loading the definitions filed (the special-use badges).
    static void resetLoadedLists();
    // What keeps the store data file (`storeData`, as read from `file`) from being sold
    // from, against the definitions loaded now: records the catalogue would refuse or
    // file twice, numbers no store field holds, prices and amounts that are not whole
    // numbers from 0 or in a currency no player holds, locks and members that name
    // nothing, items without the definition that makes them, store tabs and definitions
    // naming what the store lacks. Errors as QVDefinitions::problemsForPlay's (the record
    // as "class:identifier"); none for a usable file.
    static std::vector<platform::Error> problemsForPlay(const platform::Value& storeData, std::string_view file);
};
