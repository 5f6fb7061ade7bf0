#pragma once

// Date texts in a locale and time zone: by date and time styles ("11/14/23",
// "November 14, 2023", "10:13 PM" in en_US) or by a fixed pattern in ICU's pattern
// language ("yyyy-MM-dd HH:mm:ss.SSS", "EEEE"). Safe from any thread.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class DateStyle { None, Short, Medium, Long, Full };

class DateFormatter final : public Object {
public:
    // Empty locale or time zone: Locale::currentIdentifier() / currentTimeZone().
    DateFormatter(
        DateStyle dateStyle, DateStyle timeStyle, std::string localeIdentifier = {}, std::string timeZone = {});
    DateFormatter(std::string pattern, std::string localeIdentifier = {}, std::string timeZone = {});
    ~DateFormatter() override;

    std::string stringFromDate(Date date) const;
    // The date a whole text names in this format (strictly: no extra text, no field
    // out of its range); none when it does not parse.
    std::optional<Date> dateFromString(std::string_view text) const;

    const std::string& localeIdentifier() const { return m_localeIdentifier; }
    const std::string& timeZone() const { return m_timeZone; }
    std::string description() const override;

private:
    struct Impl;
    std::string m_localeIdentifier;
    std::string m_timeZone;
    mutable std::mutex m_mutex; // ICU's formatters are not safe to share between threads
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
