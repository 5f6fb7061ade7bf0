#include "model/saved/QVTrainModel.h"

#include "model/definitions/QVTrainDef.h"
#include "model/saved/QVTaskModifierDefModel.h"

std::string QVTrainModel::trainDefId() const
{
    return keptRecord().entries().get("defid").stringValue();
}

std::vector<Ref<QVPersistableGameModel>> QVTrainModel::generateTaskModifiers() const
{
    Ref<QVTrainDef> train = QVTrainDef::definition(trainDefId());
    // A train or modifier gone from the content gives trips no bonus rather than failing them.
    if (!train || !train->taskModifierDef().hasValidGameDefinition())
        return {};
    return { QVTaskModifierDefModel::createForTaskDef(*train->taskModifierDef().get()) };
}
