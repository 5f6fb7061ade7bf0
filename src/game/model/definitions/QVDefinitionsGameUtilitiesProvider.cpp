/*
 * Answers the core's questions by forwarding them: texts come from the shared string table, font
 * friendliness from the language's definition, and the QA check from a platform setting. The
 * object holds no state of its own, so each call looks its answer up again.
 */
#include "game/model/definitions/QVDefinitionsGameUtilitiesProvider.h"

#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVLanguageDef.h"
#include "platform/foundation/Settings.h"

std::string QVDefinitionsGameUtilitiesProvider::stringForKey(std::string_view key) const
{
    return LStringTable::sharedStrings()->stringForKey(key);
}

std::string QVDefinitionsGameUtilitiesProvider::stringForKey_replacements(
    std::string_view key, const Replacements& replacements) const
{
    LStringTable::Replacements pairs;
    pairs.reserve(replacements.size());
    // Each text value is wrapped in a platform::Value because the string table takes its own pair
    // type.
    for (const auto& [name, value] : replacements)
        pairs.emplace_back(name, platform::Value(value));
    return LStringTable::sharedStrings()->stringForKey_replacements(key, pairs);
}

std::optional<bool> QVDefinitionsGameUtilitiesProvider::languageDefIsFontFriendly(std::string_view languageCode) const
{
    LDefinitionProxy<QVLanguageDef> language = QVLanguageDef::proxyWithIdentifier(std::string(languageCode));
    // Checked before the dereference below; nullopt keeps an unknown language apart from one that
    // answers false.
    if (!language.hasValidGameDefinition())
        return std::nullopt;
    return language->isFontFriendly();
}

bool QVDefinitionsGameUtilitiesProvider::isRunningQAServer() const
{
    // The match is exact: "qa" or an unset value gives false.
    return platform::Settings::string(kServerEnvironmentSetting, "Production") == "QA";
}
