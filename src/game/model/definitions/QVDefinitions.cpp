/*
 * Wires the definition classes into the registry at start-up and names the records the game cannot
 * do without. definitionSetup sorts the class entries by the fixed type order, registers them in
 * one call, then installs the archive loader and the game utilities provider. After a load,
 * missingRequiredRecords compares the registry with the required list, and problemsForPlay passes
 * its errors on. The type order and the required list are function-local statics, built on first
 * use and handed out by reference.
 */
#include "game/model/definitions/QVDefinitions.h"

#include "base/core/KeyValueLoading.h"
#include "base/core/LLogMacro.h"
#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/LDirectMessageDef.h"
#include "game/model/definitions/LSpeedBoostDef.h"
#include "game/model/definitions/QVApsalarEventsWhitelist.h"
#include "game/model/definitions/QVAttachmentDef.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVBuildingProductDef.h"
#include "game/model/definitions/QVBuildingUpgradeDef.h"
#include "game/model/definitions/QVCategoryMapDef.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/definitions/QVConversationDef.h"
#include "game/model/definitions/QVCourierMissionDef.h"
#include "game/model/definitions/QVCourierMissionDefaultDef.h"
#include "game/model/definitions/QVDefinitionsGameUtilitiesProvider.h"
#include "game/model/definitions/QVDreamAcquirePetDef.h"
#include "game/model/definitions/QVDreamBusinessDef.h"
#include "game/model/definitions/QVDreamCollectDef.h"
#include "game/model/definitions/QVDreamDecorationDef.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/definitions/QVDreamDelightPetDef.h"
#include "game/model/definitions/QVDreamExpansionDef.h"
#include "game/model/definitions/QVDreamHouseDef.h"
#include "game/model/definitions/QVDreamVacationDef.h"
#include "game/model/definitions/QVDropWeightSystem.h"
#include "game/model/definitions/QVEmoteDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVGiftingDefaultDef.h"
#include "game/model/definitions/QVLanguageDef.h"
#include "game/model/definitions/QVLevelCurveDef.h"
#include "game/model/definitions/QVPetAccessoryDef.h"
#include "game/model/definitions/QVPetControlDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVPetPersonalityDef.h"
#include "game/model/definitions/QVPlaceCategoryDef.h"
#include "game/model/definitions/QVPlayerDefaultDef.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/definitions/QVTaskModifierDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/definitions/QVTrainDef.h"
#include "game/model/definitions/QVTravelCategoryDef.h"
#include "game/model/definitions/QVTutorialDef.h"
#include "game/model/definitions/QVUniqueGameDefQuery.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"

#include <algorithm>

namespace {

// Position of a type in the fixed order; unknown types go last, in arrival order.
size_t orderOf(const std::string& type)
{
    // Runs twice for each comparison of the sort in definitionSetup, so the list is held by
    // reference rather than copied.
    const std::vector<std::string>& order = QVDefinitions::definitionTypeOrder();
    // When find reaches the end, the result is the size of the list. "LevelCurveDef" gives 0,
    // "CourierMissionDef" gives 26, and a name that is not listed gives 59, after every listed
    // one.
    return size_t(std::find(order.begin(), order.end(), type) - order.begin());
}

// Key-value loading of a field typed by a definition class: the archive names the
// definition by {"identifier": ...} and it is looked up in the registry.
void installArchiveLoader()
{
    // The loader is installed under the base class's name, while the callback receives the class
    // the field asks for. One loader can therefore serve the different definition classes, as long
    // as each can tell its own type.
    NSObject::overrideObjectWithArchiveInfo(LGameDefinition::runtimeClassName(),
        [](const platform::Class& cls, const platform::Value& info) -> std::optional<platform::Value> {
            // The type comes from the class, not from the archive, which supplies only the
            // identifier. A class without this operation yields a null pointer.
            const platform::Class::Operation* type = cls.classOperation("definitionType");
            const std::string& identifier = info["identifier"].stringValue();
            // Both ways to fail, a class without a type and an identifier that is not in the
            // registry, end in the same empty reference, so the one test below covers them.
            Ref<LGameDefinition> found = type
                ? LGameDefinition::definition_withType(identifier, (*type)().stringValue())
                : Ref<LGameDefinition>();
            if (!found) {
                // Archives are outside data: a reference to a missing definition is refused, not fatal.
                LLOG_ERROR(LogGroup::Definitions, "Error: Game Definition '%@:%@' is nil", cls.name(), identifier);
                return std::nullopt;
            }
            return platform::Value(found);
        });
}

} // namespace

