// What the game needs of a loaded definitions file before it can run. The file comes
// from the server: a record that is missing, a reference that leads nowhere or a number
// the game sizes its town by that is out of range would otherwise stop the game later,
// at the first use, with the town half drawn.

#include "game/model/definitions/QVDefinitions.h"

#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVLevelCurveDef.h"

#include "platform/foundation/Format.h"

#include <cfloat>
#include <cmath>
#include <string_view>

namespace {

// Numbers the town is built from: each sizes memory or makes that many world objects.
struct PlayNumberBound {
    const char* type;
    const char* identifier;
    const char* field;
    double least;
    double most;
};

constexpr PlayNumberBound kPlayNumberBounds[] = {
    { "TownGridDef", "default_city", "city_width", 1, 1024 },
    { "TownGridDef", "default_city", "city_height", 1, 1024 },
    // 0 leaves the world its default number of object slots.
    { "TownGridDef", "default_city", "max_iso_objects", 0, 100000 },
    { "GameplayDefaultDef", "default", "initial_hoplins", 0, 100 },
    { "GameplayDefaultDef", "default", "housing_hoplin_mul", 0, 10 },
    { "GameplayDefaultDef", "default", "business_hoplin_mul", 0, 10 },
    { "GameplayDefaultDef", "default", "max_active_pets", 0, 100 },
    { "GameplayDefaultDef", "default", "max_pets_on_grid", 0, 100 },
};

platform::Error playProblem(std::string_view file, std::string_view record, const std::string& text)
{
    return platform::Error(QVDefinitionsErrorDomain, QVDefinitions::kUnusableContent,
        platform::Value::dictionary({ { "file", std::string(file) }, { "record", std::string(record) },
            { "NSLocalizedDescription", std::string(file) + ": " + text } }));
}

// The first number anywhere in the value that no field of the game can hold (not finite
// as a 32-bit float); its path is appended to `path`.
bool findUnholdableNumber(const platform::Value& value, std::string& path, double& found)
{
    if (value.isNumber()) {
        double number = value.doubleValue();
        if (std::isfinite(number) && std::fabs(number) <= double(FLT_MAX))
            return false;
        found = number;
        return true;
    }
    if (value.isArray()) {
        size_t index = 0;
        for (const platform::Value& item : value.arrayItems()) {
            if (findUnholdableNumber(item, path, found)) {
                path = "[" + std::to_string(index) + "]" + path;
                return true;
            }
            ++index;
        }
    } else if (value.isDictionary()) {
        for (const platform::Value::Entry& entry : value.dictionaryEntries()) {
            if (findUnholdableNumber(entry.value, path, found)) {
                path = "." + std::string(entry.key.view()) + path;
                return true;
            }
        }
    }
    return false;
}

std::string definitionRecordName(const platform::Value& record)
{
    return record["def_type"].stringValue() + ":" + record["def_identifier"].stringValue();
}

} // namespace

std::vector<platform::Error> QVDefinitions::problemsForPlay(
    const platform::Value& records, const LGameDefinition::LoadSummary& summary, std::string_view file)
{
    std::vector<platform::Error> problems;
    for (const platform::Value& record : records.arrayItems()) {
        std::string path;
        double number = 0;
        if (record.isDictionary() && findUnholdableNumber(record, path, number))
            problems.push_back(playProblem(file, definitionRecordName(record),
                platform::stringWithFormat(
                    "%@%@ is %g, beyond any number the game can hold", definitionRecordName(record), path, number)));
    }
    for (const platform::Error& missing : missingRequiredRecords())
        problems.push_back(playProblem(file, missing.userInfo["record"].stringValue(), missing.localizedDescription()));
    // A reference read through a proxy raises at its first use when it leads nowhere.
    for (const platform::Error& finding : summary.findings) {
        const std::string& text = finding.domain;
        if (text.find("<LGameDefinitionProxy") == std::string::npos)
            continue;
        problems.push_back(playProblem(file, text.substr(0, text.find(' ')), text));
    }
    for (const PlayNumberBound& bound : kPlayNumberBounds) {
        const LGameDefinition* definition = LGameDefinition::findDefinition(bound.identifier, bound.type);
        if (!definition)
            continue;
        const platform::Value& value = definition->property(bound.field);
        double number = value.isNull() ? 0 : value.doubleValue();
        if (value.isString() || value.isBool())
            number = value.intValue();
        if (!(number >= bound.least && number <= bound.most))
            problems.push_back(playProblem(file, definition->description(),
                platform::stringWithFormat("%@ %@ is %@, not from %g to %g", definition->description(), bound.field,
                    platform::toJSON(value), bound.least, bound.most)));
    }
    // The HUD shows the progress from one level to the next, and every building is drawn
    // at the default scale.
    if (Ref<QVLevelCurveDef> curve = QVLevelCurveDef::defaultLevelCurve(); curve && curve->levels().size() < 2)
        problems.push_back(playProblem(file, curve->description(),
            platform::stringWithFormat(
                "%@ has %d level(s); the game needs at least two", curve->description(), int(curve->levels().size()))));
    if (Ref<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::definition(QVGameplayDefaultDef::kDefaultIdentifier);
        gameplay && !(std::fabs(gameplay->buildingDefaultScale()) > 0))
        problems.push_back(playProblem(file, gameplay->description(),
            gameplay->description() + " building_default_scale is 0; every building would be drawn at no size"));
    return problems;
}
