/*
 * Enters both notification definition classes in the definitions registry with one call, which has
 * to come before records of those classes are loaded.
 */
#include "game/social/notifications/QVNotificationDefinitions.h"

#include "game/model/definitions/LGameDefinition.h"
#include "game/social/notifications/QVNotificationDef.h"
#include "game/social/notifications/QVNotificationDefaultDef.h"

void QVNotificationDefinitions::definitionSetup()
{
    LGameDefinition::registerClasses({
        LGameDefinition::classEntry<QVNotificationDef>(),
        LGameDefinition::classEntry<QVNotificationDefaultDef>(),
    });
}
