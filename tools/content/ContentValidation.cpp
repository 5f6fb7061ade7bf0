#include "ContentValidation.h"

#include "model/definitions/LGameDefinition.h"
#include "model/definitions/QVDefinitions.h"
#include "store/definitions/QVStoreDefinitions.h"

std::vector<std::string> ContentValidation::findings(const platform::Value& definitions)
{
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    LGameDefinition::clearDefinitions();
    LGameDefinition::LoadSummary summary = LGameDefinition::loadDefinitions(definitions);
    std::vector<std::string> found;
    for (const platform::Error& finding : summary.findings)
        found.push_back(finding.domain);
    // A pack without a record the game reads by fixed identifier loads, and then fails
    // at the first use of it.
    for (const platform::Error& missing : QVDefinitions::missingRequiredRecords())
        found.push_back(missing.localizedDescription());
    if (summary.skipped > 0)
        found.push_back(std::to_string(summary.skipped) + " record(s) refused while loading (see the log above)");
    LGameDefinition::clearDefinitions();
    return found;
}