// The position in this list is the sort key for registration, so moving a name changes the order
// in which classes are registered. The spelling must match a class's definition type exactly,
// otherwise that class sorts as unknown. A name may stand here without an entry in
// definitionSetup: it then has no effect on the sort.
const std::vector<std::string>& QVDefinitions::definitionTypeOrder()
{
    static const std::vector<std::string> order = { "LevelCurveDef", "SkinDef", "RoadSkinDef", "PetDef", "RoadDef",
        "HousingDef", "BusinessDef", "LandmarkDef", "TownDecorationDef", "PlaceCategory", "L2QVCategoryMapDef",
        "CheckinDefaultDef", "PlayerDefaultDef", "TutorialDefaultDef", "GameplayDefaultDef", "BuildingUpgradeDef",
        "BuildingProductDef", "NotificationDef", "NotificationDefaultDef", "StoreCategoryDef", "PetDefaultDef",
        "StoreDefaultDef", "BuildingDefaultDef", "TownDefaultDef", "TaskDef", "AccessoryDef", "CourierMissionDef",
        "CourierMissionBucketDef", "CourierMissionDefaultDef", "GiftingDefaultDef", "TravelCategoryDef",
        "PetControlDef", "ColorDefaultDef", "TrainDef", "TaskModifierDef", "TownExpansionDef", "TownGridDef",
        "TutorialStepDef", "AttachmentDef", "StoreBadgeDef", "DelightRewardDef", "AnalyticsEventDef", "LanguageDef",
        "EmoteDef", "ConversationDef", "EmoteChainLinkDef", "PetPersonalityDef", "LRewardDef", "LRewardDefaultDef",
        "LDirectMessageDef", "SpeedBoostDef", "DreamHouseDef", "DreamBusinessDef", "DreamVacationDef",
        "DreamDecorationDef", "DreamExpansionDef", "DreamCollectDef", "DreamAcquirePetDef", "DreamDelightPetDef" };
    return order;
}

