#pragma once

// A saved task modifier: a reference to a "TaskModifierDef" (a train's effect on the
// courier missions it carries), stored inside a task's modifiers. It answers the
// definition's percentages; while the definition cannot be found it changes nothing
// (no extra reward, 100 % of the time).

#include "game/model/saved/QVPersistableGameModel.h"
#include "game/model/saved/QVTaskModifierDelegate.h"

#include <string>

class LGameDefinitionProtocol;

class QVTaskModifierDefModel : public QVPersistableGameModel, public QVTaskModifierDelegate {
    QV_PERSISTABLE_CLASS(QVTaskModifierDefModel)
public:
    static constexpr const char* kDefinitionType = "TaskModifierDef";
    static std::string classNameToPersist() { return "QVTaskModifierDefModel"; }

    static Ref<QVTaskModifierDefModel> createForTaskDef(const LGameDefinitionProtocol& modifierDef);
    const std::string& taskModifierDefId() const { return m_taskModifierDefId; }

    int32_t rewardPercentageModifier() const override;
    int32_t completionTimePercentageModifier() const override;

    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;

private:
    // The definition's record, or null when it is not registered.
    platform::Value definitionRecord() const;

    std::string m_taskModifierDefId;
};
