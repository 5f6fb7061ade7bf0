#pragma once

// Where the interface library finds UI asset images by name ("Store_SoftCurrencyCost.png"):
// the resource cache's images, registered by UIImageAssetServices::registerShared (server
// connection) at start-up. Until then there is no asset image.

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

#include <string>

class LAssetImageServices : public platform::Object {
public:
    virtual Ref<platform::Image> assetImageNamed(const std::string& name)
    {
        (void)name;
        return nullptr;
    }
};