void QVDefinitions::definitionSetup()
{
    // The sequence written here matters only for types that definitionTypeOrder does not list,
    // because the sort below rearranges the rest. A new definition class needs an entry here, and
    // its type name in definitionTypeOrder if it must take a fixed place.
    std::vector<LGameDefinition::ClassEntry> classes = {
        LGameDefinition::classEntry<QVLevelCurveDef>(),
        LGameDefinition::classEntry<QVPlayerDefaultDef>(),
        LGameDefinition::classEntry<QVCheckinDefaultDef>(),
        LGameDefinition::classEntry<QVGiftingDefaultDef>(),
        LGameDefinition::classEntry<LDirectMessageDef>(),
        LGameDefinition::classEntry<QVGameplayDefaultDef>(),
        LGameDefinition::classEntry<QVBuildingUpgradeDef>(),
        LGameDefinition::classEntry<QVBuildingProductDef>(),
        LGameDefinition::classEntry<QVTaskDef>(),
        LGameDefinition::classEntry<QVColorDefaultDef>(),
        LGameDefinition::classEntry<QVAttachmentDef>(),
        LGameDefinition::classEntry<QVLanguageDef>(),
        LGameDefinition::classEntry<LSpeedBoostDef>(),
        LGameDefinition::classEntry<QVApsalarEventsWhitelist>(),
        LGameDefinition::classEntry<QVPetDef>(),
        LGameDefinition::classEntry<QVSkinDef>(),
        LGameDefinition::classEntry<QVRoadSkinDef>(),
        LGameDefinition::classEntry<QVPetAccessoryDef>(),
        LGameDefinition::classEntry<QVHousingDef>(),
        LGameDefinition::classEntry<QVBusinessDef>(),
        LGameDefinition::classEntry<QVLandmarkDef>(),
        LGameDefinition::classEntry<QVTownDecorationDef>(),
        LGameDefinition::classEntry<QVRoadDef>(),
        LGameDefinition::classEntry<QVTownExpansionDef>(),
        LGameDefinition::classEntry<QVDreamHouseDef>(),
        LGameDefinition::classEntry<QVDreamBusinessDef>(),
        LGameDefinition::classEntry<QVDreamVacationDef>(),
        LGameDefinition::classEntry<QVDreamAcquirePetDef>(),
        LGameDefinition::classEntry<QVDreamDecorationDef>(),
        LGameDefinition::classEntry<QVDreamExpansionDef>(),
        LGameDefinition::classEntry<QVDreamCollectDef>(),
        LGameDefinition::classEntry<QVDreamDelightPetDef>(),
        LGameDefinition::classEntry<QVTownDefaultDef>(),
        LGameDefinition::classEntry<QVBuildingDefaultDef>(),
        LGameDefinition::classEntry<QVTownGridDef>(),
        LGameDefinition::classEntry<QVCourierMissionDef>(),
        LGameDefinition::classEntry<QVCourierMissionBucketDef>(),
        LGameDefinition::classEntry<QVCourierMissionDefaultDef>(),
        LGameDefinition::classEntry<QVTravelCategoryDef>(),
        LGameDefinition::classEntry<QVTutorialDefaultDef>(),
        LGameDefinition::classEntry<QVTutorialDef>(),
        LGameDefinition::classEntry<QVTrainDef>(),
        LGameDefinition::classEntry<QVTaskModifierDef>(),
        LGameDefinition::classEntry<QVPlaceCategoryDef>(),
        LGameDefinition::classEntry<QVCategoryMapDef>(),
        LGameDefinition::classEntry<QVPetDefaultDef>(),
        LGameDefinition::classEntry<QVPetControlDef>(),
        LGameDefinition::classEntry<QVEmoteDef>(),
        LGameDefinition::classEntry<QVConversationDef>(),
        LGameDefinition::classEntry<QVEmoteChainLinkDef>(),
        LGameDefinition::classEntry<QVPetPersonalityDef>(),
    };
    // The sort has to be stable: unlisted types share the key 59 and keep their sequence from the
    // list above. Among the listed ones, CourierMissionDef with key 26 goes before
    // CourierMissionDefaultDef with key 28, wherever their entries stand.
    std::stable_sort(
        classes.begin(), classes.end(), [](const auto& a, const auto& b) { return orderOf(a.type) < orderOf(b.type); });
    LGameDefinition::registerClasses(classes);

    installArchiveLoader();
    // A provider the application set at launch survives this call, because the function keeps one
    // of the right class.
    registerGameUtilitiesProvider();
}

// These lists are held by the classes, not by single definition objects, so dropping the
// definitions does not empty them. A class that gains such a list needs its reset added here. The
// courier bucket list needs none, since it is a member of its QVCourierMissionDefaultDef object.
void QVDefinitions::resetLoadedLists()
{
    QVPetDef::resetPetDef();
    QVPetAccessoryDef::reset();
    QVDecorationBaseDef::resetDecorationGroupCache();
    QVDropWeightSystem::reset();
    QVUniqueGameDefQuery::reset();
    QVTrainDef::reset();
    QVConversationDef::reset();
}

// The cast accepts QVDefinitionsGameUtilitiesProvider and its subclasses. With nothing registered,
// or a provider of another class, it gives null and the standard provider is set in its place. A
// second call finds the provider set by the first and returns early.
void QVDefinitions::registerGameUtilitiesProvider()
{
    // The application may have installed its own (a subclass that knows the server); keep it.
    if (dynamic_cast<QVDefinitionsGameUtilitiesProvider*>(
            platform::Services::registered<QVGameUtilitiesProvider>().get()))
        return;
    platform::Services::set<QVGameUtilitiesProvider>(makeRef<QVDefinitionsGameUtilitiesProvider>());
}

