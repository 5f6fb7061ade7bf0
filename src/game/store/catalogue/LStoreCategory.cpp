/*
 * Files an object among the sorted members, then makes this its category, even if it was already a
 * member.
 */
#include "game/store/catalogue/LStoreCategory.h"

#include "game/store/catalogue/LStoreObject.h"

QV_DEFINE_CLASS(LStoreCategory, LStoreGroup, builder)
{
}

void LStoreCategory::addStoreObject(LStoreObject& object)
{
    LStoreGroup::addStoreObject(object);
    object.setCategory(this);
}
