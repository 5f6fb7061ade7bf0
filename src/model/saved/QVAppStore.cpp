#include "model/saved/QVAppStore.h"

Ref<QVAppStore> QVAppStore::createDefaultAppStore()
{
    return makeRef<QVAppStore>();
}
