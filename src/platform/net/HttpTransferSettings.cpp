#include "platform/net/HttpTransferSettings.h"

#include "platform/foundation/Settings.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

extern char** environ;

namespace platform {

namespace {

// Every setting a transfer reads from the environment, found in one walk through it.
// The first four may also come from the settings file, the proxy exclusions only from
// here; the proxies the library would take from the environment for http and https are
// only looked for, to know whether any is set.
constexpr std::array<std::string_view, 12> kEnvironmentNames
    = { "QUILLVALE_CONNECT_TIMEOUT", "QUILLVALE_STALL_TIMEOUT", "QUILLVALE_REQUEST_TIMEOUT", "QUILLVALE_CA_FILE",
          "no_proxy", "NO_PROXY", "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" };
constexpr size_t kCAFileName = 3;
constexpr size_t kNoProxyName = 4;
constexpr size_t kFirstProxyName = 6;

// The raw values as found (null when unset), pointing into the environment.
using EnvironmentView = std::array<const char*, kEnvironmentNames.size()>;

EnvironmentView environmentView()
{
    EnvironmentView found {};
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* text = *entry;
        // Most entries are told apart by their first letter.
        if (text[0] != 'Q' && text[0] != 'n' && text[0] != 'N' && text[0] != 'h' && text[0] != 'H' && text[0] != 'a'
            && text[0] != 'A')
            continue;
        for (size_t i = 0; i < kEnvironmentNames.size(); ++i) {
            const std::string_view name = kEnvironmentNames[i];
            // The first entry of a name counts, as for getenv().
            if (!found[i] && std::strncmp(text, name.data(), name.size()) == 0 && text[name.size()] == '=')
                found[i] = text + name.size() + 1;
        }
    }
    return found;
}

struct KeptSettings {
    std::mutex mutex;
    std::chrono::steady_clock::time_point readAt;
    uint64_t environmentGeneration = 0;
    std::shared_ptr<const HttpTransferSettings::Values> values;
};

KeptSettings& keptSettings()
{
    // Never destroyed: transfers may still start while the process winds down.
    static KeptSettings* kept = new KeptSettings;
    return *kept;
}

std::string proxyExclusions(const EnvironmentView& environment)
{
    // An empty value counts as unset, as for every setting. With no proxy named at all
    // every host is reached directly, which "*" says without the library comparing each
    // host with the list.
    bool proxyNamed = false;
    for (size_t i = kFirstProxyName; i < kEnvironmentNames.size(); ++i)
        proxyNamed = proxyNamed || (environment[i] && *environment[i]);
    if (!proxyNamed)
        return "*";
    const char* lower = environment[kNoProxyName];
    const char* upper = environment[kNoProxyName + 1];
    std::string list = lower && *lower ? lower : upper && *upper ? upper : "";
    if (list == "*")
        return list;
    if (!list.empty())
        list += ",";
    return list + "localhost,127.0.0.1,::1";
}

} // namespace

std::shared_ptr<const HttpTransferSettings::Values> HttpTransferSettings::shared()
{
    const auto now = std::chrono::steady_clock::now();
    const uint64_t generation = Settings::environmentGeneration();
    KeptSettings& kept = keptSettings();
    std::lock_guard lock(kept.mutex);
    if (kept.values && kept.environmentGeneration == generation
        && now - kept.readAt < std::chrono::duration<double>(kFileRecheckSeconds))
        return kept.values;
    // Read under the lock: the environment is walked while no other transfer does.
    EnvironmentView environment = environmentView();
    Values values;
    values.connectTimeout = Settings::duration(kEnvironmentNames[0], kDefaultConnectTimeout);
    values.stallTimeout = Settings::duration(kEnvironmentNames[1], kDefaultStallTimeout);
    values.requestTimeout = Settings::duration(kEnvironmentNames[2], kDefaultRequestTimeout);
    values.caFile = Settings::string(kEnvironmentNames[kCAFileName]);
    values.noProxy = proxyExclusions(environment);
    kept.environmentGeneration = generation;
    kept.readAt = now;
    // A new object only when something changed: a handle set up for the old one still fits.
    if (!kept.values || kept.values->connectTimeout != values.connectTimeout
        || kept.values->stallTimeout != values.stallTimeout || kept.values->requestTimeout != values.requestTimeout
        || kept.values->caFile != values.caFile || kept.values->noProxy != values.noProxy)
        kept.values = std::make_shared<const Values>(std::move(values));
    return kept.values;
}

HttpTransferSettings::Values HttpTransferSettings::current()
{
    return *shared();
}

} // namespace platform
