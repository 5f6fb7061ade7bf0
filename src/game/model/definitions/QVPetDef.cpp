/*
 * Turns a pet record into a definition and answers questions about the pet's dreams, rewards,
 * store data and pictures. Building copies the plain fields, makes proxies for personality,
 * delight reward and dreams, and enters the pet in a process-wide group index. Other references
 * stay in the record and are looked up by key when asked for. The group index and the texture name
 * list share one state object, which resetPetDef empties. The texture names are gathered on the
 * first request, so the pets have to be loaded before it.
 */
#include "game/model/definitions/QVPetDef.h"

#include "base/network/resources/LImageCache.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVDreamBusinessDef.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/definitions/QVDreamHouseDef.h"
#include "game/model/definitions/QVDropWeightSystem.h"
#include "game/model/events/QVRewardServices.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>
#include <map>
#include <memory>

QV_DEFINE_DEFINITION(QVPetDef, QVGameDef)

namespace {

struct PetDefState {
    // std::less<> lets petDefsForGroup search with a string_view without first building a
    // std::string.
    std::map<std::string, std::vector<LDefinitionProxy<QVPetDef>>, std::less<>> groups;
    // Empty means not gathered yet, which differs from a gathered list that has no names in it.
    std::optional<std::vector<std::string>> textureNames;
};

PetDefState& petDefState()
{
    static platform::SharedSlot<PetDefState> state;
    return state.value();
}

} // namespace

bool QVPetDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_isMale = record["is_male"].boolValue();
    m_species = record["species"].stringValue();
    m_rigType = record["rig_type"].stringValue();
    m_headIcon = record["head_icon"].stringValue();
    m_colorOne = QVColorDef::colorWithDictionary(record["color_one"]);
    m_colorTwo = QVColorDef::colorWithDictionary(record["color_two"]);
    m_personalityDef = QVDefinitionReferences::proxyFor("PetPersonalityDef", record["personality_def"]);
    m_delightRewardDef = QVDefinitionReferences::proxyFor("DelightRewardDef", record["delight_reward"]);
    for (const platform::Value& group : record["groups"].arrayItems())
        if (group.isString())
            m_groups.insert(group.stringValue());
    m_sfx = record["pet_sfx"].stringValue();
    // The element itself names the type of its dream, so one list can mix several kinds.
    for (const platform::Value& element : record["pet_dream_defs"].arrayItems()) {
        std::string type = element["dream_def_type"].stringValue();
        Ref<LGameDefinitionProxy> dream
            = LGameDefinitionProxy::proxyForType_andIdentifier(type, element["dream_def_id"].stringValue());
        // House and business dreams are also kept apart for dreamHouseDef and dreamBusinessDef. If
        // a record lists two house dreams, the later one is kept here, while m_dreamDefs holds
        // both.
        if (type == QVDreamHouseDef::staticDefinitionType())
            m_dreamHouseDream = dream;
        else if (type == QVDreamBusinessDef::staticDefinitionType())
            m_dreamBusinessDream = dream;
        // The move has to come last: the assignments above still copy from this Ref.
        m_dreamDefs.push_back(std::move(dream));
    }
    // A record given twice replaces its earlier drop entry rather than adding another.
    if (record["drop_weight"].isDictionary())
        QVDropWeightSystem::recordDropWeight_def(record["drop_weight"], *this);
    // Needs the identifier from the base class and the groups read above, so it stays behind both.
    registerPetDefForGroups(*this);
    return true;
}

void QVPetDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    QVDefinitionReferences::check(errors, *this, m_personalityDef, "personality_def");
    QVDefinitionReferences::check(errors, *this, m_delightRewardDef, "delight_reward");
    // The kinds of dream a pet can have (each has its model in the saved game).
    static const char* const kDreamTypes[] = { "DreamHouseDef", "DreamBusinessDef", "DreamVacationDef",
        "DreamAcquirePetDef", "DreamDecorationDef", "DreamCollectDef", "DreamExpansionDef", "DreamDelightPetDef" };
    for (const Ref<LGameDefinitionProxy>& dream : m_dreamDefs) {
        const bool dreamType = std::find(std::begin(kDreamTypes), std::end(kDreamTypes), dream->definitionType())
            != std::end(kDreamTypes);
        // A dream has to be of a listed type, have a registered class and carry an identifier. An
        // entry that fails gets this single error and is not looked up as well; the others are
        // checked for a definition that resolves.
        if (!dreamType || !LGameDefinition::hasClassForType(dream->definitionType())
            || dream->definitionIdentifier().empty())
            errors.emplace_back(platform::stringWithFormat("%@ pet_dream_defs: %@:%@ is not a dream definition",
                                    description(), dream->definitionType(), dream->definitionIdentifier()),
                0);
        else
            QVDefinitionReferences::check(errors, *this, dream, "pet_dream_defs");
    }
    // These four references are not kept in members, so their identifiers are read from the record
    // here, paired with the type each must resolve to.
    for (const auto& [key, type] : { std::pair { "all_dreams_completed_reward_def", "LRewardDef" },
             std::pair { "move_in_reward_def", "LRewardDef" }, std::pair { "dream_pet_partner", "PetDef" },
             std::pair { "house_construction_task", "BuildingUpgradeDef" } })
        QVDefinitionReferences::check(errors, *this, type, property(key).stringValue(), key);
}

