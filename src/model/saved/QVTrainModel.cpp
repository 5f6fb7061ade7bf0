#include "model/saved/QVTrainModel.h"

#include "model/definitions/LGameDefinition.h"
#include "model/saved/QVTaskModifierDefModel.h"

std::string QVTrainModel::trainDefId() const
{
    return keptRecord().entries().get("defid").stringValue();
}

std::vector<Ref<QVPersistableGameModel>> QVTrainModel::generateTaskModifiers() const
{
    Ref<LGameDefinition> train = LGameDefinition::definition_withType(trainDefId(), "TrainDef");
    std::string modifierId = train ? train->property("task_modifier_def").stringValue() : std::string();
    Ref<LGameDefinition> modifier = modifierId.empty()
        ? nullptr
        : LGameDefinition::definition_withType(modifierId, QVTaskModifierDefModel::kDefinitionType);
    if (!modifier)
        return {};
    return { QVTaskModifierDefModel::createForTaskDef(*modifier) };
}