// The entries hold plain pointers to string literals, which live as long as the program; text
// built at run time must not be put here. The order of the list is also the order in which
// missingRequiredRecords reports what is absent.
const std::vector<QVDefinitions::RequiredRecord>& QVDefinitions::requiredRecords()
{
    // In the order the game first needs them: finishing the first load, showing the
    // town, the intro tutorial's path.
    static const std::vector<RequiredRecord> records = {
        { "GameplayDefaultDef", "default" },
        { "PlayerDefaultDef", "default" },
        { "TownDefaultDef", "default" },
        { "StoreDefaultDef", "default" },
        { "PetDefaultDef", "default" },
        { "CheckinDefaultDef", "default" },
        { "NotificationDefaultDef", "default" },
        { "GiftingDefaultDef", "default" },
        { "TutorialDefaultDef", "default" },
        { "LRewardDefaultDef", "default" },
        { "CourierMissionDefaultDef", "default" },
        { "TownGridDef", "default_city" },
        { "LevelCurveDef", "default_level_curve" },
        { "StoreCategoryDef", "housing" },
        { "StoreCategoryDef", "business" },
        { "StoreCategoryDef", "pet" },
        { "TutorialStepDef", "intro_tutorial_m3" },
        { "TutorialStepDef", "open_menu" },
        { "TutorialStepDef", "buy_soulmate_tutorial_m3" },
        // Tutorials the screens start when the player first meets them.
        { "TutorialStepDef", "decorate_dream" },
        { "TutorialStepDef", "move_in_dream" },
        { "TutorialStepDef", "expansion_dream" },
        { "TutorialStepDef", "collect_dream" },
        { "TutorialStepDef", "delight" },
        { "TutorialStepDef", "train_intro" },
        { "TutorialStepDef", "train_journey" },
        { "TutorialStepDef", "do_more_train_journeys_m3" },
        { "ColorDefaultDef", "outOfGridColor" },
        { "ColorDefaultDef", "softPurchasableColor" },
        { "ColorDefaultDef", "hardPurchasableColor" },
        { "ColorDefaultDef", "categoryCellBorderColor" },
        { "ColorDefaultDef", "categoryCellInnerColor" },
        { "ColorDefaultDef", "storeCategoryTextColor" },
        { "ColorDefaultDef", "isoGoodHighlightColor" },
        { "ColorDefaultDef", "isoBadHighlightColor" },
        { "ColorDefaultDef", "textColor" },
    };
    return records;
}

// Meaningful only after the classes are registered and the file is loaded. Before registration
// each type lacks a class, so everything is skipped and the result is empty, just as for a
// complete file.
std::vector<platform::Error> QVDefinitions::missingRequiredRecords()
{
    std::vector<platform::Error> missing;
    for (const RequiredRecord& record : requiredRecords()) {
        // The class test comes first and excuses a type that is not registered. For a registered
        // type, a record that is found needs no error, so only a known type with an absent record
        // gets past this point.
        if (!LGameDefinition::hasClassForType(record.type)
            || LGameDefinition::findDefinition(record.identifier, record.type))
            continue;
        // problemsForPlay reads the "record" entry and the localized description from this error
        // and wraps them in one that also names the file, so both keys must stay. An absent city
        // grid gives "TownGridDef:default_city" as its record. The first part is made a
        // std::string because two C strings cannot be joined with +.
        missing.push_back(platform::Error(QVDefinitionsErrorDomain, 0,
            platform::Value::dictionary({ { "record", std::string(record.type) + ":" + record.identifier },
                { "NSLocalizedDescription",
                    platform::stringWithFormat(
                        "missing record %@:%@, which the game needs before the town can be played",
                        std::string(record.type), std::string(record.identifier)) } })));
    }
    return missing;
}
