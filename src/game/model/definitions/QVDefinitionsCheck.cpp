// What the game needs of a loaded definitions file before it can run. The file comes
// from the server: a record that is missing, a reference that leads nowhere or a number
// the game sizes its town by that is out of range would otherwise stop the game later,
// at the first use, with the town half drawn.

#include "game/model/definitions/QVDefinitions.h"

#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVLevelCurveDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/definitions/QVTutorialDef.h"

#include "platform/foundation/Format.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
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
    return QVDefinitions::unusableContent(file, record, text);
}

// The tutorials the screens start, the number of steps they lead each through, and the
// steps that only the dialog's own OK button ends (a dialog shown with no hole, or with
// its screen as target). A tutorial is over only once its last step is ended, and only
// one runs at a time: a step more or less than this, or a dialog without its OK, leaves
// the tutorial running for good, and every later tutorial waits behind it.
struct TutorialSteps {
    const char* identifier;
    size_t steps;
    uint32_t endedByOk; // one bit per step index
};

constexpr uint32_t stepBits(std::initializer_list<int> steps)
{
    uint32_t bits = 0;
    for (int step : steps)
        bits |= uint32_t(1) << step;
    return bits;
}

const TutorialSteps kTutorialSteps[] = {
    { "intro_tutorial_m3", 20, stepBits({ 0, 5, 8, 15 }) },
    { "open_menu", 3, stepBits({ 0, 2 }) },
    { "decorate_dream", 3, stepBits({ 0 }) },
    { "move_in_dream", 3, stepBits({ 0 }) },
    { "expansion_dream", 1, stepBits({ 0 }) },
    { "collect_dream", 1, stepBits({ 0 }) },
    { "buy_soulmate_tutorial_m3", 1, stepBits({}) },
    { "delight", 1, stepBits({ 0 }) },
    { "train_intro", 2, stepBits({ 0 }) },
    { "train_journey", 3, stepBits({ 0 }) },
    { "do_more_train_journeys_m3", 1, stepBits({ 0 }) },
};

// A dialog's text column is its width less a margin; the widest screen is 1024 points.
constexpr double kLeastDialogWidth = 40;
constexpr double kMostDialogWidth = 1024;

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

// Whether each tutorial the screens start can be led to its end.
void collectTutorialProblems(std::string_view file, std::vector<platform::Error>& problems)
{
    for (const TutorialSteps& need : kTutorialSteps) {
        // A missing tutorial is a missing required record.
        Ref<QVTutorialDef> tutorial = QVTutorialDef::tutorialDefForKey(need.identifier);
        if (!tutorial)
            continue;
        const std::string name = tutorial->description();
        const platform::Value& steps = tutorial->property("steps");
        if (!steps.isArray()) {
            problems.push_back(playProblem(file, name, name + " has no list of \"steps\""));
            continue;
        }
        if (steps.size() != need.steps)
            problems.push_back(playProblem(file, name,
                platform::stringWithFormat("%@ has %d step(s); the game leads it through exactly %d, and it ends "
                                           "only after its last",
                    name, int(steps.size()), int(need.steps))));
        for (size_t index = 0; index < steps.size(); ++index) {
            const platform::Value& step = steps[index];
            if (!step.isDictionary()) {
                problems.push_back(playProblem(
                    file, name, platform::stringWithFormat("%@ step %d is not a record", name, int(index))));
                continue;
            }
            const std::string stepName = platform::stringWithFormat("%@ step %d (\"%@\")", name, int(index),
                step["identifier"].isString() ? step["identifier"].stringValue() : std::string());
            const platform::Value& key = step["text_key"];
            const bool shown = key.isString() && !key.stringValue().empty();
            const bool endedByOk = index < 32 && (need.endedByOk >> index & 1) != 0;
            if (endedByOk && !shown)
                problems.push_back(playProblem(
                    file, name, stepName + " has no text, so no dialog with the OK button that alone ends it"));
            else if (endedByOk && !step["add_ok"].boolValue())
                problems.push_back(
                    playProblem(file, name, stepName + " is a dialog without its OK button, and nothing else ends it"));
            if (!shown)
                continue;
            const platform::Value& width = step["width"];
            if (!width.isNumber() || width.isBool() || !(width.doubleValue() >= kLeastDialogWidth)
                || !(width.doubleValue() <= kMostDialogWidth))
                problems.push_back(playProblem(file, name,
                    platform::stringWithFormat("%@ is %@ wide; a dialog is from %g to %g points wide", stepName,
                        platform::toJSON(width), kLeastDialogWidth, kMostDialogWidth)));
        }
    }
}

// Numbers every record of a type needs. A product is made again as soon as it is
// collected, so one of no time would be made, done and made again for ever.
struct TypeNumberBound {
    const char* type;
    const char* field;
    double least;
    double most;
};

constexpr double kMostTaskSeconds = 10.0 * 365 * 24 * 3600;

constexpr TypeNumberBound kTypeNumberBounds[] = {
    { "BuildingProductDef", "build_time_seconds", 1, kMostTaskSeconds },
    { "BuildingUpgradeDef", "build_time_seconds", 0, kMostTaskSeconds },
    { "TaskDef", "build_time_seconds", 0, kMostTaskSeconds },
};

