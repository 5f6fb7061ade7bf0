// qv-defs: the definitions and string-table probe.
//
//   qv-defs DEFINITIONS.json.gz STRINGS.json.gz [--def TYPE ID] [--text KEY NAME=VALUE...]
//
// Loads both files as the game does, prints the number of records of each type (as
// the file names them; types without a class are marked) with the fields its records
// use, every validation finding,
// then the requested definition (its record) or localized text (placeholders filled
// from the NAME=VALUE pairs, in order). Exits 0, 1 when a file is refused or a
// looked-up definition is missing, 2 on wrong usage.

#include "model/definitions/LGameDefinition.h"
#include "model/definitions/LStringTable.h"
#include "model/definitions/QVContentFile.h"
#include "model/definitions/QVDefinitions.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(
        stderr, "usage: qv-defs DEFINITIONS.json.gz STRINGS.json.gz [--def TYPE ID] [--text KEY NAME=VALUE...]\n");
    return 2;
}

// Each type's record count and the fields its records use.
void printTypeCounts(const platform::Value& records)
{
    std::map<std::string, size_t> counts;
    std::map<std::string, std::set<std::string>> fields;
    for (const platform::Value& record : records.arrayItems()) {
        const platform::Value& type = record["def_type"];
        std::string name = type.isString() ? type.stringValue() : std::string("(no def_type)");
        counts[name]++;
        for (const platform::Value::Entry& entry : record.dictionaryEntries())
            if (entry.key != "def_type" && entry.key != "def_identifier")
                fields[name].insert(entry.key);
    }
    std::printf("records by type:\n");
    for (const auto& [type, count] : counts) {
        std::printf("  %-28s %6zu%s\n", type.c_str(), count,
            LGameDefinition::hasClassForType(type) ? "" : "  (no definition class)");
        std::string names;
        for (const std::string& field : fields[type])
            names += (names.empty() ? "" : ", ") + field;
        if (!names.empty())
            std::printf("    fields: %s\n", names.c_str());
    }
}

int lookUpDefinition(const std::string& type, const std::string& identifier)
{
    Ref<LGameDefinition> definition = LGameDefinition::definition_withType(identifier, type);
    if (!definition) {
        std::printf("definition %s:%s: not found\n", type.c_str(), identifier.c_str());
        return 1;
    }
    platform::JSONWriteOptions options;
    options.pretty = true;
    options.sortKeys = true;
    std::printf("definition %s:\n%s\n", definition->description().c_str(),
        platform::toJSON(definition->definitionProperties(), options).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    std::string definitionsPath = argv[1];
    std::string stringsPath = argv[2];
    std::string defType, defIdentifier, textKey;
    LStringTable::Replacements replacements;
    bool wantsText = false;
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--def" && i + 2 < argc) {
            defType = argv[++i];
            defIdentifier = argv[++i];
        } else if (arg == "--text" && i + 1 < argc) {
            wantsText = true;
            textKey = argv[++i];
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
                std::string pair = argv[++i];
                size_t equals = pair.find('=');
                if (equals == std::string::npos || equals == 0)
                    return usage();
                replacements.emplace_back(pair.substr(0, equals), platform::Value(pair.substr(equals + 1)));
            }
        } else {
            return usage();
        }
    }

    platform::Expected<platform::Value> records
        = QVContentFile::readJSON(definitionsPath, platform::Value::Type::Array);
    if (!records) {
        std::fprintf(stderr, "qv-defs: %s\n", records.error().localizedDescription().c_str());
        return 1;
    }
    platform::Expected<platform::Value> strings = LStringTable::readStringsFile(stringsPath);
    if (!strings) {
        std::fprintf(stderr, "qv-defs: %s\n", strings.error().localizedDescription().c_str());
        return 1;
    }

    QVDefinitions::definitionSetup();
    LStringTable::sharedStrings()->setStrings(*strings);
    LGameDefinition::LoadSummary summary = LGameDefinition::loadDefinitions(*records);

    std::printf("definitions: %zu records, %zu loaded, %zu replaced, %zu skipped\n", summary.records, summary.loaded,
        summary.replaced, summary.skipped);
    printTypeCounts(*records);
    std::printf("strings: %zu keys\n", strings->size());
    std::printf("validation: %zu finding%s\n", summary.findings.size(), summary.findings.size() == 1 ? "" : "s");
    for (const platform::Error& finding : summary.findings)
        std::printf("  %s\n", finding.domain.c_str());

    int status = 0;
    if (!defType.empty())
        status = lookUpDefinition(defType, defIdentifier);
    if (wantsText)
        std::printf("text %s: %s\n", textKey.c_str(),
            LStringTable::sharedStrings()->stringForKey_replacements(textKey, replacements).c_str());
    return status;
}
