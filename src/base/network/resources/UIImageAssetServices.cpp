/*
 * Registers under LAssetImageServices an object that hands each image name to
 * UIImage::assetImageNamed, so users of the interface need not know the resource cache.
 */
#include "base/network/resources/UIImageAssetServices.h"

#include "base/network/resources/UIImageResources.h"

#include "platform/foundation/Services.h"

Ref<UIImageAssetServices> UIImageAssetServices::registerShared()
{
    auto services = makeRef<UIImageAssetServices>();
    platform::Services::set<LAssetImageServices>(services);
    return services;
}

Ref<platform::Image> UIImageAssetServices::assetImageNamed(const std::string& name)
{
    return UIImage::assetImageNamed(name);
}
