/*
 * Registers the two notification definition classes with LGameDefinition in one call; a further
 * notification definition class would be added to this list.
 */
#include "social/notifications/QVNotificationDefinitions.h"

#include "model/definitions/LGameDefinition.h"
#include "social/notifications/QVNotificationDef.h"
#include "social/notifications/QVNotificationDefaultDef.h"

void QVNotificationDefinitions::definitionSetup()
{
    LGameDefinition::registerClasses({
        LGameDefinition::classEntry<QVNotificationDef>(),
        LGameDefinition::classEntry<QVNotificationDefaultDef>(),
    });
}
