#pragma once

// What a pet's dream asks for ("DreamHouseDef" and the other seven kinds): steps,
// reward, goal picture and the words for its texts. Each kind is one bit, so sets of
// kinds are masks.
//
// Dreams come from content: asking a dream for something its kind does not have
// (the step count of a one-step dream, the goal picture of a delight dream) answers
// nothing and logs the dream, rather than stopping the game.

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVDreamDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVDreamDef, "DreamDef")
public:
    void validate(std::vector<platform::Error>& errors) const override;

    virtual uint32_t dreamType() const = 0;
    virtual bool isIncremental() const { return false; }
    // "num_required" of a step dream; none (with a log line) for other kinds.
    virtual std::optional<int32_t> numRequired() const;
    // The dream's own title when "use_title_override" is set, else the empty text.
    std::string titleOverride() const;
    // A new "LRewardDef" proxy on each call.
    Ref<LGameDefinitionProxy> rewardDef() const;
    // A new dictionary on each call: "newline" plus the kind's entries.
    virtual platform::Value replacements() const;
    // The goal's picture (none while it renders or when the kind has none).
    virtual Ref<platform::Image> dreamGoalImage() const = 0;

protected:
    // Logs a question this kind cannot answer.
    void logUnanswered(const char* question) const;
    static void merge(platform::Value& into, const platform::Value& from);
};

class QVIncrementalDreamDef : public QVDreamDef {
    QV_DECLARE_DEFINITION(QVIncrementalDreamDef, "IncrementalDreamDef")
public:
    bool isIncremental() const override { return true; }
    std::optional<int32_t> numRequired() const override { return property("num_required").intValue(); }
    platform::Value replacements() const override;
};

class QVDreamHouseDef : public QVDreamDef {
    QV_DECLARE_DEFINITION(QVDreamHouseDef, "DreamHouseDef")
public:
    static constexpr uint32_t kDreamType = 1;
    uint32_t dreamType() const override { return kDreamType; }
    void validate(std::vector<platform::Error>& errors) const override;
    // The house of the same identifier as the dream.
    LDefinitionProxy<QVHousingDef> houseDef() const
    {
        return QVHousingDef::proxyWithIdentifier(definitionIdentifier());
    }
    platform::Value replacements() const override;
    Ref<platform::Image> dreamGoalImage() const override { return houseDef()->skinDef()->fullSizeImage(); }
};

class QVDreamBusinessDef : public QVDreamDef {
    QV_DECLARE_DEFINITION(QVDreamBusinessDef, "DreamBusinessDef")
public:
    static constexpr uint32_t kDreamType = 2;
    uint32_t dreamType() const override { return kDreamType; }
    void validate(std::vector<platform::Error>& errors) const override;
    LDefinitionProxy<QVBusinessDef> businessDef() const
    {
        return QVBusinessDef::proxyWithIdentifier(property("business_def_id").stringValue());
    }
    platform::Value replacements() const override;
    Ref<platform::Image> dreamGoalImage() const override { return businessDef()->skinDef()->fullSizeImage(); }
};

class QVDreamVacationDef : public QVDreamDef {
    QV_DECLARE_DEFINITION(QVDreamVacationDef, "DreamVacationDef")
public:
    static constexpr uint32_t kDreamType = 4;
    uint32_t dreamType() const override { return kDreamType; }
    void validate(std::vector<platform::Error>& errors) const override;
    // A proxy for the "CourierMissionDef" (the missions are defined by the trains).
    Ref<LGameDefinitionProxy> vacationDef() const;
    platform::Value replacements() const override;
    // The mission's pet-book backdrop; none (with a log line) while the mission is
    // missing or its class does not answer the mission protocol.
    Ref<platform::Image> dreamGoalImage() const override;
};

class QVDreamAcquirePetDef : public QVDreamDef {
    QV_DECLARE_DEFINITION(QVDreamAcquirePetDef, "DreamAcquirePetDef")
public:
    static constexpr uint32_t kDreamType = 64;
    uint32_t dreamType() const override { return kDreamType; }
    void validate(std::vector<platform::Error>& errors) const override;
    LDefinitionProxy<QVPetDef> petDef() const
    {
        return QVPetDef::proxyWithIdentifier(property("pet_def_id").stringValue());
    }
    platform::Value replacements() const override;
    Ref<platform::Image> dreamGoalImage() const override { return petDef()->fullSizeImage(); }
};

class QVDreamDecorationDef : public QVIncrementalDreamDef {
    QV_DECLARE_DEFINITION(QVDreamDecorationDef, "DreamDecorationDef")
public:
    static constexpr uint32_t kDreamType = 8;
    uint32_t dreamType() const override { return kDreamType; }
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;
    const std::set<std::string>& decorationGroups() const { return m_groups; }
    const std::vector<Ref<LGameDefinitionProxy>>& decorationDefIds() const { return m_decorations; }
    // The first explicit decoration, else the first decoration of the first group that
    // has one; kept once found (none: searched again on the next call).
    Ref<LGameDefinitionProxy> firstMatchingDef() const;
    platform::Value replacements() const override;
    Ref<platform::Image> dreamGoalImage() const override;

private:
    std::set<std::string> m_groups;
    std::vector<Ref<LGameDefinitionProxy>> m_decorations;
    mutable Ref<LGameDefinitionProxy> m_firstMatching;
};

class QVDreamExpansionDef : public QVIncrementalDreamDef {
    QV_DECLARE_DEFINITION(QVDreamExpansionDef, "DreamExpansionDef")
public:
    static constexpr uint32_t kDreamType = 16;
    uint32_t dreamType() const override { return kDreamType; }
    std::string dreamTitle() const;
    Ref<platform::Image> dreamGoalImage() const override
    {
        return platform::Services::get<QVImageGeneratorServices>()->assetImageNamed("Expansions");
    }
};

class QVDreamCollectDef : public QVIncrementalDreamDef {
    QV_DECLARE_DEFINITION(QVDreamCollectDef, "DreamCollectDef")
public:
    static constexpr uint32_t kDreamType = 32;
    uint32_t dreamType() const override { return kDreamType; }
    void validate(std::vector<platform::Error>& errors) const override;
    LDefinitionProxy<QVBusinessDef> businessDef() const
    {
        return QVBusinessDef::proxyWithIdentifier(property("business_def_id").stringValue());
    }
    platform::Value replacements() const override;
    Ref<platform::Image> dreamGoalImage() const override { return businessDef()->skinDef()->fullSizeImage(); }
};

class QVDreamDelightPetDef : public QVIncrementalDreamDef {
    QV_DECLARE_DEFINITION(QVDreamDelightPetDef, "DreamDelightPetDef")
public:
    static constexpr uint32_t kDreamType = 128;
    uint32_t dreamType() const override { return kDreamType; }
    // The running dream shows the pet's head icon: the definition has no picture.
    Ref<platform::Image> dreamGoalImage() const override
    {
        logUnanswered("dreamGoalImage");
        return {};
    }
};
