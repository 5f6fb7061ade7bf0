/*
 * Answers where the game's data is fetched from by asking the shared connection services on each
 * call; no URL is kept here. A host in the user defaults replaces the configured base URL, and the
 * manifest URL follows whichever base won.
 */
#include "app/QVResources.h"

#include "game/model/saved/QVUserDefaults.h"

#include "base/core/QVGameUtilities.h"
#include "base/network/LNetworkManager.h"
#include "base/network/resources/LResourceConnectionServices.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Registers the shared services when there are none yet, so the methods below use the result
// without a null check.
Ref<LResourceConnectionServices> connectionServices()
{
    Ref<LResourceConnectionServices> services = LResourceConnectionServices::shared();
    return services ? services : LResourceConnectionServices::registerShared();
}

} // namespace

void QVResources::configureWithBaseURL_manifestURL_testId_testGroup(const std::string& baseURL,
    const std::optional<std::string>& manifestURL, const std::optional<std::string>& testId,
    const std::optional<std::string>& testGroup)
{
    // A missing manifest URL is passed on as "", which manifestURL() reads as not configured.
    connectionServices()->configureWithBaseURL_manifestURL_testId_testGroup(
        baseURL, manifestURL.value_or(""), testId, testGroup);
}

std::string QVResources::baseURL()
{
    const std::string host
        = platform::UserDefaults::standardUserDefaults()->stringForKey(QVUserDefaults::kDataOverrideKey);
    if (!host.empty())
        return platform::stringWithFormat("http://%@/Pets/", host);
    return connectionServices()->baseURL();
}

std::string QVResources::manifestURL()
{
    const std::string base = baseURL();
    Ref<LResourceConnectionServices> services = connectionServices();
    if (!services->configuredManifestURL().empty() && base == services->baseURL())
        return services->configuredManifestURL();
    return LNetworkManager::resolveURL(base, "manifest.json");
}

std::string QVResources::stringResourceName()
{
    return platform::stringWithFormat("strings_%@.json.gz", QVGameUtilities::language());
}
