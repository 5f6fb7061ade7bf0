/*
 * Fetches the store's tutorial hooks from the platform's service table.
 */
#include "store/screens/QVStoreTutorialHooks.h"

#include "platform/foundation/Services.h"

Ref<QVStoreTutorialHooks> QVStoreTutorialHooks::shared()
{
    return platform::Services::get<QVStoreTutorialHooks>();
}
