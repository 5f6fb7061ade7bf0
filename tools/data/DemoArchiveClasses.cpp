/*
 * Describes two small archive classes to the class system by pairing each field's name with a
 * getter and a setter, so that other code can read and fill the fields by name once
 * registerDemoArchiveClasses has run.
 */
#include "DemoArchiveClasses.h"

#include "base/core/CoreClasses.h"

namespace {

template <typename C, auto Field> auto getter()
{
    return [](const C& object) { return object.*Field; };
}
template <typename C, auto Field> auto setter()
{
    return [](C& object, auto value) { object.*Field = std::move(value); };
}

} // namespace

// Expands to three arguments (name, getter, setter), so the property name is always spelled
// exactly like the C++ field.
#define DEMO_FIELD(C, name) #name, getter < C, &C::name>(), setter < C, &C::name>()

QV_DEFINE_CLASS(DemoPrice, platform::Object, builder)
{
    builder.property(DEMO_FIELD(DemoPrice, currency));
    builder.property(DEMO_FIELD(DemoPrice, amount));
}

QV_DEFINE_CLASS(DemoStoreItem, platform::Object, builder)
{
    builder.property(DEMO_FIELD(DemoStoreItem, identifier));
    builder.property(DEMO_FIELD(DemoStoreItem, sortIndex));
    builder.property(DEMO_FIELD(DemoStoreItem, maxHP));
    builder.property(DEMO_FIELD(DemoStoreItem, itemIds));
    builder.property(DEMO_FIELD(DemoStoreItem, price));
    builder.property(DEMO_FIELD(DemoStoreItem, prices));
    builder.property(DEMO_FIELD(DemoStoreItem, releaseDate));
    // The field is a plain platform::Value, whose C++ type says nothing about its content, so the
    // class is given by name.
    builder.property(DEMO_FIELD(DemoStoreItem, info)).ofClass("NSDictionary");
    builder.property(DEMO_FIELD(DemoStoreItem, priceExpression));
}

void registerDemoArchiveClasses()
{
    registerCoreClasses();
    platform::registerClasses<DemoPrice, DemoStoreItem>();
}
