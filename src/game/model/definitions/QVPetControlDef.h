#pragma once

// One entry of the pet control menu ("PetControlDef"): what the player can ask of a
// tapped pet. What the entry does follows from its identifier.

#include "game/model/definitions/QVCategoryDisplayDef.h"
#include "game/model/definitions/QVGameDef.h"
#include "platform/graphics/Image.h"

class QVPetControlDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVPetControlDef, "PetControlDef")
public:
    enum ControlType : int32_t {
        kControlUnknown = -1,
        kControlDance = 0, // "CONTROL_DANCE"
        kControlIdle = 1, // "CONTROL_IDLE"
        kControlMission = 2, // "CONTROL_MISSION"
        kControlInteract = 3, // "CONTROL_INTERACT"
        kControlBio = 4, // "CONTROL_BIO"
    };
    static int32_t controlTypeForIdentifier(std::string_view identifier);

    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    int32_t controlType() const { return controlTypeForIdentifier(definitionIdentifier()); }
    // Seconds the requested behaviour lasts.
    int32_t controlTime() const { return m_controlTime; }
    const Ref<QVCategoryDisplayDef>& displayDef() const { return m_displayDef; }

    // The menu entry: the display block's title and the UI asset of its icon.
    std::string interactionName() const { return m_displayDef->localizedTitle(); }
    Ref<platform::Image> interactionImage() const;

private:
    int32_t m_controlTime = 0;
    Ref<QVCategoryDisplayDef> m_displayDef;
};
