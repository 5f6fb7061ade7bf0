/*
 * Adding an object to a category also points the object back at that category.
 */
#include "store/catalogue/LStoreCategory.h"

#include "store/catalogue/LStoreObject.h"

QV_DEFINE_CLASS(LStoreCategory, LStoreGroup, builder)
{
}

void LStoreCategory::addStoreObject(LStoreObject& object)
{
    LStoreGroup::addStoreObject(object);
    object.setCategory(this);
}
