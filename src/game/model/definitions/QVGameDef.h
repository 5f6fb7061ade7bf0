#pragma once

// The base of the game's own definitions. Adds the split-test variant of the
// localized-text key: while a test id and group id are set (after a login),
// hasLocalizedStringForKey asks for "type.identifier.field.test.group".

#include "game/model/definitions/LGameDefinition.h"

#include <optional>
#include <string>
#include <string_view>

class QVGameDef : public LGameDefinition {
    QV_DECLARE_CLASS(QVGameDef)
public:
    // The process-wide split-test values (none at start).
    static void setTestId_andGroupId(std::optional<std::string> testId, std::optional<std::string> groupId);
    static const std::optional<std::string>& testId();
    static const std::optional<std::string>& groupId();
    // "type.identifier.key.test.group" while both values are set, else "type.identifier.key".
    static std::string fullStringTableKeyForKey_type_identifier(
        std::string_view key, std::string_view type, std::string_view identifier);

    bool hasLocalizedStringForKey(std::string_view key) const override;
};
