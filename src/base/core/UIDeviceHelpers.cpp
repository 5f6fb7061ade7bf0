/*
 * Answers questions about the device from platform::DeviceProfile: its model and display names,
 * graphics abilities, system version, memory and a stable identifier. The model text drives both
 * name tables and the graphics checks, which all rest on hasMBXGraphics(). The identifier is the
 * MD5 of the hardware address or, without one, of an identifier kept in a file. Address and
 * identifier are cached under separate locks until resetCachedValues().
 */
#include "base/core/UIDeviceHelpers.h"

#include "base/core/Hash.h"
#include "base/core/LLogMacro.h"
#include "base/core/LSharedKeychain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"

#include <mutex>
#include <string_view>
#include <utility>

namespace UIDevice {
namespace {

struct DisplayName {
    std::string_view model;
    std::string_view name;
};

// Read by machineString(), which matches the model exactly and returns the raw model when no entry
// fits.
constexpr DisplayName kMachineNames[] = {
    { "iPhone1,1", "iPhone 2G" },
    { "iPhone1,2", "iPhone 3G" },
    { "iPhone2,1", "iPhone 3GS" },
    { "iPhone3,1", "iPhone 4 GSM" },
    { "iPhone3,3", "iPhone 4 CDMA" },
    { "iPhone4,1", "iPhone 4S" },
    { "iPod1,1", "iPod Touch 1" },
    { "iPod2,1", "iPod Touch 2" },
    { "iPod3,1", "iPod Touch 3" },
    { "iPod4,1", "iPod Touch 4" },
    { "iPad1,1", "iPad 1" },
    { "iPad2,1", "iPad 2" },
    { "iPad2,2", "iPad 2 GSM" },
    { "iPad2,3", "iPad 2 CDMA" },
    { "iPad3,1", "iPad 3" },
    { "iPad3,2", "iPad 3 GSM" },
    { "iPad3,3", "iPad 3 CDMA" },
    { "AppleTV2,1", "Apple TV 2" },
    { "i386", "Simulator" },
    { "x86_64", "Simulator" },
};

// A separate list for platformString(), with other wording: "iPhone1,1" is "iPhone 1G" here but
// "iPhone 2G" above. A model not listed, such as "iPad1,1", gives no name at all.
constexpr DisplayName kPlatformNames[] = {
    { "i386", "i386" },
    { "iPhone1,1", "iPhone 1G" },
    { "iPhone1,2", "iPhone 3G" },
    { "iPhone2,1", "iPhone 3GS" },
    { "iPhone3,1", "iPhone 4" },
    { "iPod1,1", "iPod Touch 1G" },
    { "iPod2,1", "iPod Touch 2G" },
    { "iPod4,1", "iPod Touch 4G" },
};

std::mutex& addressMutex()
{
    // Allocated and never deleted, like the caches and the other mutex below, so it remains usable
    // by code that runs while static objects are being destroyed.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::optional<std::string>& cachedAddress()
{
    static auto* address = new std::optional<std::string>;
    return *address;
}

// Taken before addressMutex() where both are held.
std::mutex& deviceIdMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::optional<std::string>& cachedDeviceId()
{
    static auto* deviceId = new std::optional<std::string>;
    return *deviceId;
}

std::string md5Text(const std::string& text)
{
    return NSData::MD5(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string installationIdentifierPath()
{
    return platform::Paths::join(
        platform::Paths::join(platform::Paths::libraryDirectory(), "Device"), "installation-id");
}

std::optional<platform::MemoryStatistics> memoryStatistics()
{
    platform::Expected<platform::MemoryStatistics> stats = platform::DeviceProfile::current().memoryStatistics();
    // A failure is logged here and becomes an empty result; totalRAM() turns it into 0 and
    // UIDeviceGetRAMStats() into false with zero amounts.
    if (!stats) {
        LLOG_ERROR(LogGroup::Device, "Failed to fetch vm statistics");
        return std::nullopt;
    }
    return *stats;
}

// The next dotted number of `text` from `position` (0 when none is left).
uint64_t nextVersionPart(const std::string& text, size_t& position)
{
    uint64_t value = 0;
    // Characters other than digits are passed over without ending the part, so "2b1" reads as 21.
    // Digits that could overflow 64 bits are dropped, but the position still moves on to the dot.
    while (position < text.size() && text[position] != '.') {
        const char c = text[position++];
        if (c >= '0' && c <= '9' && value < UINT64_MAX / 10)
            value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (position < text.size())
        ++position; // the dot
    return value;
}

} // namespace

std::string machine()
{
    std::string model = platform::DeviceProfile::current().model;
    // An empty model is replaced here only; platform() hands it on as it is.
    return model.empty() ? "(unknown)" : model;
}

std::string platform()
{
    return ::platform::DeviceProfile::current().model;
}

std::string machineString()
{
    const std::string model = platform();
    for (const DisplayName& entry : kMachineNames) {
        if (model == entry.model)
            return std::string(entry.name);
    }
    return model;
}

std::optional<std::string> platformString()
{
    const std::string model = platform();
    for (const DisplayName& entry : kPlatformNames) {
        if (model == entry.model)
            return std::string(entry.name);
    }
    return std::nullopt;
}

bool hasMBXGraphics()
{
    const std::string model = platform();
    for (std::string_view prefix : { "iPhone1", "iPod1", "iPod2" }) {
        if (model.starts_with(prefix))
            return true;
    }
    return false;
}

bool hasSGXGraphics()
{
    // Everything not recognised as MBX counts as SGX, including an empty or unknown model.
    return !hasMBXGraphics();
}

bool preferPVRTextures()
{
    return hasMBXGraphics();
}

bool supportsVertexBuffers()
{
    // MBX devices need system 4.2.1: "4.2" falls short, as its missing third part reads as 0.
    return hasSGXGraphics() || compareVersions(systemVersion(), "4.2.1") >= 0;
}

bool supportsUIKitOpenGLAutoRotation()
{
    return !hasMBXGraphics();
}

bool openGLTextureSubImagesRequiresEvenWidth()
{
    // An empty version compares as 0 and so needs no padding.
    const std::string version = systemVersion();
    if (compareVersions(version, "5.0") < 0)
        return false;
    LLOG_DEBUG(LogGroup::Device,
        "[NOTICE]: Detected iOS version = %@. Textures uploaded into openGL using glTexSubImage2D will be padded to "
        "have an even width dimension prior to upload.",
        version);
    return true;
}

std::string systemVersion()
{
    return ::platform::DeviceProfile::current().systemVersion;
}

int compareVersions(const std::string& a, const std::string& b)
{
    size_t positionA = 0;
    size_t positionB = 0;
    // Parts compare as numbers, so "4.10" is above "4.9", and the shorter text is filled up with
    // zeros, so "5" equals "5.0".
    while (positionA < a.size() || positionB < b.size()) {
        const uint64_t partA = nextVersionPart(a, positionA);
        const uint64_t partB = nextVersionPart(b, positionB);
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

uint64_t totalRAM()
{
    std::optional<platform::MemoryStatistics> stats = memoryStatistics();
    if (!stats)
        return 0;
    // The sum of the four page kinds in bytes, not a figure read from the hardware; 0 means the
    // statistics were unavailable.
    return (stats->freePages + stats->activePages + stats->inactivePages + stats->wiredPages) * stats->pageSize;
}

std::optional<std::string> MACAddress()
{
    std::lock_guard guard(addressMutex());
    std::optional<std::string>& cached = cachedAddress();
    // Only a found address is cached. After a failure the next call asks the device again.
    if (cached)
        return cached;
    platform::Expected<platform::HardwareAddress> address = ::platform::DeviceProfile::current().hardwareAddress();
    if (!address) {
        LLOG_ERROR(LogGroup::Device, "No hardware address: %@", address.error().localizedDescription());
        return std::nullopt;
    }
    const platform::HardwareAddress& bytes = *address;
    cached = ::platform::stringWithFormat(
        "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
    return cached;
}

std::string installationIdentifier()
{
    const std::string path = installationIdentifierPath();
    if (platform::Expected<std::string> kept = platform::readTextFile(path)) {
        std::string text = std::move(*kept);
        // The file is written with a line end, which is not part of the identifier and must go
        // before the check.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // Text that fails the check is not used: a new identifier is made below and written over
        // it.
        if (LSharedKeychain::isWellFormedUUID(platform::Value(text)))
            return text;
    }
    std::string made = LSharedKeychain::makeUUIDString();
    platform::Expected<void> written = platform::createDirectories(std::filesystem::path(path).parent_path());
    // The file is written only once its directory exists. If either step fails the new identifier
    // is still returned, but as nothing was kept, the next call makes another.
    if (written)
        written = platform::writeFileAtomically(path, made + "\n");
    if (!written)
        LLOG_ERROR(LogGroup::Device, "Could not keep this installation's identifier in %@: %@", path,
            written.error().localizedDescription());
    return made;
}

// A device identifier that changed within a run would split one player's events and saves
// between two devices, so the one chosen first is kept.
std::string lorvexUniqueDeviceId()
{
    std::lock_guard guard(deviceIdMutex());
    std::optional<std::string>& kept = cachedDeviceId();
    if (kept)
        return *kept;
    // MACAddress() takes addressMutex() while deviceIdMutex() is held, which sets the lock order.
    // The hash covers the address as formatted text, upper-case with colons, so changing that
    // format would change the device's identifier.
    if (std::optional<std::string> address = MACAddress()) {
        kept = md5Text(*address);
    } else {
        // Without a network interface the identifier would be empty, which analytics and the
        // login refuse: this installation's own identifier stands in for the hardware.
        kept = md5Text(installationIdentifier());
        LLOG_INFO(LogGroup::Device,
            "No network hardware address: the device identifier is this installation's own (%@)",
            installationIdentifierPath());
    }
    return *kept;
}

void resetCachedValues()
{
    // Both caches are cleared under both locks, so no caller can pair a new address with the old
    // identifier. The installation's file stays, and its identifier is found again.
    std::scoped_lock guard(deviceIdMutex(), addressMutex());
    cachedAddress().reset();
    cachedDeviceId().reset();
}

} // namespace UIDevice

bool UIDeviceGetRAMStats(uint64_t* used, uint64_t* free, uint64_t* total)
{
    std::optional<platform::MemoryStatistics> stats = UIDevice::memoryStatistics();
    uint64_t usedBytes = 0;
    uint64_t freeBytes = 0;
    if (stats) {
        // Inactive pages count as used, so used and free together cover the same four page kinds
        // as totalRAM().
        usedBytes = (stats->activePages + stats->inactivePages + stats->wiredPages) * stats->pageSize;
        freeBytes = stats->freePages * stats->pageSize;
    }
    // Each pointer may be null when the caller does not want that amount. The others are written
    // even on failure, as 0, so the return value tells a failure from a real reading.
    if (used)
        *used = usedBytes;
    if (free)
        *free = freeBytes;
    if (total)
        *total = usedBytes + freeBytes;
    return stats.has_value();
}