void collectTypeBoundProblems(
    const platform::Value& records, std::string_view file, std::vector<platform::Error>& problems)
{
    for (const platform::Value& record : records.arrayItems()) {
        if (!record.isDictionary())
            continue;
        for (const TypeNumberBound& bound : kTypeNumberBounds) {
            if (record["def_type"].stringValue() != bound.type)
                continue;
            const std::string& identifier = record["def_identifier"].stringValue();
            // Only what was loaded: a refused record is a finding of its own.
            if (!LGameDefinition::findDefinition(identifier, bound.type))
                continue;
            const platform::Value& value = record[bound.field];
            if (!value.isNumber() || value.isBool() || !(value.doubleValue() >= bound.least)
                || !(value.doubleValue() <= bound.most))
                problems.push_back(playProblem(file, definitionRecordName(record),
                    platform::stringWithFormat("%@ %@ is %@, not from %g to %g", definitionRecordName(record),
                        bound.field, platform::toJSON(value), bound.least, bound.most)));
        }
    }
}

// A new town places its starting buildings and pets (each with a house) in the world's
// object slots, which also hold everything that walks, flies or lies there later.
void collectTownLayoutProblems(std::string_view file, std::vector<platform::Error>& problems)
{
    const LGameDefinition* found = LGameDefinition::findDefinition("default", QVTownDefaultDef::staticDefinitionType());
    const auto* town = dynamic_cast<const QVTownDefaultDef*>(found);
    if (!town)
        return;
    const LGameDefinition* grid = LGameDefinition::findDefinition("default_city", "TownGridDef");
    const int64_t maxObjects = grid ? grid->property("max_iso_objects").longLongValue() : 0;
    const int64_t slots = maxObjects > 0 ? maxObjects : 1000;
    const int64_t placed = int64_t(town->buildingDefs().size()) + 2 * int64_t(town->initialPetDefs().size());
    if (placed > slots / 2)
        problems.push_back(playProblem(file, town->description(),
            platform::stringWithFormat("%@ starts the town with %d building(s) and %d pet(s); the world's %d object "
                                       "slots hold at most %d starting buildings and houses and pets",
                town->description(), int(town->buildingDefs().size()), int(town->initialPetDefs().size()), int(slots),
                int(slots / 2))));
}

// The intro leads the first starting pet through its dreams: the house of its first
// dream is upgraded and hurried, then the business of its business dream is bought,
// placed, hurried and given the pet as its owner. A pet without those dreams leaves the
// intro waiting for a step no screen shows.
void collectIntroProblems(std::string_view file, std::vector<platform::Error>& problems)
{
    const auto* town = dynamic_cast<const QVTownDefaultDef*>(
        LGameDefinition::findDefinition("default", QVTownDefaultDef::staticDefinitionType()));
    if (!town || !QVTutorialDef::tutorialDefForKey("intro_tutorial_m3"))
        return;
    const std::string name = town->description();
    if (town->initialPetDefs().empty()) {
        problems.push_back(playProblem(file, name, name + " initial_pets: no starting pet for the intro to lead"));
        return;
    }
    const Ref<LGameDefinitionProxy>& petProxy = town->initialPetDefs().front().petDef;
    const auto* pet = dynamic_cast<const QVPetDef*>(
        LGameDefinition::findDefinition(petProxy->definitionIdentifier(), QVPetDef::staticDefinitionType()));
    if (!pet)
        return; // a reference that leads nowhere: a finding of its own
    const std::vector<Ref<LGameDefinitionProxy>>& dreams = pet->petDreamDefs();
    auto resolves
        = [](const Ref<LGameDefinitionProxy>& dream, const char* type, const char* field, const char* targetType) {
              if (dream->definitionType() != type)
                  return false;
              const LGameDefinition* found = LGameDefinition::findDefinition(dream->definitionIdentifier(), type);
              if (!found)
                  return false;
              const std::string target = field ? found->property(field).stringValue() : dream->definitionIdentifier();
              return LGameDefinition::findDefinition(target, targetType) != nullptr;
          };
    if (dreams.empty() || !resolves(dreams.front(), "DreamHouseDef", nullptr, "HousingDef"))
        problems.push_back(playProblem(file, pet->description(),
            pet->description()
                + " leads the intro as the first starting pet, but its first dream is no dream "
                  "house with its house"));
    if (std::none_of(dreams.begin(), dreams.end(), [&](const Ref<LGameDefinitionProxy>& dream) {
            return resolves(dream, "DreamBusinessDef", "business_def_id", "BusinessDef");
        }))
        problems.push_back(playProblem(file, pet->description(),
            pet->description()
                + " leads the intro as the first starting pet, but has no business dream with "
                  "its business"));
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
    // Every finding of the validation pass: a reference that leads nowhere raises at its
    // first use (a proxy's) or gives nothing where the game needs something, and a
    // record of the wrong shape stops whatever reads it.
    for (const platform::Error& finding : summary.findings) {
        const std::string& text = finding.domain;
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
    collectTypeBoundProblems(records, file, problems);
    collectTownLayoutProblems(file, problems);
    collectTutorialProblems(file, problems);
    collectIntroProblems(file, problems);
    return problems;
}

platform::Error QVDefinitions::unusableContent(std::string_view file, std::string_view record, const std::string& text)
{
    return platform::Error(QVDefinitionsErrorDomain, kUnusableContent,
        platform::Value::dictionary({ { "file", std::string(file) }, { "record", std::string(record) },
            { "NSLocalizedDescription", std::string(file) + ": " + text } }));
}
