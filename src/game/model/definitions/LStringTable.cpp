/*
 * Looks up localized texts by key and fills their "{name}" placeholders. Lookups meet in
 * stringForBaseKey, which tries the split-test variant before the plain key; the other getters
 * differ in what they give for a missing key and in how they fill the text found. Filling runs
 * either pair by pair through replaceAll, or in one pass through fillPlaceholders, which asks
 * resolve for each name. Both turn values into text with textForm. The shared table sits in one
 * slot, created when first asked for and replaceable as a whole, its key suffix included.
 */
#include "game/model/definitions/LStringTable.h"

#include "game/model/definitions/QVContentFile.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/SharedSlot.h"

#include <charconv>
#include <cstdio>

namespace {

// Hands out the slot itself by reference, so the getter can fill it and the setter can replace it.
Ref<LStringTable>& stringTableSharedSlot()
{
    static platform::SharedSlot<Ref<LStringTable>> shared;
    return shared.value();
}

// Word characters of the placeholder pattern: letters, digits, '_' and (so that
// names in other scripts work) every byte of a multi-byte UTF-8 character.
bool isPlaceholderChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
        || c >= 0x80;
}

// One step of a key path: a dictionary's entry, an object's property, else nothing.
std::optional<platform::Value> step(const platform::Value& current, std::string_view name)
{
    if (current.isDictionary()) {
        const platform::Value* found = current.find(name);
        // A null entry counts as missing here, so its placeholder stays as written; in the string
        // table itself a null reads as empty text.
        if (!found || found->isNull())
            return std::nullopt;
        return *found;
    }
    if (current.isObject() && current.objectValue()) {
        std::optional<platform::Value> value = platform::valueForKey(*current.objectValue(), name);
        if (!value || value->isNull())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<platform::Value> resolve(const platform::Value& dataSource, std::string_view name)
{
    // Flat dictionaries hold dotted names as one key ("houseName.singular"): the
    // whole name wins over the walk.
    if (name.find('.') != std::string_view::npos && dataSource.isDictionary()) {
        // A null under the whole name does not end the search: the walk below still gets its turn.
        if (const platform::Value* whole = dataSource.find(name); whole && !whole->isNull())
            return *whole;
    }
    // Walks one part at a time: "a.b" steps to "a" in the data source, then to "b" in what that
    // gave. A part that finds nothing, or a value with no members before the last part, fails the
    // whole name.
    platform::Value current = dataSource;
    size_t start = 0;
    for (;;) {
        size_t dot = name.find('.', start);
        std::string_view part
            = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        std::optional<platform::Value> next = step(current, part);
        if (!next)
            return std::nullopt;
        if (dot == std::string_view::npos)
            return next;
        current = std::move(*next);
        start = dot + 1;
    }
}

void replaceAll(std::string& text, std::string_view pattern, std::string_view replacement)
{
    if (pattern.empty())
        return;
    size_t at = 0;
    while ((at = text.find(pattern, at)) != std::string::npos) {
        text.replace(at, pattern.size(), replacement);
        // Continues after the inserted text, so a replacement that contains the pattern is not
        // replaced again and the loop ends.
        at += replacement.size();
    }
}

} // namespace

Ref<LStringTable> LStringTable::sharedStrings()
{
    Ref<LStringTable>& shared = stringTableSharedSlot();
    if (!shared)
        shared = makeRef<LStringTable>();
    return shared;
}

void LStringTable::setSharedStrings(Ref<LStringTable> table)
{
    stringTableSharedSlot() = std::move(table);
}

Ref<LStringTable> LStringTable::initWithStrings(const platform::Value& strings)
{
    Ref<LStringTable> table = makeRef<LStringTable>();
    table->setStrings(strings);
    return table;
}

void LStringTable::setStrings(const platform::Value& strings)
{
    // Keeps m_strings a dictionary whatever comes in.
    m_strings = strings.isDictionary() ? strings : platform::Value::dictionary();
}

platform::Expected<platform::Value> LStringTable::readStringsFile(const std::string& path)
{
    return QVContentFile::readJSON(path, platform::Value::Type::Dictionary);
}

void LStringTable::setKeySuffixForTest_group(std::optional<std::string> testId, std::optional<std::string> groupId)
{
    // Cleared first, so a call with either part missing removes an earlier suffix.
    m_keySuffix.reset();
    if (testId && groupId)
        m_keySuffix = platform::stringWithFormat(".%@.%@", *testId, *groupId);
}

std::optional<std::string> LStringTable::stringForBaseKey(std::string_view key) const
{
    const platform::Value* found = nullptr;
    if (m_keySuffix) {
        std::string variant(key);
        variant += *m_keySuffix;
        found = m_strings.find(variant);
    }
    // Tests for presence, not content: a variant whose value is null still wins over the plain key
    // and reads as empty text.
    if (!found)
        found = m_strings.find(key);
    if (!found)
        return std::nullopt;
    // Null counts as present and reads empty; a number is shown as its text.
    if (found->isNull())
        return std::string();
    return textForm(*found);
}

std::string LStringTable::stringForKey(std::string_view key) const
{
    if (std::optional<std::string> text = stringForBaseKey(key))
        return std::move(*text);
    return platform::stringWithFormat("<! %@ !>", key);
}

std::string LStringTable::stringForKey_withDefault(std::string_view key, std::string_view fallback) const
{
    if (std::optional<std::string> text = stringForBaseKey(key))
        return std::move(*text);
    return std::string(fallback);
}

std::string LStringTable::stringForKey_replacements(std::string_view key, const Replacements& replacements) const
{
    std::string text = stringForKey(key);
    for (const auto& [name, value] : replacements) {
        // Ends the whole list, not just this pair: later pairs are not applied.
        if (name.empty() || value.isNull())
            break;
        // Each pair works on the result of the ones before, so a value containing "{b}" is itself
        // filled if "b" comes later in the list.
        replaceAll(text, "{" + name + "}", textForm(value));
    }
    return text;
}

std::string LStringTable::stringForKey_dataSource(std::string_view key, const platform::Value& dataSource) const
{
    return fillPlaceholders(stringForKey(key), dataSource);
}

std::string LStringTable::fillPlaceholders(std::string_view text, const platform::Value& dataSource)
{
    std::string out;
    size_t copied = 0; // text before this has been copied or replaced
    size_t at = 0;
    // In "Hi {name}!" the brace is at 3 and `end` stops at 8; "Hi " and the value are appended,
    // `copied` becomes 9, and the tail "!" is added after the loop. Inserted values are not
    // scanned for placeholders.
    while ((at = text.find('{', at)) != std::string_view::npos) {
        size_t end = at + 1;
        while (end < text.size() && isPlaceholderChar(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == at + 1 || end >= text.size() || text[end] != '}') {
            // Moves on by one character only, so in "{{name}" the second brace is still found and
            // the name filled.
            ++at;
            continue;
        }
        std::optional<platform::Value> value = resolve(dataSource, text.substr(at + 1, end - at - 1));
        if (value) {
            out.append(text, copied, at - copied);
            out += textForm(*value);
            copied = end + 1;
        }
        // An unresolved name is skipped with `copied` left behind it, so the next append carries
        // it over unchanged.
        at = end + 1;
    }
    // Zero means nothing was replaced, since a replacement ends past its closing brace.
    if (copied == 0)
        return std::string(text);
    out.append(text, copied);
    return out;
}

std::string LStringTable::textForm(const platform::Value& value)
{
    switch (value.type()) {
    case platform::Value::Type::String:
        return value.stringValue();
    case platform::Value::Type::Null:
        return std::string();
    case platform::Value::Type::Bool:
        return value.boolValue() ? "1" : "0";
    case platform::Value::Type::Int:
        return std::to_string(value.longLongValue());
    case platform::Value::Type::UInt:
        return std::to_string(value.unsignedLongLongValue());
    case platform::Value::Type::Double: {
        // The shortest text that reads back to the number ("2.5", "5").
        char buffer[64];
        // The shortest form of a double fits well within 64 characters. to_chars writes no
        // terminating zero, so the length comes from result.ptr.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value.doubleValue());
        return std::string(buffer, result.ptr);
    }
    case platform::Value::Type::Object:
        return value.objectValue() ? value.objectValue()->description() : std::string();
    default:
        return value.description();
    }
}
