/*
 * Loads the layout of a new town and the expansion lists of its grid, holding other definitions as
 * proxies so that records can load in any order. Validation later checks that those proxies lead
 * to registered definitions and adds an error for a reference that does not. The town default
 * reads its lists while loading; the grid definition builds its own on first request.
 */
#include "game/model/definitions/QVTownDefaultDef.h"

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVPetDef.h"

#include <cmath>

QV_DEFINE_DEFINITION(QVBuildingDefaultDef, QVGameDef)
QV_DEFINE_DEFINITION(QVTownDefaultDef, QVGameDef)
QV_DEFINE_DEFINITION(QVTownGridDef, QVGameDef)

namespace {

// A grid coordinate is read as a float and kept as the integer part.
platform::Point townGridPoint(const platform::Value& x, const platform::Value& y)
{
    // Truncation goes towards zero: 3.7 becomes 3 and -1.5 becomes -1, where rounding down would
    // give -2.
    return { std::trunc(x.floatValue()), std::trunc(y.floatValue()) };
}

} // namespace

bool QVBuildingDefaultDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_isOffGrid = record["is_off_grid"].boolValue();
    m_orientRight = record["orient_right"].boolValue();
    m_lockPlacement = record["lock_placement"].boolValue();
    m_gridCoord = townGridPoint(record["grid_x"], record["grid_y"]);
    // The type comes from the record too, so one list can mix houses, roads and other buildings.
    // Nothing restricts it here; validate does that.
    m_buildingDef = LGameDefinitionProxy::proxyForType_andIdentifier(
        record["type"].stringValue(), record["identifier"].stringValue());
    return true;
}

void QVBuildingDefaultDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    const std::string& type = m_buildingDef->definitionType();
    static const char* const kBuildingTypes[]
        = { "HousingDef", "BusinessDef", "LandmarkDef", "TownDecorationDef", "RoadDef", "TownExpansionDef" };
    // The type is tested first, so the lookup runs only for a listed building type. A registered
    // definition of another type, such as a pet, is still reported.
    if (std::find(std::begin(kBuildingTypes), std::end(kBuildingTypes), type) == std::end(kBuildingTypes)
        || !findDefinition(m_buildingDef->definitionIdentifier(), type))
        errors.emplace_back(platform::stringWithFormat("%@ type/identifier: %@:%@ is not a building definition",
                                description(), type, m_buildingDef->definitionIdentifier()),
            0);
}

bool QVTownDefaultDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_housingPrefix = record["housing_construction_prefix"].stringValue();
    m_businessPrefix = record["business_construction_prefix"].stringValue();
    // Fixes the type to the landmark type, so the record supplies only an identifier for each of
    // these three places.
    auto landmark = [&](const char* key) {
        return LGameDefinitionProxy::proxyForType_andIdentifier(
            QVLandmarkDef::staticDefinitionType(), record[key].stringValue());
    };
    m_airport = landmark("airport");
    m_postOffice = landmark("post_office");
    m_checkinHole = landmark("check_in_hole");
    // Entries keep the record's order, and an identifier listed twice gives two starting
    // buildings.
    for (const platform::Value& building : record["initial_buildings"].arrayItems())
        m_buildings.push_back(QVBuildingDefaultDef::proxyWithIdentifier(building.stringValue()));
    for (const platform::Value& pet : record["initial_pets"].arrayItems())
        m_pets.push_back({ LGameDefinitionProxy::proxyForType_andIdentifier(
                               QVPetDef::staticDefinitionType(), pet["pet_def"].stringValue()),
            townGridPoint(pet["house_coord_x"], pet["house_coord_y"]), pet["orient_right"].boolValue() });
    return true;
}

void QVTownDefaultDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    // The pairs point at the members so that one loop can check all three and name the field at
    // fault. A proxy that already resolves is skipped; the others add their errors under that
    // label.
    for (const auto& [proxy, field] : { std::pair { &m_airport, "airport" }, std::pair { &m_postOffice, "post_office" },
             std::pair { &m_checkinHole, "check_in_hole" } })
        if (!(*proxy)->hasValidGameDefinition())
            (*proxy)->validate_context(errors, description() + " " + field);
    for (const auto& building : m_buildings)
        if (!building.hasValidGameDefinition())
            building.proxy()->validate_context(errors, description() + " initial_buildings");
    for (const QVInitialTownPetDef& pet : m_pets)
        if (!pet.petDef->hasValidGameDefinition())
            pet.petDef->validate_context(errors, description() + " initial_pets");
}

const QVTownGridDef::Expansions& QVTownGridDef::expansions(
    std::unique_ptr<Expansions>& kept, std::string_view key) const
{
    // A null pointer means not built yet, while an empty list counts as built. A grid without
    // expansions therefore reads its record once, and references handed out earlier stay valid
    // because the list is not replaced.
    if (!kept) {
        kept = std::make_unique<Expansions>();
        for (const platform::Value& identifier : property(key).arrayItems())
            kept->push_back(QVTownExpansionDef::getTownExpansionDefForID(identifier.stringValue()));
    }
    return *kept;
}

const QVTownGridDef::Expansions& QVTownGridDef::initialNeighboringExpansions() const
{
    // Each list has its own pointer and record key; pairing a pointer with the other key would
    // keep the wrong list for the life of the definition.
    return expansions(m_initialNeighboring, "initial_neighboring_expansions");
}

const QVTownGridDef::Expansions& QVTownGridDef::allExpansions() const
{
    return expansions(m_all, "expansions");
}

void QVTownGridDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    // Goes through the identifiers in the record rather than the kept lists, so validating does
    // not build them. The key doubles as the label given to the check.
    for (const char* key : { "initial_neighboring_expansions", "expansions" })
        for (const platform::Value& identifier : property(key).arrayItems())
            QVDefinitionReferences::check(
                errors, *this, QVTownExpansionDef::staticDefinitionType(), identifier.stringValue(), key);
}
