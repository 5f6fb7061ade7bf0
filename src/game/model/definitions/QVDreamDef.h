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
