#pragma once

// The watching state of one watched class: its options, its watched properties and
// the variant classes made for it. One process-wide registry holds every descriptor
// (under the watched class and under each of its variants) until the process ends.

#include "base/core/LYWatchedPropertyDescriptor.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class LYWatchedClassDescriptor : public platform::Object {
public:
    using Registry = std::map<const platform::Class*, Ref<LYWatchedClassDescriptor>>;

    // The registered descriptor with the options added, or a new registered one.
    static LYWatchedClassDescriptor& watchedClassDescriptorForClass_options(
        const platform::Class& watchedClass, uint32_t options);
    // The descriptor registered for a watched class or one of its variants; null when none.
    static LYWatchedClassDescriptor* lookupWatchedClassDescriptorForClass(const platform::Class& cls);
    static const Registry& watchedClassDictionary();

    const platform::Class& watchedClass() const { return *m_watchedClass; }
    const std::string& className() const { return m_className; }
    uint32_t options() const { return m_options; }
    const std::vector<Ref<LYWatchedPropertyDescriptor>>& properties() const { return m_properties; }
    const platform::Class* watchingSubclass() const { return m_watchingSubclass; }
    const platform::Class* notifyingSubclass() const { return m_notifyingSubclass; }
    // The variant an object of this class is switched to for the current options.
    const platform::Class* variantForOptions() const;
    bool isNotifyingVariant(const platform::Class& cls) const { return &cls == m_notifyingSubclass; }

    void updateOptions(uint32_t options);

    explicit LYWatchedClassDescriptor(const platform::Class& watchedClass);

private:
    void collectProperties();
    void makeWatchingSubclass();
    void makeNotifyingSubclass();

    const platform::Class* m_watchedClass;
    std::string m_className;
    uint32_t m_options = 0;
    std::vector<Ref<LYWatchedPropertyDescriptor>> m_properties;
    const platform::Class* m_watchingSubclass = nullptr;
    const platform::Class* m_notifyingSubclass = nullptr;
};
