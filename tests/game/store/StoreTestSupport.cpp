/*
 * Ties the test game item's two property names to their getters and setters.
 */
#include "StoreTestSupport.h"

QV_DEFINE_CLASS(StoreTestGameItem, platform::Object, builder)
{
    builder.property("identifier", &StoreTestGameItem::identifier, &StoreTestGameItem::setIdentifier);
    builder.property("amountAwarded", &StoreTestGameItem::amountAwarded, &StoreTestGameItem::setAmountAwarded);
}
