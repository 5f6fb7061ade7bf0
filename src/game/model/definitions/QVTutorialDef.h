#pragma once

// Tutorials as the definitions file describes them: a "TutorialStepDef" record per
// tutorial (the type names the record, not its steps) with its ordered "steps", and the
// overlay's look in the one "TutorialDefaultDef" record "default".
//
//   Ref<QVTutorialDef> intro = QVTutorialDef::tutorialDefForKey("intro_tutorial_m3");
//   Ref<QVTutorialStepDef> first = intro->tutorialDefForStep(0);

#include "game/model/definitions/QVGameDef.h"

#include "platform/graphics/Color.h"

#include <cstdint>
#include <string>
#include <vector>

class QVTutorialDef;

// Where a step's dialog sits.
enum QVTutorialDialogLayout : int32_t {
    QVTutorialDialogLayoutCenter = 0,
    QVTutorialDialogLayoutTopLeft = 1,
    QVTutorialDialogLayoutBottomLeft = 2,
    QVTutorialDialogLayoutTopCenter = 3,
    QVTutorialDialogLayoutBottomCenter = 4,
    QVTutorialDialogLayoutSuperTopCenter = 5,
};

// One step of a tutorial: a copy of its dictionary and its tutorial (not owned: the
// tutorial owns its steps).
class QVTutorialStepDef : public platform::Object {
public:
    void initWithDictionary_parentDef(const platform::Value& step, QVTutorialDef* parent);

    std::string definitionIdentifier() const;
    // Empty: the step shows no dialog.
    std::string textKey() const;
    // "Center" for a missing or unknown "position".
    QVTutorialDialogLayout layoutType() const;
    int32_t dialogWidth() const;
    bool includeOkButton() const;
    QVTutorialDef* parentTutorialDef() const { return m_parent; }

private:
    platform::Value m_step;
    QVTutorialDef* m_parent = nullptr;
};

class QVTutorialDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVTutorialDef, "TutorialStepDef")
public:
    static std::string definitionTypeName() { return staticDefinitionType(); }
    // The registered tutorial; none when the data lack it.
    static Ref<QVTutorialDef> tutorialDefForKey(std::string_view identifier);
    static Ref<QVTutorialDef> mainTutorialDef();
    // "tutorial_tip_<tip>".
    static std::string tutorialIdentifierFromTip(std::string_view tip);
    // Step 0 of the tip's tutorial; none when it is missing or has no steps.
    static Ref<QVTutorialStepDef> tutorialStepDefForTip(std::string_view tip);

    // Built on first use, in the record's order.
    const std::vector<Ref<QVTutorialStepDef>>& steps() const;
    // None for an index outside the steps.
    Ref<QVTutorialStepDef> tutorialDefForStep(int32_t index) const;
    // No "enable_expression", or one that does not parse, is enabled.
    bool isEnabled() const;

private:
    mutable std::vector<Ref<QVTutorialStepDef>> m_steps;
    mutable bool m_stepsBuilt = false;
};

class QVTutorialDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVTutorialDefaultDef, "TutorialDefaultDef")
public:
    static LDefinitionProxy<QVTutorialDefaultDef> getDefault();

    platform::Color highlightColor() const;
    platform::Color backgroundColor() const;
    float backgroundLayerOpacity() const;
};
