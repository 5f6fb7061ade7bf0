#pragma once

// The cloud key-value store as a stand-in: one JSON file, kvs.json, in a cloud folder
// ($QUILLVALE_CLOUD, else the data root's Cloud/), so two data roots that share one cloud
// folder behave as two devices of one account. A write goes to the file at once; a change
// another device wrote is found when the game becomes active (the device queue's "activate"
// or "foreground") or at synchronize(), and announced to the change handler with the keys
// that changed. A damaged file is set aside and the store starts empty.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class DeviceQueue;
struct DeviceEvent;

class CloudStore : public Object {
public:
    CloudStore();
    ~CloudStore() override;
    static Ref<CloudStore> shared();

    static std::string cloudFolder();

    Value objectForKey(const std::string& key) const { return m_values.get(key); }
    void setObject(const std::string& key, const Value& value);
    void removeObject(const std::string& key);
    // Reads the cloud file and announces what other devices changed; false when it cannot be written.
    bool synchronize();

    using ChangeHandler = std::function<void(const std::vector<std::string>& changedKeys)>;
    void setChangeHandler(ChangeHandler handler) { m_onChange = std::move(handler); }

private:
    Value readCloud() const;
    void write(const std::string& key, const Value* value);
    void announceExternalChanges();

    std::string m_deviceIdentity;
    Value m_values = Value::dictionary();
    ChangeHandler m_onChange;
    uint64_t m_listener = 0;
    Weak<DeviceQueue> m_device;
};

} // namespace platform
