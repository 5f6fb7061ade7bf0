#pragma once

// A category of store objects ("pet", "housing", "expansion", ...); a member added to
// it takes it as its category.

#include "game/store/catalogue/LStoreGroup.h"

class LStoreCategory : public LStoreGroup {
    QV_DECLARE_CLASS(LStoreCategory)
public:
    void addStoreObject(LStoreObject& object) override;
};
