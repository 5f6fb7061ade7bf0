/*
 * Constructing a game model runs NSObject's setupLNotifications, for derived models too.
 */
#include "model/saved/QVGameModel.h"

#include "core/NSObjectLNotifications.h"

QVGameModel::QVGameModel()
{
    NSObject::setupLNotifications();
}
