#pragma once

// What the game utilities need from the layers above the core: the string table, the
// language definitions and whether the game runs against the QA server. The data model
// (and the application, with a subclass that knows the server) registers one with
// platform::Services at start-up; until then texts read as missing keys, every language
// has no definition and the server is not QA.

#include "platform/foundation/Object.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QVGameUtilitiesProvider : public platform::Object {
public:
    using Replacements = std::vector<std::pair<std::string, std::string>>;

    // The string table's text for the key ("<! key !>" when missing).
    virtual std::string stringForKey(std::string_view key) const { return missingKeyText(key); }
    // The same with every "{name}" replaced by its text, pair by pair in order.
    virtual std::string stringForKey_replacements(std::string_view key, const Replacements& replacements) const
    {
        (void)replacements;
        return missingKeyText(key);
    }
    // isFontFriendly of the language's definition; none when it has no valid definition.
    virtual std::optional<bool> languageDefIsFontFriendly(std::string_view languageCode) const
    {
        (void)languageCode;
        return std::nullopt;
    }
    virtual bool isRunningQAServer() const { return false; }

    // How a key without a text reads.
    static std::string missingKeyText(std::string_view key) { return "<! " + std::string(key) + " !>"; }
};
