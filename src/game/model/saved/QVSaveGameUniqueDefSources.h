#pragma once

// The saved game's answers to the unique-definition query: the local stable keeps pet
// definitions unique, the local inventory says what is held unplaced.

#include "game/model/definitions/QVUniqueGameDefQuery.h"

class QVSaveGameUniqueDefSources : public QVUniqueGameDefSources {
public:
    Ref<platform::Object> delegateForGameDefType(std::string_view gameDefType) const override;
    bool holdsUnplacedStoreObject(std::string_view identifier) const override;
};
