#pragma once

// The interface library's asset images from the resource cache. At start-up:
//   UIImageAssetServices::registerShared();

#include "base/core/LAssetImageServices.h"

class UIImageAssetServices final : public LAssetImageServices {
public:
    static Ref<UIImageAssetServices> registerShared();

    Ref<platform::Image> assetImageNamed(const std::string& name) override;
};
