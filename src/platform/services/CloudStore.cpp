/*
 * Keeps a copy of the shared file's values in memory and finds changes made elsewhere by comparing
 * the two. A write rereads the file, alters one key in both places and writes the file back, so
 * the store's own change does not look external later. The constructor takes the file as it stands
 * without announcing anything. After that, a lifecycle event or synchronize() runs the comparison,
 * which records the changed keys, passes them to the handler and takes the file's values as the
 * new copy.
 */
#include "platform/services/CloudStore.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/StandInFiles.h"

namespace platform {

namespace {

constexpr const char* kCloudService = "cloud";

std::string cloudFile()
{
    std::string folder = CloudStore::cloudFolder();
    (void)createDirectories(folder);
    return Paths::join(folder, "kvs.json");
}

} // namespace

CloudStore::CloudStore()
    : m_deviceIdentity(Paths::dataRoot())
{
    Value cloud = readCloud();
    if (cloud["values"].isDictionary())
        m_values = cloud["values"];
    Ref<DeviceQueue> device = DeviceQueue::shared();
    m_device = device;
    // The queue holds this listener, so a strong reference here would keep the store alive and its
    // destructor, which removes the listener, would not run.
    Weak<CloudStore> weak(*this);
    m_listener = device->addListener([weak](const DeviceEvent& event) {
        if (event.kind == DeviceEvent::Kind::Lifecycle && (event.verb == "activate" || event.verb == "foreground"))
            if (Ref<CloudStore> self = weak.lock())
                self->announceExternalChanges();
    });
}

CloudStore::~CloudStore()
{
    // The queue may be gone before the store; the weak reference then locks to null and there is
    // nothing to unregister.
    if (Ref<DeviceQueue> device = m_device.lock())
        device->removeListener(m_listener);
}

Ref<CloudStore> CloudStore::shared()
{
    return Services::get<CloudStore>();
}

std::string CloudStore::cloudFolder()
{
    std::string folder = Settings::string("QUILLVALE_CLOUD");
    return folder.empty() ? Paths::join(Paths::dataRoot(), "Cloud") : folder;
}

Value CloudStore::readCloud() const
{
    Value cloud = standin::readKept(cloudFile(), Value::Type::Dictionary, kCloudService);
    return cloud.isNull() ? Value::dictionary() : cloud;
}

void CloudStore::write(const std::string& key, const Value* value)
{
    // Read, change one key, write: another device's keys stay as it wrote them.
    Value cloud = readCloud();
    Value values = cloud["values"].isDictionary() ? cloud["values"] : Value::dictionary();
    Value writers = cloud["writers"].isDictionary() ? cloud["writers"] : Value::dictionary();
    // A null pointer means removal. Other keys that differ in the file are left out of m_values,
    // so the next comparison still announces them.
    if (value) {
        values.set(key, *value);
        m_values.set(key, *value);
    } else {
        values.remove(key);
        m_values.remove(key);
    }
    writers.set(key, m_deviceIdentity);
    cloud.set("values", values);
    cloud.set("writers", writers);
    standin::writeKept(cloudFile(), cloud, kCloudService);
}

void CloudStore::setObject(const std::string& key, const Value& value)
{
    DeviceQueue::shared()->record(kCloudService, "set", Value::dictionary({ { "key", key } }));
    write(key, &value);
}

void CloudStore::removeObject(const std::string& key)
{
    DeviceQueue::shared()->record(kCloudService, "remove", Value::dictionary({ { "key", key } }));
    write(key, nullptr);
}

bool CloudStore::synchronize()
{
    announceExternalChanges();
    return true;
}

void CloudStore::announceExternalChanges()
{
    Value cloud = readCloud();
    Value values = cloud["values"].isDictionary() ? cloud["values"] : Value::dictionary();
    std::vector<std::string> changed;
    // With {a:1, b:2} in memory and {a:1, c:3} in the file, this loop finds c and the next finds
    // b. The contains() test catches a new key whose value equals what get() gives for an absent
    // one.
    for (const auto& entry : values.dictionaryEntries())
        if (!(m_values.get(entry.key) == entry.value) || !m_values.contains(entry.key))
            changed.emplace_back(entry.key);
    for (const std::string& key : m_values.keys())
        if (!values.contains(key))
            changed.push_back(key);
    // Replaced before the handler runs, so objectForKey() inside it already gives the new values.
    m_values = values;
    if (changed.empty())
        return;
    Value keys = Value::array();
    for (const std::string& key : changed)
        keys.append(key);
    DeviceQueue::shared()->record(kCloudService, "changed-externally", Value::dictionary({ { "keys", keys } }));
    if (m_onChange)
        m_onChange(changed);
}

} // namespace platform
