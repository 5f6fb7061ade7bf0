#pragma once

// Start-up registration of every definition class the game reads from the
// definitions file, in the game's fixed order of types.

#include "game/model/definitions/LGameDefinition.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QVDefinitions {
public:
    // Registers every known definition class with one registerClasses call in the
    // fixed order, installs the archive loader for definition references and makes
    // the string table and language definitions available to the game utilities.
    // Calling it again is harmless.
    static void definitionSetup();
    // Only the last step above: the application calls it at launch, so that the
    // loading screen's texts come from the string table before definitions load.
    static void registerGameUtilitiesProvider();
    // Empties the lists definitions fill while they load (pet groups and texture names,
    // accessory names, decoration groups, drop tables): the data reset. Clearing the
    // registry alone keeps them.
    static void resetLoadedLists();
    // The game's 59 "def_type" names in registration order.
    static const std::vector<std::string>& definitionTypeOrder();

    // Records the game reads by fixed identifier on its way to a playable town (the
    // tuning singletons first); without one, the first use of it raises.
    struct RequiredRecord {
        const char* type;
        const char* identifier;
    };
    static const std::vector<RequiredRecord>& requiredRecords();
    // One error (QVDefinitionsErrorDomain) per required record missing from the loaded
    // definitions. Only types this build reads are asked for: a type whose class is not
    // registered could not have been loaded.
    static std::vector<platform::Error> missingRequiredRecords();

    // What keeps a loaded definitions file (`records`, as loaded with `summary`) from
    // being played: a number beyond what the game can hold, a missing required record, a
    // proxy reference that leads nowhere, a size or count of the town out of range, a
    // tutorial the screens cannot lead to its end (they lead each through a fixed number
    // of steps and end some only by the dialog's OK button). One
    // error each (QVDefinitionsErrorDomain, kUnusableContent) naming the file under
    // "file" and the record ("Type:identifier") under "record"; none for a playable file.
    static constexpr int64_t kUnusableContent = 2;
    static std::vector<platform::Error> problemsForPlay(
        const platform::Value& records, const LGameDefinition::LoadSummary& summary, std::string_view file);
    // The error of one such problem: `text` about `record` of `file`.
    static platform::Error unusableContent(std::string_view file, std::string_view record, const std::string& text);
};

inline constexpr const char* QVDefinitionsErrorDomain = "QVDefinitionsErrorDomain";
