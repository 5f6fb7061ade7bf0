/*
 * Saves only a definition's identifier and looks the percentages up at each query, so a task
 * already under way follows the loaded content.
 */
#include "game/model/saved/QVTaskModifierDefModel.h"

#include "game/model/definitions/LGameDefinition.h"

Ref<QVTaskModifierDefModel> QVTaskModifierDefModel::createForTaskDef(const LGameDefinitionProtocol& modifierDef)
{
    Ref<QVTaskModifierDefModel> model = makeRef<QVTaskModifierDefModel>();
    model->m_taskModifierDefId = modifierDef.definitionIdentifier();
    return model;
}

platform::Value QVTaskModifierDefModel::definitionRecord() const
{
    if (m_taskModifierDefId.empty())
        return {};
    Ref<LGameDefinition> definition = LGameDefinition::definition_withType(m_taskModifierDefId, kDefinitionType);
    return definition ? definition->definitionProperties() : platform::Value();
}

// A null record reads as 0, which is neutral because the task adds reward percentages.
int32_t QVTaskModifierDefModel::rewardPercentageModifier() const
{
    return definitionRecord().get("reward_percentage_modifier").intValue();
}

int32_t QVTaskModifierDefModel::completionTimePercentageModifier() const
{
    platform::Value record = definitionRecord();
    // Time percentages are multiplied, so a null record needs 100 here: a 0 would cut the whole
    // build time to nothing.
    return record.isNull() ? 100 : record.get("completion_time_percentage_modifier").intValue();
}

void QVTaskModifierDefModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    m_taskModifierDefId = loader.stringForKey("tmdid").stringValue();
}

void QVTaskModifierDefModel::persist(LPersistableObjectArchiver& archiver)
{
    // An empty identifier writes no key, and definitionRecord() answers null for it without a
    // lookup.
    if (!m_taskModifierDefId.empty())
        archiver.setText_forKey(m_taskModifierDefId, "tmdid");
    QVPersistableGameModel::persist(archiver);
}
