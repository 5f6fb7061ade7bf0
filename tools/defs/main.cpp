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

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVContentFile.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "platform/foundation/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kDefsProgram = "qv-defs";

// Each type's record count and the fields its records use.
void printTypeCounts(const platform::Value& records)
{
    // Both maps and the field sets are sorted, so the listing does not depend on the order of
    // records in the file.
    std::map<std::string, size_t> counts;
    std::map<std::string, std::set<std::string>> fields;
    for (const platform::Value& record : records.arrayItems()) {
        const platform::Value& type = record["def_type"];
        // Records without a text def_type are counted together under a label, so the counts still
        // add up to the number of records.
        std::string name = type.isString() ? type.stringValue() : std::string("(no def_type)");
        counts[name]++;
        // A field is listed once if at least one record of the type has it. Two records of a type,
        // one with "hp" and one with "cost", give a count of 2 and the fields "cost, hp". The two
        // keys that identify a record are left out.
        for (const platform::Value::Entry& entry : record.dictionaryEntries())
            if (entry.key != "def_type" && entry.key != "def_identifier")
                fields[name].emplace(entry.key);
    }
    std::printf("records by type:\n");
    for (const auto& [type, count] : counts) {
        std::printf("  %-28s %6zu%s\n", type.c_str(), count,
            LGameDefinition::hasClassForType(type) ? "" : "  (no definition class)");
        std::string names;
        // For a type whose records have only the identifying keys, indexing creates an empty set,
        // names stays empty and no fields line is printed.
        for (const std::string& field : fields[type])
            names += (names.empty() ? "" : ", ") + field;
        if (!names.empty())
            std::printf("    fields: %s\n", names.c_str());
    }
}

// Finds a definition among those loadDefinitions has taken in, so it has to run after the loading.
// The result becomes the exit status. The command line gives the type first, while
// definition_withType takes the identifier first.
int lookUpDefinition(const std::string& type, const std::string& identifier)
{
    Ref<LGameDefinition> definition = LGameDefinition::definition_withType(identifier, type);
    if (!definition) {
        std::printf("definition %s:%s: not found\n", type.c_str(), identifier.c_str());
        return 1;
    }
    platform::JSONWriteOptions options;
    options.pretty = true;
    // Sorted keys keep the printed record the same from run to run, which makes two outputs easy
    // to compare.
    options.sortKeys = true;
    std::printf("definition %s:\n%s\n", definition->description().c_str(),
        platform::toJSON(definition->definitionProperties(), options).c_str());
    return 0;
}

} // namespace

// Checks the whole command line first, then reads both files, and only then sets up and loads.
// Wrong usage or a refused file therefore ends the run before any of the report is printed.
int main(int argc, char** argv)
{
    std::string definitionsPath, stringsPath;
    std::vector<std::string> definition, text;
    CLI::App app("Loads a definitions file and a string file as the game does, and prints what they hold, what the "
                 "validation found and the definitions and texts asked for.",
        kDefsProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("DEFINITIONS", definitionsPath, "The definitions file")
        ->required()
        ->type_name("DEFINITIONS.json.gz");
    app.add_option("STRINGS", stringsPath, "The string file")->required()->type_name("STRINGS.json.gz");
    app.add_option("--def", definition, "Print the definition of this type and identifier")
        ->expected(2)
        ->option_text("TYPE ID");
    // The negative maximum means no upper limit: the first word is the key and each further word
    // is a replacement.
    app.add_option("--text", text, "Print the text of KEY, placeholders filled from the NAME=VALUE pairs in order")
        ->expected(1, -1)
        ->option_text("KEY [NAME=VALUE...]");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    // An empty type stands for "no definition asked for" and is what decides about the lookup at
    // the end.
    std::string defType = definition.size() == 2 ? definition[0] : std::string();
    std::string defIdentifier = definition.size() == 2 ? definition[1] : std::string();
    bool wantsText = !text.empty();
    std::string textKey = wantsText ? text[0] : std::string();
    LStringTable::Replacements replacements;
    for (size_t i = 1; i < text.size(); ++i) {
        // Splits at the first equals sign, so "A=1=2" gives the name "A" with the value "1=2", and
        // "A=" gives an empty value. "=x" is refused because its name is empty.
        size_t equals = text[i].find('=');
        if (equals == std::string::npos || equals == 0)
            return platform::CommandLine::usageError(app, "--text: " + text[i] + " is not NAME=VALUE");
        // Appending keeps the pairs in command line order, which the placeholder filling relies
        // on.
        replacements.emplace_back(text[i].substr(0, equals), platform::Value(text[i].substr(equals + 1)));
    }

    platform::Expected<platform::Value> records
        = QVContentFile::readJSON(definitionsPath, platform::Value::Type::Array);
    if (!records) {
        return platform::CommandLine::fail(kDefsProgram, records.error().localizedDescription());
    }
    platform::Expected<platform::Value> strings = LStringTable::readStringsFile(stringsPath);
    if (!strings) {
        return platform::CommandLine::fail(kDefsProgram, strings.error().localizedDescription());
    }

    // Both set-up calls and the string table come before loadDefinitions, so the loading and its
    // validation run with them in place.
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    LStringTable::sharedStrings()->setStrings(*strings);
    LGameDefinition::LoadSummary summary = LGameDefinition::loadDefinitions(*records);

    std::printf("definitions: %zu records, %zu loaded, %zu replaced, %zu skipped\n", summary.records, summary.loaded,
        summary.replaced, summary.skipped);
    // Counts the raw records of the file, not the loaded definitions, so skipped and replaced
    // records are included here.
    printTypeCounts(*records);
    std::printf("strings: %zu keys\n", strings->size());
    std::printf("validation: %zu finding%s\n", summary.findings.size(), summary.findings.size() == 1 ? "" : "s");
    for (const platform::Error& finding : summary.findings)
        std::printf("  %s\n", finding.domain.c_str());

    // Only a failed definition lookup changes the status from here on; validation findings and the
    // text output leave it at 0.
    int status = 0;
    if (!defType.empty())
        status = lookUpDefinition(defType, defIdentifier);
    if (wantsText)
        std::printf("text %s: %s\n", textKey.c_str(),
            LStringTable::sharedStrings()->stringForKey_replacements(textKey, replacements).c_str());
    return status;
}
