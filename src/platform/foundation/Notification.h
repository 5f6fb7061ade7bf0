#pragma once

// One posted notification: a name, the object that sent it (may be none) and a
// user-info value (a dictionary, or null). Immutable once made.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string>

namespace platform {

// The system's memory warning, which the application object posts (with itself as sender)
// after telling its delegate; caches and pools of every library listen for it.
inline constexpr const char* ApplicationDidReceiveMemoryWarningNotification
    = "UIApplicationDidReceiveMemoryWarningNotification";

class Notification final : public Object {
public:
    Notification(std::string name, Ref<Object> object = {}, Value userInfo = {})
        : m_name(std::move(name))
        , m_object(std::move(object))
        , m_userInfo(std::move(userInfo))
    {
    }

    const std::string& name() const { return m_name; }
    const Ref<Object>& object() const { return m_object; }
    const Value& userInfo() const { return m_userInfo; }

    std::string description() const override;

private:
    const std::string m_name;
    const Ref<Object> m_object;
    const Value m_userInfo;
};

} // namespace platform
