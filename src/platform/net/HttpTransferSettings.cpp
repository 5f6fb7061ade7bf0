#include "platform/net/HttpTransferSettings.h"

#include "platform/foundation/Settings.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace platform {

namespace {

// The settings that may come from the settings file; their environment values are kept
// with the read so that a change there is seen at once.
constexpr std::array<const char*, 3> kFileBackedNames
    = { "QUILLVALE_CONNECT_TIMEOUT", "QUILLVALE_STALL_TIMEOUT", "QUILLVALE_CA_FILE" };

using EnvironmentValues = std::array<std::optional<std::string>, kFileBackedNames.size()>;

EnvironmentValues environmentValues()
{
    EnvironmentValues values;
    for (size_t i = 0; i < kFileBackedNames.size(); ++i) {
        if (const char* value = std::getenv(kFileBackedNames[i]))
            values[i] = value;
    }
    return values;
}

struct KeptSettings {
    std::mutex mutex;
    bool valid = false;
    std::chrono::steady_clock::time_point readAt;
    EnvironmentValues environment;
    double connectTimeout = HttpTransferSettings::kDefaultConnectTimeout;
    double stallTimeout = HttpTransferSettings::kDefaultStallTimeout;
    std::string caFile;
};

KeptSettings& keptSettings()
{
    // Never destroyed: transfers may still start while the process winds down.
    static KeptSettings* kept = new KeptSettings;
    return *kept;
}

std::string proxyExclusions()
{
    // Read from the environment only, so at no cost each time.
    std::string list = Settings::string("no_proxy", Settings::string("NO_PROXY"));
    if (list == "*")
        return list;
    if (!list.empty())
        list += ",";
    return list + "localhost,127.0.0.1,::1";
}

} // namespace

HttpTransferSettings::Values HttpTransferSettings::current()
{
    Values values;
    values.noProxy = proxyExclusions();
    EnvironmentValues environment = environmentValues();
    const auto now = std::chrono::steady_clock::now();
    KeptSettings& kept = keptSettings();
    std::lock_guard lock(kept.mutex);
    if (!kept.valid || kept.environment != environment
        || now - kept.readAt >= std::chrono::duration<double>(kFileRecheckSeconds)) {
        kept.connectTimeout = Settings::duration(kFileBackedNames[0], kDefaultConnectTimeout);
        kept.stallTimeout = Settings::duration(kFileBackedNames[1], kDefaultStallTimeout);
        kept.caFile = Settings::string(kFileBackedNames[2]);
        kept.environment = std::move(environment);
        kept.readAt = now;
        kept.valid = true;
    }
    values.connectTimeout = kept.connectTimeout;
    values.stallTimeout = kept.stallTimeout;
    values.caFile = kept.caFile;
    return values;
}

} // namespace platform
