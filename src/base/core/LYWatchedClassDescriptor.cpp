/*
 * Keeps one descriptor per watched class and registers subclasses at run time that carry the
 * watching behaviour. Options only accumulate: updateOptions merges the new bits, passes them to
 * the known properties and then creates whichever variants are now needed and absent. The watching
 * variant holds the wrapped accessors, while the notifying one adds no properties and derives from
 * the watching variant if that exists. The shared registry maps the watched class and its variants
 * to the same descriptor, so a lookup works from any of them.
 */
#include "base/core/LYWatchedClassDescriptor.h"

#include "base/core/NSObjectPropertyWatching.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"

#include <algorithm>

namespace {

LYWatchedClassDescriptor::Registry& registry()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static LYWatchedClassDescriptor::Registry classes;
    return classes;
}

// The names a class-level list operation ("watchedProperties", ...) gives; none when
// the class has no such operation.
std::optional<std::vector<std::string>> classList(const platform::Class& cls, std::string_view operation)
{
    const platform::Class::Operation* list = cls.classOperation(operation);
    if (!list)
        return std::nullopt;
    // An operation that returns no names gives an empty list, which differs from nullopt: an empty
    // "watchedProperties" selects nothing, a class without the operation selects everything not
    // ignored.
    std::vector<std::string> names;
    for (const platform::Value& name : (*list)().arrayItems())
        names.push_back(name.stringValue());
    return names;
}

bool contains(const std::optional<std::vector<std::string>>& names, const std::string& name)
{
    // A missing list counts as containing nothing.
    return names && std::find(names->begin(), names->end(), name) != names->end();
}

const platform::Class* registerVariant(const std::string& className, const char* kind,
    const platform::Class& superclass, std::vector<platform::Property> properties)
{
    // For a class named Hut and the kind "watching" the name is _LY_Hut_watching.
    std::string name = platform::stringWithFormat("_LY_%s_%@", className, kind);
    // A name that is already taken gives null instead of registering twice, and the assertion
    // below then reports it.
    const platform::Class* variant = platform::Class::named(name)
        ? nullptr
        : platform::Class::registerClass(name, superclass.name(), nullptr, std::move(properties));
    QV_ASSERT(variant, "Unable to create subclass %s", name);
    return variant;
}

} // namespace

LYWatchedClassDescriptor& LYWatchedClassDescriptor::watchedClassDescriptorForClass_options(
    const platform::Class& watchedClass, uint32_t options)
{
    // The lookup also matches variants, so passing a variant class extends the descriptor of its
    // watched class and does not create variants of a variant.
    if (LYWatchedClassDescriptor* existing = lookupWatchedClassDescriptorForClass(watchedClass)) {
        existing->updateOptions(options);
        return *existing;
    }
    Ref<LYWatchedClassDescriptor> descriptor = makeRef<LYWatchedClassDescriptor>(watchedClass);
    // The registry holds a reference of its own, which keeps the returned descriptor alive after
    // the local Ref goes.
    registry()[&watchedClass] = descriptor;
    descriptor->updateOptions(options);
    return *descriptor;
}

LYWatchedClassDescriptor* LYWatchedClassDescriptor::lookupWatchedClassDescriptorForClass(const platform::Class& cls)
{
    auto found = registry().find(&cls);
    return found == registry().end() ? nullptr : found->second.get();
}

const LYWatchedClassDescriptor::Registry& LYWatchedClassDescriptor::watchedClassDictionary()
{
    return registry();
}

LYWatchedClassDescriptor::LYWatchedClassDescriptor(const platform::Class& watchedClass)
    : m_watchedClass(&watchedClass)
    , m_className(watchedClass.name())
{
}

const platform::Class* LYWatchedClassDescriptor::variantForOptions() const
{
    // Notification bits win over wrapping bits. With both kinds set, the object gets the notifying
    // class, which inherits the accessor wrappers when it was built on the watching one. The
    // result is null until updateOptions has made the variant.
    if (m_options & (LYWatchReadNotification | LYWatchChangeNotification))
        return m_notifyingSubclass;
    return m_watchingSubclass;
}

void LYWatchedClassDescriptor::updateOptions(uint32_t options)
{
    // The bits are merged first because collectProperties copies m_options into each new property
    // descriptor.
    m_options |= options;
    for (const Ref<LYWatchedPropertyDescriptor>& property : m_properties)
        property->updateOptions(options);
    // This step comes before the notifying one so that, when a single call asks for both,
    // makeNotifyingSubclass finds the watching variant to derive from.
    if ((m_options & (LYWatchReadWrapping | LYWatchWriteWrapping)) && !m_watchingSubclass)
        makeWatchingSubclass();
    if ((m_options & (LYWatchReadNotification | LYWatchChangeNotification)) && !m_notifyingSubclass)
        makeNotifyingSubclass();
}

void LYWatchedClassDescriptor::collectProperties()
{
    std::optional<std::vector<std::string>> watched = classList(*m_watchedClass, "watchedProperties");
    std::optional<std::vector<std::string>> ignored = classList(*m_watchedClass, "ignoredProperties");
    std::optional<std::vector<std::string>> delegated = classList(*m_watchedClass, "delegatedProperties");
    // From the root down, so a subclass's redeclaration comes last and wins in the variant.
    for (const platform::Property* property : m_watchedClass->allProperties()) {
        // The ignored list beats the watched list: with watched a and b and ignored b, only a is
        // kept.
        if ((watched && !contains(watched, property->name)) || contains(ignored, property->name))
            continue;
        // Delegation is decided per property, so this bit goes to the property's options and not
        // to the class's m_options.
        uint32_t options = m_options | (contains(delegated, property->name) ? uint32_t(LYWatchDelegated) : 0u);
        m_properties.push_back(
            LYWatchedPropertyDescriptor::initPropertyRecord_classDescriptor_options(*property, *this, options));
    }
}

void LYWatchedClassDescriptor::makeWatchingSubclass()
{
    collectProperties();
    std::vector<platform::Property> wrapped;
    for (const Ref<LYWatchedPropertyDescriptor>& property : m_properties) {
        // Properties without a wrapper type stay in m_properties but are left out of the variant,
        // which then inherits the plain accessors.
        if (std::optional<platform::Property> accessor = property->wrappedProperty())
            wrapped.push_back(std::move(*accessor));
    }
    m_watchingSubclass = registerVariant(m_className, "watching", *m_watchedClass, std::move(wrapped));
    registry()[m_watchingSubclass] = Ref<LYWatchedClassDescriptor>(this);
}

void LYWatchedClassDescriptor::makeNotifyingSubclass()
{
    const platform::Class& base = m_watchingSubclass ? *m_watchingSubclass : *m_watchedClass;
    m_notifyingSubclass = registerVariant(m_className, "notifying", base, {});
    registry()[m_notifyingSubclass] = Ref<LYWatchedClassDescriptor>(this);
}
