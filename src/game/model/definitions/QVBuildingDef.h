#pragma once

// Everything placed in the town: houses, businesses, landmarks, decorations, roads
// and expansion plots. A building names its skin, its construction and upgrade tasks
// and its products, and answers the store's questions about itself.
//
//   QVBuildingDef ("BuildingDef", abstract)
//     QVHousingDef, QVBusinessDef, QVLandmarkDef, QVTownExpansionDef
//     QVDecorationBaseDef (abstract): QVTownDecorationDef, QVRoadDef

#include "game/model/definitions/QVBuildingProductDef.h"
#include "game/model/definitions/QVBuildingUpgradeDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "platform/foundation/Geometry.h"

#include <set>
#include <string>
#include <vector>

class QVBuildingDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVBuildingDef, "BuildingDef")
public:
    using ImageCompletion = std::function<void(Ref<platform::Image>)>;

    // The skin is a proxy for "SkinDef" and the record's "building_skin".
    bool initWithDictionary(const platform::Value& record) override;
    // The same with the given skin reference.
    bool initWithDictionary_skin(const platform::Value& record, Ref<LGameDefinitionProxy> skin);
    void validate(std::vector<platform::Error>& errors) const override;

    const std::vector<LDefinitionProxy<QVBuildingUpgradeDef>>& upgrades() const { return m_upgrades; }
    const std::vector<LDefinitionProxy<QVBuildingProductDef>>& products() const { return m_products; }
    // The skin; raises LGameDefinitionNotFoundException when the record names none or a
    // missing one.
    Ref<QVSkinDef> skinDef() const;
    const Ref<LGameDefinitionProxy>& skinProxy() const { return m_skin; }
    float rewardLevel() const { return property("reward_level").floatValue(); }
    float buildingLevel() const { return property("building_level").floatValue(); }

    // The first upgrade or product, or an empty handle.
    LDefinitionProxy<QVBuildingUpgradeDef> constructionTask() const;
    LDefinitionProxy<QVBuildingProductDef> productTask() const;
    virtual std::string underConstructionImagePrefix() const { return {}; }
    std::string underConstructionSpriteKey() const;
    std::string getSpriteKey(bool underConstruction) const;
    // {prefix.singular: name, prefix.plural: plural name}, new on every call.
    platform::Value dreamReplacements(std::string_view prefix) const;

    // The store
    std::string storeDisplayName() const { return skinDef()->name(); }
    std::string storeDisplayInfo() const { return localizedStringWithKey("description"); }
    // Buildings show no icon beside their store description.
    Ref<platform::Image> storeDisplayInfoIcon() const { return {}; }
    std::string storeLockInfo() const { return localizedStringWithKey("unlock_description"); }
    std::string storeLockInfo(const platform::Value& dataSource) const
    {
        return localizedStringWithKey_replacementDict("unlock_description", dataSource);
    }
    Ref<platform::Image> storeDisplayIcon() const { return skinDef()->menuIconImage(); }
    // At once when the icon is rendered, else when its rendering completes.
    void fetchStoreDisplayIcon(ImageCompletion completion) const
    {
        skinDef()->fetchMenuIconImage(std::move(completion));
    }
    platform::Value storeExpressionDataSource() const;

protected:
    const std::string& skinField() const { return m_skinField; }

private:
    void buildingInit(const platform::Value& record);

    std::vector<LDefinitionProxy<QVBuildingUpgradeDef>> m_upgrades;
    std::vector<LDefinitionProxy<QVBuildingProductDef>> m_products;
    Ref<LGameDefinitionProxy> m_skin;
    std::string m_skinField = "building_skin";
};

class QVHousingDef : public QVBuildingDef {
    QV_DECLARE_DEFINITION(QVHousingDef, "HousingDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;
    std::string underConstructionImagePrefix() const override;
    // The registered "SkinDef" named by "surprise_skin", or none.
    Ref<QVSkinDef> surpriseSkinDef() const;
};

class QVBusinessDef : public QVBuildingDef {
    QV_DECLARE_DEFINITION(QVBusinessDef, "BusinessDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    std::string underConstructionImagePrefix() const override;
};

class QVLandmarkDef : public QVBuildingDef {
    QV_DECLARE_DEFINITION(QVLandmarkDef, "LandmarkDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    bool isOffGrid() const { return m_isOffGrid; }
    void setIsOffGrid(bool value) { m_isOffGrid = value; }

private:
    bool m_isOffGrid = false;
};

class QVDecorationBaseDef : public QVBuildingDef {
    QV_DECLARE_DEFINITION(QVDecorationBaseDef, "DecorationBaseDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    const std::set<std::string>& groups() const { return m_groups; }

    // The decoration group cache: for each group, the decorations naming it in load order.
    static void cacheDecorationForGroup(const QVDecorationBaseDef& decoration);
    // The group's list, or none for a group no decoration names.
    static const std::vector<Ref<LGameDefinitionProxy>>* decorationDefsForGroup(std::string_view group);
    static void resetDecorationGroupCache();

private:
    std::set<std::string> m_groups;
};

class QVTownDecorationDef : public QVDecorationBaseDef {
    QV_DECLARE_DEFINITION(QVTownDecorationDef, "TownDecorationDef")
public:
    void validate(std::vector<platform::Error>& errors) const override;
};

class QVRoadDef : public QVDecorationBaseDef {
    QV_DECLARE_DEFINITION(QVRoadDef, "RoadDef")
public:
    // Built as a plain building with its road skin: no groups, never in the group cache.
    bool initWithDictionary(const platform::Value& record) override;
    bool isBlocking() const { return m_isBlocking; }
    Ref<QVRoadSkinDef> roadSkinDef() const { return dynamicRefCast<QVRoadSkinDef>(skinDef()); }

private:
    bool m_isBlocking = false;
};

class QVTownExpansionDef : public QVBuildingDef {
    QV_DECLARE_DEFINITION(QVTownExpansionDef, "TownExpansionDef")
public:
    static LDefinitionProxy<QVTownExpansionDef> getTownExpansionDefForID(std::string identifier)
    {
        return proxyWithIdentifier(std::move(identifier));
    }
    platform::Point origin() const { return { property("start_x").floatValue(), property("start_y").floatValue() }; }
    int32_t size() const { return property("size").intValue(); }
};
