/*
 * Makes a rig model set to the strip's scale, whichever train is given.
 */
#include "screens/travel/QVTrainRig.h"

Ref<LGRigModel> QVTrainRig::createRigModel(const QVTrainDef& train)
{
    (void)train;
    Ref<LGRigModel> model = LGRigModel::model();
    model->setScaleFactor(kScaleFactor);
    return model;
}