// A pet in two groups is entered once under each, and a group's list is created by its first pet.
// Nothing is compared with earlier entries, so registering the same pet again adds it again.
void QVPetDef::registerPetDefForGroups(const QVPetDef& pet)
{
    for (const std::string& group : pet.groups())
        petDefState().groups[group].push_back(proxyWithIdentifier(pet.definitionIdentifier()));
}

std::vector<LDefinitionProxy<QVPetDef>> QVPetDef::petDefsForGroup(std::string_view group)
{
    auto found = petDefState().groups.find(group);
    // Uses find rather than the index operator, so asking for an unknown group returns an empty
    // list without adding that group to the map. The caller gets a copy, which a later reset does
    // not affect.
    return found == petDefState().groups.end() ? std::vector<LDefinitionProxy<QVPetDef>>() : found->second;
}

// Gathers the species of each registered pet once and returns the same list until resetPetDef.
// Pets registered after the first call are not in it. Two pets of one species put the name in
// twice.
const std::vector<std::string>& QVPetDef::textureNamesToLoad()
{
    std::optional<std::vector<std::string>>& names = petDefState().textureNames;
    if (!names) {
        // Marks the list as gathered before the table is looked at, so without a table the result
        // is an empty list that is kept as well.
        names.emplace();
        if (const Table* pets = allDefinitions())
            for (const auto& [identifier, pet] : *pets)
                names->push_back(static_cast<const QVPetDef&>(*pet).species());
    }
    return *names;
}

void QVPetDef::resetPetDef()
{
    // Dropping the state also destroys the vector that textureNamesToLoad returned by reference,
    // so callers must not hold on to it across a reset. The groups fill again only as pets are
    // registered again.
    petDefState() = PetDefState {};
}

Ref<LGameDefinition> QVPetDef::lookup(std::string_view key, std::string_view type) const
{
    const platform::Value& identifier = property(key);
    // A missing or non-text value gives a null Ref without a search, so the reward, partner and
    // construction getters built on this can return null.
    return identifier.isString() ? definition_withType(identifier.stringValue(), type) : Ref<LGameDefinition>();
}

Ref<LGameDefinition> QVPetDef::allDreamsCompletedRewardDef() const
{
    return lookup("all_dreams_completed_reward_def", "LRewardDef");
}

Ref<LGameDefinition> QVPetDef::moveInRewardDef() const
{
    return lookup("move_in_reward_def", "LRewardDef");
}

Ref<QVPetDef> QVPetDef::dreamPartnerPet() const
{
    // The cast gives null if the definition found is not a pet.
    return dynamicRefCast<QVPetDef>(lookup("dream_pet_partner", staticDefinitionType()));
}

Ref<LGameDefinition> QVPetDef::houseConstructionTask() const
{
    return lookup("house_construction_task", "BuildingUpgradeDef");
}

Ref<platform::Image> QVPetDef::headIcon() const
{
    return platform::Services::get<QVImageGeneratorServices>()->assetImageNamed(m_headIcon);
}

// Generates a new reward on each call, with this pet passed as "pet" in the context. Gives null
// when the record names no such reward or it is not found.
Ref<platform::Object> QVPetDef::getPetAllDreamsCompleteReward() const
{
    Ref<LGameDefinition> rewardDef = allDreamsCompletedRewardDef();
    if (!rewardDef)
        return {};
    // The context holds a Ref to a non-const pet, so the const of this method has to be cast away.
    platform::Value context
        = platform::Value::dictionary({ { "pet", platform::Value(Ref<QVPetDef>(const_cast<QVPetDef*>(this))) } });
    return platform::Services::get<QVRewardServices>()->generateNewReward(*rewardDef, context);
}

