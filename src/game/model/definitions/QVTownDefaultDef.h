#pragma once

// How a new town is laid out ("TownDefaultDef" "default"): its starting buildings
// ("BuildingDefaultDef", one record each) and pets, the landmarks that are the
// airport, post office and check-in hole, and the construction sprite prefixes.

#include "game/model/definitions/QVGameDef.h"
#include "platform/foundation/Geometry.h"

#include <memory>
#include <string>
#include <vector>

class QVLandmarkDef;
class QVPetDef;

class QVBuildingDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVBuildingDefaultDef, "BuildingDefaultDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    bool isOffGrid() const { return m_isOffGrid; }
    bool orientRight() const { return m_orientRight; }
    bool lockPlacement() const { return m_lockPlacement; }
    const platform::Point& gridCoord() const { return m_gridCoord; }
    // A proxy for the record's "type" and "identifier"; resolves on first use.
    const Ref<LGameDefinitionProxy>& buildingDef() const { return m_buildingDef; }

private:
    bool m_isOffGrid = false;
    bool m_orientRight = false;
    bool m_lockPlacement = false;
    platform::Point m_gridCoord;
    Ref<LGameDefinitionProxy> m_buildingDef;
};

// One starting pet of a new town (a value inside the town default).
struct QVInitialTownPetDef {
    Ref<LGameDefinitionProxy> petDef;
    platform::Point gridCoord;
    bool orientRight = false;
};

class QVTownDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVTownDefaultDef, "TownDefaultDef")
public:
    static LDefinitionProxy<QVTownDefaultDef> getDefault() { return proxyWithIdentifier("default"); }

    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    const std::string& housingConstructionPrefix() const { return m_housingPrefix; }
    const std::string& businessConstructionPrefix() const { return m_businessPrefix; }
    const Ref<LGameDefinitionProxy>& airportDef() const { return m_airport; }
    const Ref<LGameDefinitionProxy>& postOfficeDef() const { return m_postOffice; }
    const Ref<LGameDefinitionProxy>& checkinHoleDef() const { return m_checkinHole; }
    const std::vector<LDefinitionProxy<QVBuildingDefaultDef>>& buildingDefs() const { return m_buildings; }
    const std::vector<QVInitialTownPetDef>& initialPetDefs() const { return m_pets; }

private:
    std::string m_housingPrefix;
    std::string m_businessPrefix;
    Ref<LGameDefinitionProxy> m_airport;
    Ref<LGameDefinitionProxy> m_postOffice;
    Ref<LGameDefinitionProxy> m_checkinHole;
    std::vector<LDefinitionProxy<QVBuildingDefaultDef>> m_buildings;
    std::vector<QVInitialTownPetDef> m_pets;
};

// The town's grid ("TownGridDef" "default_city"): its size and expansion plots.
class QVTownExpansionDef;

class QVTownGridDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVTownGridDef, "TownGridDef")
public:
    using Expansions = std::vector<LDefinitionProxy<QVTownExpansionDef>>;

    // The registered "default_city", or none.
    static Ref<QVTownGridDef> getDefaultCityDefProxy() { return definition("default_city"); }

    void validate(std::vector<platform::Error>& errors) const override;

    // Built on first call and kept: the same list on every later call (empty when the
    // record has none).
    const Expansions& initialNeighboringExpansions() const;
    const Expansions& allExpansions() const;
    int32_t maxIsoObjects() const { return property("max_iso_objects").intValue(); }
    int32_t cityWidth() const { return property("city_width").intValue(); }
    int32_t cityHeight() const { return property("city_height").intValue(); }

private:
    const Expansions& expansions(std::unique_ptr<Expansions>& kept, std::string_view key) const;

    mutable std::unique_ptr<Expansions> m_initialNeighboring;
    mutable std::unique_ptr<Expansions> m_all;
};
