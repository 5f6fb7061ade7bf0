// Fuzzes the content pack's definitions file as the definitions load step takes it from
// the server: the bytes are read as JSON, every record is loaded into a fresh registry
// with the game's and the store's definition classes, and the step's check of what the
// game needs to play runs over it. Properties checked: nothing crashes or asserts; every
// problem the check reports names the file and its record; a file that passes has every
// record the game reads by fixed identifier, and every definition validates again
// without a finding (the check refuses every one).
//
// Seed it with the sample pack's definitions (inflated), e.g.
//   zcat build/ci/tools/gameserver/sample-content/GameplayResources.json.gz > corpus/sample.json

#include "base/core/LLogger.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/store/definitions/QVStoreDefinitions.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::string_view kFile = "GameplayResources.json.gz";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused record logs a line: nothing to see there.
    LLogger::sharedLogger().removeReporterNamed("Console");
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Expected<platform::Value> records
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!records || !records->isArray())
        return 0;
    LGameDefinition::clearDefinitions();
    QVDefinitions::resetLoadedLists();
    LGameDefinition::LoadSummary summary = LGameDefinition::loadDefinitions(*records);
    require(summary.loaded + summary.skipped == summary.records);

    std::vector<platform::Error> problems = QVDefinitions::problemsForPlay(*records, summary, kFile);
    for (const platform::Error& problem : problems) {
        require(problem.domain == QVDefinitionsErrorDomain);
        require(problem.userInfo["file"].stringValue() == kFile);
        require(!problem.userInfo["record"].stringValue().empty());
    }
    if (problems.empty()) {
        require(QVDefinitions::missingRequiredRecords().empty());
        std::vector<platform::Error> findings;
        LGameDefinition::validateAllDefinitions(findings);
        require(findings.empty());
    }
    LGameDefinition::clearDefinitions();
    QVDefinitions::resetLoadedLists();
    return 0;
}