Ref<platform::Image> QVPetDef::monetaryDreamRewardImage() const
{
    // Xp is the fallback, used both when there is no reward and when the reward holds neither
    // currency.
    const char* kind = "Xp";
    if (Ref<platform::Object> reward = getPetAllDreamsCompleteReward()) {
        Ref<QVRewardServices> rewards = platform::Services::get<QVRewardServices>();
        // Hard currency is tested first and wins: a reward with 5 hard and 100 soft shows
        // "PetBook_Reward_HardCurrency".
        if (rewards->hardCurrency(*reward) != 0)
            kind = "HardCurrency";
        else if (rewards->softCurrency(*reward) != 0)
            kind = "SoftCurrency";
    }
    return platform::Services::get<QVImageGeneratorServices>()->assetImageNamed(std::string("PetBook_Reward_") + kind);
}

Ref<QVHousingDef> QVPetDef::dreamHouseDef() const
{
    if (!m_dreamHouseDream)
        return {};
    // Two steps lead to the house: the proxy gives the dream definition, whose own houseDef gives
    // the building. A dream that is not a house dream ends in null at the cast.
    Ref<QVDreamHouseDef> dream = dynamicRefCast<QVDreamHouseDef>(m_dreamHouseDream->definition());
    return dream ? dream->houseDef().get() : Ref<QVHousingDef>();
}

Ref<QVBusinessDef> QVPetDef::dreamBusinessDef() const
{
    // A pet need not have a business dream, so the member can be null here.
    if (!m_dreamBusinessDream)
        return {};
    Ref<QVDreamBusinessDef> dream = dynamicRefCast<QVDreamBusinessDef>(m_dreamBusinessDream->definition());
    return dream ? dream->businessDef().get() : Ref<QVBusinessDef>();
}

// Builds the values that store expressions are evaluated against: the store's general pet values
// plus "have_lock" for the item in question.
platform::Value QVPetDef::storeExpressionDataSource(const std::optional<std::string>& lockIdentifier) const
{
    auto store = platform::Services::get<QVStoreServices>();
    platform::Value source = platform::Value::dictionary();
    platform::Value pets = store->simplePetsDataSource();
    for (const platform::Value::Entry& entry : pets.dictionaryEntries())
        source.set(entry.key, entry.value);
    // An item without a lock identifier counts as unlocked, so "have_lock" is true and the store
    // is not asked. It is set after the copy, so it replaces a store value of the same name.
    source.set("have_lock", platform::Value(!lockIdentifier || store->hasStoreLock(*lockIdentifier)));
    return source;
}

Ref<platform::Image> QVPetDef::menuIconImage() const
{
    auto services = platform::Services::get<QVImageGeneratorServices>();
    // The key holds the pet's identifier, for example "QVPetDef_rex_menuIconImage".
    // fetchMenuIconImage uses the same key and the same parameters; change them together, or one
    // key would stand for two different pictures.
    return QVRenderedImage::cachedOrRender(
        platform::stringWithFormat("QVPetDef_%@_menuIconImage", definitionIdentifier()),
        [&](QVImageGeneratorServices::Completion done) {
            services->generateImageForPet_withParams_completionBlock(
                *this, services->standardStoreParams(storeImageRenderScale), std::move(done));
        });
}

void QVPetDef::fetchMenuIconImage(ImageCompletion completion) const
{
    auto services = platform::Services::get<QVImageGeneratorServices>();
    QVRenderedImage::fetch(
        platform::stringWithFormat("QVPetDef_%@_menuIconImage", definitionIdentifier()),
        [&](QVImageGeneratorServices::Completion done) {
            services->generateImageForPet_withParams_completionBlock(
                *this, services->standardStoreParams(storeImageRenderScale), std::move(done));
        },
        // Never before returning, even when the icon is at hand.
        [completion = std::move(completion)](Ref<platform::Image> image) {
            // The task takes its own copies of the completion and the image, because it runs after
            // this callback has returned.
            platform::RunLoop::main().perform([completion, image] { completion(image); });
        });
}

// The animation name is part of the key, so pictures of one pet in different animations do not
// replace one another. The picture is requested at 160 by 160.
Ref<platform::Image> QVPetDef::fullSizeImageWithBehavior(const std::string& animation) const
{
    auto services = platform::Services::get<QVImageGeneratorServices>();
    return QVRenderedImage::cachedOrRender(
        platform::stringWithFormat("QVPetDef_%@_%@_fullSizeImage", definitionIdentifier(), animation),
        [&](QVImageGeneratorServices::Completion done) {
            services->generateImageForPet_behavior_withParams_completionBlock(
                *this, animation, QVImageGeneratorParamsMake(160, 160), std::move(done));
        });
}

Ref<platform::Image> QVPetDef::fullSizeImage() const
{
    // Shares its key with a direct fullSizeImageWithBehavior call for the same idle animation.
    return fullSizeImageWithBehavior(platform::Services::get<QVImageGeneratorServices>()->staticIdleAnimation());
}
