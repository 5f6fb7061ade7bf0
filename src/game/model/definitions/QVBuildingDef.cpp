/*
 * Builds the definitions of placed objects from their records and ties them by proxy to skins,
 * tasks and products. Each class first runs its base's initWithDictionary and adds its own fields
 * only if that succeeds; the validate overrides likewise extend the base's checks. Loading also
 * fills state outside the object: houses and businesses hand over drop weights, and decorations
 * enter a group cache shared by the whole program. Group lookups therefore see only the
 * decorations loaded since the last reset.
 */
#include "game/model/definitions/QVBuildingDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVDropWeightSystem.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/SharedSlot.h"

#include <map>

QV_DEFINE_DEFINITION(QVBuildingDef, QVGameDef)
QV_DEFINE_DEFINITION(QVHousingDef, QVBuildingDef)
QV_DEFINE_DEFINITION(QVBusinessDef, QVBuildingDef)
QV_DEFINE_DEFINITION(QVLandmarkDef, QVBuildingDef)
QV_DEFINE_DEFINITION(QVDecorationBaseDef, QVBuildingDef)
QV_DEFINE_DEFINITION(QVTownDecorationDef, QVDecorationBaseDef)
QV_DEFINE_DEFINITION(QVRoadDef, QVDecorationBaseDef)
QV_DEFINE_DEFINITION(QVTownExpansionDef, QVBuildingDef)

namespace {

using DecorationGroupCache = std::map<std::string, std::vector<Ref<LGameDefinitionProxy>>, std::less<>>;

DecorationGroupCache& decorationGroupCache()
{
    static platform::SharedSlot<DecorationGroupCache> cache;
    return cache.value();
}

} // namespace

// ---- QVBuildingDef ----------------------------------------------------------------------------

bool QVBuildingDef::initWithDictionary(const platform::Value& record)
{
    return initWithDictionary_skin(
        record, LGameDefinitionProxy::proxyForType_andIdentifier("SkinDef", record["building_skin"].stringValue()));
}

bool QVBuildingDef::initWithDictionary_skin(const platform::Value& record, Ref<LGameDefinitionProxy> skin)
{
    // The skin is stored only after the base accepts the record. validate dereferences it without
    // a test, so it must run only on a definition whose initialisation succeeded.
    if (!QVGameDef::initWithDictionary(record))
        return false;
    buildingInit(record);
    m_skin = std::move(skin);
    return true;
}

// Appends in record order without clearing, so it expects empty lists. The order carries meaning:
// for upgrades "a", "b" the construction task is "a".
void QVBuildingDef::buildingInit(const platform::Value& record)
{
    for (const platform::Value& upgrade : record["upgrades"].arrayItems())
        m_upgrades.push_back(QVBuildingUpgradeDef::proxyWithIdentifier(upgrade.stringValue()));
    for (const platform::Value& product : record["products"].arrayItems())
        m_products.push_back(QVBuildingProductDef::proxyWithIdentifier(product.stringValue()));
}

void QVBuildingDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    for (const auto& upgrade : m_upgrades)
        QVDefinitionReferences::check(errors, *this, upgrade.proxy(), "upgrades");
    for (const auto& product : m_products)
        QVDefinitionReferences::check(errors, *this, product.proxy(), "products");
    // A skin without an identifier gets its own message, and the reference check is kept for names
    // that can be looked up, so one mistake gives one error.
    if (m_skin->definitionIdentifier().empty())
        errors.emplace_back(platform::stringWithFormat("%@ building_skin: no skin named", description()), 0);
    else
        QVDefinitionReferences::check(errors, *this, m_skin, "building_skin");
}

Ref<QVSkinDef> QVBuildingDef::skinDef() const
{
    // The stored proxy is untyped because roads point it at a different skin type; the typed
    // handle is made for each call.
    return LDefinitionProxy<QVSkinDef>(m_skin).get();
}

LDefinitionProxy<QVBuildingUpgradeDef> QVBuildingDef::constructionTask() const
{
    // Calling front() on an empty vector is undefined, hence the test before it.
    return m_upgrades.empty() ? LDefinitionProxy<QVBuildingUpgradeDef>() : m_upgrades.front();
}

LDefinitionProxy<QVBuildingProductDef> QVBuildingDef::productTask() const
{
    return m_products.empty() ? LDefinitionProxy<QVBuildingProductDef>() : m_products.front();
}

std::string QVBuildingDef::underConstructionSpriteKey() const
{
    Ref<QVSkinDef> skin = skinDef();
    // A prefix "site_" and a skin of 2 by 3 give "site_2x3". A class that does not override the
    // prefix gets "2x3".
    return platform::stringWithFormat("%@%dx%d", underConstructionImagePrefix(), skin->isoWidth(), skin->isoHeight());
}

std::string QVBuildingDef::getSpriteKey(bool underConstruction) const
{
    // Either branch needs the skin, so a missing one raises even while the building is under
    // construction.
    return underConstruction ? underConstructionSpriteKey() : skinDef()->spriteKey();
}

platform::Value QVBuildingDef::dreamReplacements(std::string_view prefix) const
{
    Ref<QVSkinDef> skin = skinDef();
    platform::Value replacements = platform::Value::dictionary();
    // With the prefix "pet" the keys are "pet.singular" and "pet.plural".
    replacements.set(std::string(prefix) + ".singular", platform::Value(skin->name()));
    replacements.set(std::string(prefix) + ".plural", platform::Value(skin->pluralName()));
    return replacements;
}

