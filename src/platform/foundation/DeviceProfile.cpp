/*
 * Describes the device the process runs on: a phone or tablet profile filled in from uname, plus
 * memory figures and a network hardware address read on request. One profile is shared by the
 * process behind a mutex; it is chosen on first use, and can be replaced or dropped. The readings
 * go through systemRoot, so a profile can point at another directory tree holding proc and sys.
 * Failures come back as errors in DeviceErrorDomain with errno-style codes.
 */
#include "platform/foundation/DeviceProfile.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Hex.h"
#include "platform/foundation/Settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <system_error>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

// The kernel's link type of a loopback device (ARPHRD_LOOPBACK).
constexpr int kLoopbackLinkType = 772;

struct ProfileState {
    std::mutex mutex;
    std::optional<DeviceProfile> profile;
};

ProfileState& state()
{
    // Allocated once and not deleted, so the mutex and profile stay usable while static objects
    // are being destroyed at exit.
    static ProfileState* s = new ProfileState;
    return *s;
}

Error deviceError(int code, std::string description)
{
    return Error(
        DeviceErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", Value(std::move(description)) } }));
}

// "6.1.0-18-amd64" -> "6.1.0": the dotted numbers the version comparisons understand.
std::string numericVersion(std::string_view release)
{
    size_t end = 0;
    while (end < release.size() && (std::isdigit(static_cast<unsigned char>(release[end])) || release[end] == '.'))
        ++end;
    // A release like "6.1.-rc1" stops the scan after "6.1."; dropping the dot leaves "6.1". A
    // release that starts with a letter gives an empty string.
    while (end > 0 && release[end - 1] == '.')
        --end;
    return std::string(release.substr(0, end));
}

// If uname fails, the model, name and system fields keep their defaults; the profile is still
// returned.
DeviceProfile machineProfile()
{
    DeviceProfile profile;
    utsname system {};
    if (::uname(&system) == 0) {
        profile.model = system.machine;
        profile.name = system.nodename;
        profile.systemName = system.sysname;
        profile.systemVersion = numericVersion(system.release);
    }
    return profile;
}

uint64_t pageSize()
{
    long size = ::sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1. The fallback keeps the result above zero, because callers
    // divide by it.
    return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

std::string trimmed(std::string_view text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> readSmallFile(const fs::path& path)
{
    Expected<std::string> text = readTextFile(path, kMaxSmallFileBytes);
    if (!text)
        return std::nullopt;
    return trimmed(*text);
}

std::optional<int64_t> readNumberFile(const fs::path& path)
{
    // The file's closing newline is trimmed first, then the whole text must be a number: "772\n"
    // gives 772, while "12x" and an empty file give none.
    std::optional<std::string> text = readSmallFile(path);
    if (!text)
        return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

Expected<MemoryStatistics> memoryFromSysinfo()
{
    struct sysinfo info { };
    if (::sysinfo(&info) != 0)
        return deviceError(errno, stringWithFormat("sysinfo failed: %s", std::generic_category().message(errno)));
    // sysinfo counts memory in blocks of mem_unit bytes; zero is taken as one byte. With a unit of
    // 1024, 8192 free blocks are 8388608 bytes, or 2048 pages of 4096.
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    MemoryStatistics stats;
    stats.pageSize = pageSize();
    stats.freePages = info.freeram * unit / stats.pageSize;
    const uint64_t totalPages = info.totalram * unit / stats.pageSize;
    // This source has no active or inactive figures, so everything that is not free counts as
    // wired.
    stats.wiredPages = totalPages > stats.freePages ? totalPages - stats.freePages : 0;
    return stats;
}

// An interface that may supply the address; index and then name decide which candidate wins.
struct InterfaceCandidate {
    int64_t index;
    std::string name;
    HardwareAddress address;
};

std::optional<InterfaceCandidate> interfaceCandidate(const fs::path& folder)
{
    std::string name = folder.filename().string();
    if (name == "lo")
        return std::nullopt;
    // Catches loopback devices under other names. An unreadable type does not rule the interface
    // out.
    if (std::optional<int64_t> type = readNumberFile(folder / "type"); type && *type == kLoopbackLinkType)
        return std::nullopt;
    std::optional<std::string> text = readSmallFile(folder / "address");
    if (!text)
        return std::nullopt;
    Expected<HardwareAddress> address = parseHardwareAddress(*text);
    // Interfaces whose address is malformed or all zeros identify nothing and are passed over.
    if (!address || std::all_of(address->begin(), address->end(), [](uint8_t byte) { return byte == 0; }))
        return std::nullopt;
    // Without a readable index the interface ranks behind those that have one, but can still be
    // chosen.
    int64_t index = readNumberFile(folder / "ifindex").value_or(std::numeric_limits<int64_t>::max());
    return InterfaceCandidate { index, std::move(name), *address };
}

} // namespace

DeviceProfile DeviceProfile::phone()
{
    DeviceProfile profile = machineProfile();
    profile.profileName = "phone";
    profile.idiom = UserInterfaceIdiom::Phone;
    profile.screen.bounds = Rect::make(0, 0, 320, 480);
    profile.screen.applicationFrame = profile.screen.bounds;
    profile.screen.scale = 2;
    return profile;
}

DeviceProfile DeviceProfile::tablet()
{
    DeviceProfile profile = machineProfile();
    profile.profileName = "tablet";
    profile.idiom = UserInterfaceIdiom::Pad;
    profile.screen.bounds = Rect::make(0, 0, 768, 1024);
    profile.screen.applicationFrame = profile.screen.bounds;
    profile.screen.scale = 1;
    return profile;
}

DeviceProfile DeviceProfile::current()
{
    ProfileState& shared = state();
    std::lock_guard guard(shared.mutex);
    if (!shared.profile) {
        // Settings are consulted only while no profile is stored, so a later change has no effect
        // until reset(). A value other than "tablet" gives the phone.
        shared.profile = Settings::string("QUILLVALE_DEVICE") == "tablet" ? tablet() : phone();
    }
    return *shared.profile;
}

void DeviceProfile::pin(DeviceProfile profile)
{
    // Overrides a profile that current() has already chosen; copies handed out earlier do not
    // change.
    ProfileState& shared = state();
    std::lock_guard guard(shared.mutex);
    shared.profile = std::move(profile);
}

void DeviceProfile::reset()
{
    ProfileState& shared = state();
    std::lock_guard guard(shared.mutex);
    shared.profile.reset();
}

Expected<MemoryStatistics> DeviceProfile::memoryStatistics() const
{
    const fs::path path = fs::path(systemRoot) / "proc" / "meminfo";
    Expected<std::string> text = readTextFile(path, kMaxSmallFileBytes);
    if (text)
        return parseMemoryInfo(*text, pageSize());
    // sysinfo describes the running machine, so it may stand in only when the root is the real
    // one. For another root the read error is returned instead. A meminfo that was read but cannot
    // be parsed does not reach this fallback.
    if (fs::path(systemRoot).lexically_normal() == fs::path("/"))
        return memoryFromSysinfo();
    return text.error();
}

Expected<HardwareAddress> DeviceProfile::hardwareAddress() const
{
    if (std::optional<std::string> pinned = Settings::text("QUILLVALE_HW_ADDRESS")) {
        Expected<HardwareAddress> address = parseHardwareAddress(*pinned);
        // A malformed pinned address is an error and does not fall through to the interfaces, so a
        // typing mistake is not hidden by a different address.
        if (!address)
            return deviceError(EINVAL, stringWithFormat("QUILLVALE_HW_ADDRESS is not a hardware address: %s", *pinned));
        return address;
    }
    const fs::path folder = fs::path(systemRoot) / "sys" / "class" / "net";
    std::error_code failure;
    fs::directory_iterator entries(folder, failure);
    if (failure)
        return deviceError(failure.value(),
            stringWithFormat("cannot list network interfaces in %s: %s", folder.string(), failure.message()));
    std::optional<InterfaceCandidate> best;
    for (const fs::directory_entry& entry : entries) {
        std::optional<InterfaceCandidate> candidate = interfaceCandidate(entry.path());
        // Directory order is unspecified, so the lowest index wins, and the name settles ties such
        // as two interfaces without an index. This keeps the answer the same from run to run while
        // the interfaces stay the same.
        if (candidate && (!best || std::tie(candidate->index, candidate->name) < std::tie(best->index, best->name)))
            best = std::move(candidate);
    }
    if (!best)
        return deviceError(
            ENODEV, stringWithFormat("no network interface with a hardware address in %s", folder.string()));
    return best->address;
}

Expected<MemoryStatistics> parseMemoryInfo(std::string_view text, uint64_t pageSize)
{
    std::optional<uint64_t> total, free, active, inactive;
    size_t start = 0;
    while (start < text.size()) {
        // The last line may lack a newline: find then gives npos, which is cut to the text's size,
        // and the next start lies past the end and stops the loop.
        size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, colon);
        std::string number = trimmed(line.substr(colon + 1));
        uint64_t kilobytes = 0;
        // Parsing stops at the unit: "16384 kB" yields 16384, which becomes 16777216 bytes. A line
        // without a number, or one whose byte count would overflow 64 bits, is skipped without
        // failing the rest.
        auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), kilobytes);
        if (error != std::errc() || stop == number.data() || kilobytes > std::numeric_limits<uint64_t>::max() / 1024)
            continue;
        const uint64_t bytes = kilobytes * 1024;
        // Keys must match exactly, so "Active(anon)" is not taken for "Active". If a key repeats,
        // the last value counts.
        if (key == "MemTotal")
            total = bytes;
        else if (key == "MemFree")
            free = bytes;
        else if (key == "Active")
            active = bytes;
        else if (key == "Inactive")
            inactive = bytes;
    }
    if (!total || !free)
        return deviceError(EINVAL, "memory statistics lack MemTotal or MemFree");
    MemoryStatistics stats;
    stats.pageSize = pageSize ? pageSize : 4096;
    const uint64_t totalPages = *total / stats.pageSize;
    // Each count is limited to the pages still unclaimed, so the unsigned subtractions cannot wrap
    // and the four counts add up to the total. With 4096 pages, 1000 free, 2500 active and 900
    // inactive, inactive is cut to 596 and wired becomes 0.
    stats.freePages = std::min(*free / stats.pageSize, totalPages);
    stats.activePages = std::min(active.value_or(0) / stats.pageSize, totalPages - stats.freePages);
    stats.inactivePages
        = std::min(inactive.value_or(0) / stats.pageSize, totalPages - stats.freePages - stats.activePages);
    stats.wiredPages = totalPages - stats.freePages - stats.activePages - stats.inactivePages;
    return stats;
}

Expected<HardwareAddress> parseHardwareAddress(std::string_view text)
{
    HardwareAddress address {};
    const std::string clean = trimmed(text);
    // Six two-digit pairs and five separators make 17 characters; the fixed length keeps the
    // indexing below in bounds.
    if (clean.size() != 17)
        return deviceError(EINVAL, stringWithFormat("not a hardware address: %s", clean));
    for (size_t i = 0; i < address.size(); ++i) {
        const size_t at = i * 3;
        int high = hexDigitValue(clean[at]);
        int low = hexDigitValue(clean[at + 1]);
        // The last pair has no separator after it, so testing for it first avoids reading past the
        // text. Colons and hyphens are both accepted, even mixed.
        bool separatorOk = i == address.size() - 1 || clean[at + 2] == ':' || clean[at + 2] == '-';
        if (high < 0 || low < 0 || !separatorOk)
            return deviceError(EINVAL, stringWithFormat("not a hardware address: %s", clean));
        // "a4" gives 10 * 16 + 4 = 164.
        address[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return address;
}

} // namespace platform
