#pragma once

// Gives the game utilities (in the core) the shared string table and the language
// definitions, and tells whether the game talks to the QA server: the setting
// QUILLVALE_SERVER_ENVIRONMENT ("QA" or "Production", the default).

#include "base/core/QVGameUtilitiesProvider.h"

class QVDefinitionsGameUtilitiesProvider : public QVGameUtilitiesProvider {
public:
    std::string stringForKey(std::string_view key) const override;
    std::string stringForKey_replacements(std::string_view key, const Replacements& replacements) const override;
    // isFontFriendly of the "LanguageDef" of that code; none when it has no valid definition.
    std::optional<bool> languageDefIsFontFriendly(std::string_view languageCode) const override;
    bool isRunningQAServer() const override;
    static constexpr const char* kServerEnvironmentSetting = "QUILLVALE_SERVER_ENVIRONMENT";
};
