/*
 * Runs the notification setup in the base constructor, before any subclass constructor body.
 */
#include "game/model/saved/QVGameModel.h"

#include "base/core/NSObjectLNotifications.h"

QVGameModel::QVGameModel()
{
    NSObject::setupLNotifications();
}
