#include "model/saved/QVTrainStationModel.h"

Ref<QVTrainStationModel> QVTrainStationModel::createDefaultTrainStation()
{
    return makeRef<QVTrainStationModel>();
}
