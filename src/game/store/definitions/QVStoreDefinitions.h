#pragma once

// The store's definition classes ("StoreDefaultDef", "StoreCategoryDef",
// "StoreBadgeDef"; the rewards' "LRewardDef", "LRewardDefaultDef" and
// "DelightRewardDef" with their node classes) entered in the definitions registry.
// Called at start-up after QVDefinitions::definitionSetup and before the
// definitions file loads; the data reset calls resetLoadedLists.

class QVStoreDefinitions {
public:
    QVStoreDefinitions() = delete;
    static void definitionSetup();
    // Forgets what loading the definitions filed (the special-use badges).
    static void resetLoadedLists();
};
