/*
 * Looks up the shared tutorial hooks in the service registry.
 */
#include "screens/store/QVStoreTutorialHooks.h"

#include "platform/foundation/Services.h"

Ref<QVStoreTutorialHooks> QVStoreTutorialHooks::shared()
{
    return platform::Services::get<QVStoreTutorialHooks>();
}