platform::Value QVBuildingDef::storeExpressionDataSource() const
{
    return platform::Services::get<QVStoreServices>()->simplePetsDataSource();
}

// ---- houses, businesses, landmarks ------------------------------------------------------------

namespace {

// The town default when it is loaded; the construction prefixes read empty without it.
Ref<QVTownDefaultDef> loadedTownDefault()
{
    return QVTownDefaultDef::definition("default");
}

} // namespace

bool QVHousingDef::initWithDictionary(const platform::Value& record)
{
    if (!QVBuildingDef::initWithDictionary(record))
        return false;
    // Runs after the base call so that the definition handed over is already filled in. A record
    // whose weight is absent or not a dictionary records nothing.
    if (record["drop_weight"].isDictionary())
        QVDropWeightSystem::recordDropWeight_def(record["drop_weight"], *this);
    return true;
}

void QVHousingDef::validate(std::vector<platform::Error>& errors) const
{
    QVBuildingDef::validate(errors);
    // Checked by type and name because no proxy is kept for this field.
    QVDefinitionReferences::check(errors, *this, "SkinDef", property("surprise_skin").stringValue(), "surprise_skin");
}

std::string QVHousingDef::underConstructionImagePrefix() const
{
    Ref<QVTownDefaultDef> town = loadedTownDefault();
    // Without the town default the sprite key shrinks to the size alone, such as "2x2".
    return town ? town->housingConstructionPrefix() : std::string();
}

Ref<QVSkinDef> QVHousingDef::surpriseSkinDef() const
{
    const platform::Value& skin = property("surprise_skin");
    // The type test keeps a record without the field from starting a lookup.
    return skin.isString() ? QVSkinDef::definition(skin.stringValue()) : Ref<QVSkinDef>();
}

bool QVBusinessDef::initWithDictionary(const platform::Value& record)
{
    if (!QVBuildingDef::initWithDictionary(record))
        return false;
    if (record["drop_weight"].isDictionary())
        QVDropWeightSystem::recordDropWeight_def(record["drop_weight"], *this);
    return true;
}

std::string QVBusinessDef::underConstructionImagePrefix() const
{
    Ref<QVTownDefaultDef> town = loadedTownDefault();
    return town ? town->businessConstructionPrefix() : std::string();
}

bool QVLandmarkDef::initWithDictionary(const platform::Value& record)
{
    if (!QVBuildingDef::initWithDictionary(record))
        return false;
    m_isOffGrid = record["is_off_grid"].boolValue();
    return true;
}

// ---- decorations and roads --------------------------------------------------------------------

bool QVDecorationBaseDef::initWithDictionary(const platform::Value& record)
{
    if (!QVBuildingDef::initWithDictionary(record))
        return false;
    // The set drops duplicates, so a record listing "park" twice still enters that group's cache
    // list once.
    for (const platform::Value& group : record["groups"].arrayItems())
        if (group.isString())
            m_groups.insert(group.stringValue());
    // Has to follow the loop, since the cache is filled from groups().
    cacheDecorationForGroup(*this);
    return true;
}

void QVDecorationBaseDef::cacheDecorationForGroup(const QVDecorationBaseDef& decoration)
{
    // The cache keeps proxies made from type and identifier, not the decoration itself. Indexing
    // creates a group's list the first time the group is named. Nothing here looks for an existing
    // entry, so caching the same decoration twice lists it twice.
    for (const std::string& group : decoration.groups())
        decorationGroupCache()[group].push_back(LGameDefinitionProxy::proxyForType_andIdentifier(
            decoration.definitionType(), decoration.definitionIdentifier()));
}

const std::vector<Ref<LGameDefinitionProxy>>* QVDecorationBaseDef::decorationDefsForGroup(std::string_view group)
{
    // The map's std::less<> lets find take the string_view without building a string. The returned
    // pointer leads into the cache: adding other groups leaves it valid, as map nodes do not move,
    // but a reset ends it.
    auto found = decorationGroupCache().find(group);
    return found == decorationGroupCache().end() ? nullptr : &found->second;
}

void QVDecorationBaseDef::resetDecorationGroupCache()
{
    // Call this before loading the definitions again, or reloaded decorations are appended behind
    // their old entries. Lists obtained from decorationDefsForGroup must not be used afterwards.
    decorationGroupCache().clear();
}

void QVTownDecorationDef::validate(std::vector<platform::Error>& errors) const
{
    // The base call already checks the upgrade references, so a construction task that cannot be
    // found is passed over below and only a loaded one is tested for completing by itself.
    QVDecorationBaseDef::validate(errors);
    // A decoration is placed finished: its construction must complete by itself.
    if (Ref<QVBuildingUpgradeDef> construction
        = QVBuildingUpgradeDef::definition(constructionTask().definitionIdentifier());
        construction && !construction->autoComplete())
        errors.emplace_back(platform::stringWithFormat("%@: Ill-configured construction task for decoration %@!",
                                description(), definitionIdentifier()),
            0);
}

bool QVRoadDef::initWithDictionary(const platform::Value& record)
{
    // Calls the building's initialiser directly, stepping over the decoration base, to supply a
    // proxy of the road skin type in place of "SkinDef". roadSkinDef casts the resolved skin to
    // that type.
    if (!QVBuildingDef::initWithDictionary_skin(record,
            LGameDefinitionProxy::proxyForType_andIdentifier(
                QVRoadSkinDef::staticDefinitionType(), record["building_skin"].stringValue())))
        return false;
    m_isBlocking = record["is_blocking"].boolValue();
    return true;
}
