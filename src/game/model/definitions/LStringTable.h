#pragma once

// The localized texts of the downloaded content ("strings_EN.json.gz"): one shared
// table from dotted key to text. A split-test suffix (".test.group") picks a variant
// of a key when the table has one; a missing key shows as "<! key !>". Placeholders
// are "{name}" and are filled from name/value pairs or from a data source.
// Main thread only.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LStringTable : public platform::Object {
public:
    // Name/value pairs for stringForKey_replacements; the list ends at the first
    // pair whose name is empty or whose value is null.
    using Replacements = std::vector<std::pair<std::string, platform::Value>>;

    // The shared table, created empty on first use.
    static Ref<LStringTable> sharedStrings();
    // Makes the table the shared one (none gives a fresh empty table on next use).
    static void setSharedStrings(Ref<LStringTable> table);

    // A table holding the dictionary (null gives an empty table).
    static Ref<LStringTable> initWithStrings(const platform::Value& strings);
    // Replaces the contents. Anything but a dictionary empties the table.
    void setStrings(const platform::Value& strings);
    const platform::Value& strings() const { return m_strings; }

    // Reads a gzip (or plain) JSON object file of key -> text or null. A file that
    // cannot be read, inflated or parsed, or whose root is not an object, gives an
    // error; the caller's table keeps its contents.
    static platform::Expected<platform::Value> readStringsFile(const std::string& path);

    // ".test.group" when both are given; otherwise no suffix.
    void setKeySuffixForTest_group(std::optional<std::string> testId, std::optional<std::string> groupId);
    const std::optional<std::string>& keySuffix() const { return m_keySuffix; }

    // Lookups
    // The variant key (key + suffix) first, then the key; null reads as the empty text.
    std::optional<std::string> stringForBaseKey(std::string_view key) const;
    bool hasKey(std::string_view key) const { return stringForBaseKey(key).has_value(); }
    // The text, or "<! key !>".
    std::string stringForKey(std::string_view key) const;
    std::string stringForKey_withDefault(std::string_view key, std::string_view fallback) const;

    // Placeholders
    // Every "{name}" replaced by the value's text, pair by pair in order.
    std::string stringForKey_replacements(std::string_view key, const Replacements& replacements) const;
    // Every "{name}" or "{a.b}" whose name resolves in the data source (a dictionary or
    // an object) replaced by the value's text; others stay as written. A dictionary
    // that holds the whole dotted name as one key answers with that entry first.
    std::string stringForKey_dataSource(std::string_view key, const platform::Value& dataSource) const;

    // The text form a placeholder value takes: text as is, numbers in decimal,
    // objects by description.
    static std::string textForm(const platform::Value& value);
    // The placeholder filling of stringForKey_dataSource on a given text.
    static std::string fillPlaceholders(std::string_view text, const platform::Value& dataSource);

    // Use the factories; public for makeRef.
    LStringTable() = default;

private:
    platform::Value m_strings;
    std::optional<std::string> m_keySuffix;
};
