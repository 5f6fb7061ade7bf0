#pragma once

// The device the game believes it runs on. The screen is a profile: by default a
// landscape phone of 480 x 320 points at scale 2 (960 x 640 pixels); the tablet
// profile (1024 x 768 points at scale 1, the "-ipad" and "~iPad" variants) is chosen
// with QUILLVALE_DEVICE=tablet. The rest comes from this machine: the hardware model,
// the device name, the system name and version from uname(2), memory from
// /proc/meminfo (sysinfo(2) when that cannot be read), and the network hardware
// address from the first real interface under /sys/class/net (QUILLVALE_HW_ADDRESS
// pins it). The graphics-chip family follows from the model text, as on the device.
//
// Screen bounds are reported the way the phone's system reports them: portrait, width
// smaller than height, whatever the orientation the game is held in.
//
// Tests pin a profile (pin()) and may point systemRoot at a fake tree holding
// proc/meminfo and sys/class/net. Safe from any thread.

#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* DeviceErrorDomain = "DeviceErrorDomain";

enum class UserInterfaceIdiom { Phone, Pad };

// Virtual-memory figures in pages. "Wired" is the memory the kernel keeps for itself
// (everything not free, active or inactive), so the four add up to the total.
struct MemoryStatistics {
    uint64_t pageSize = 0;
    uint64_t freePages = 0;
    uint64_t activePages = 0;
    uint64_t inactivePages = 0;
    uint64_t wiredPages = 0;
};

using HardwareAddress = std::array<uint8_t, 6>;

struct DeviceProfile {
    struct Screen {
        Rect bounds; // portrait, in points
        Rect applicationFrame; // the bounds less the status bar (hidden in the game)
        float scale = 1; // pixels per point
    };

    std::string profileName; // "phone" or "tablet"
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    std::string model; // hardware model text ("x86_64", "iPhone3,1")
    std::string name; // the device's own name (the host name)
    std::string systemName; // "Linux"
    std::string systemVersion; // dotted numbers only ("6.1.0")
    Screen screen;
    std::string systemRoot = "/"; // where proc/ and sys/ are read

    // Profiles with this machine's model, name and system.
    static DeviceProfile phone();
    static DeviceProfile tablet();

    // The profile in force: the pinned one, else the one QUILLVALE_DEVICE names
    // ("phone" when unset or unknown), made on first use.
    static DeviceProfile current();
    static void pin(DeviceProfile profile);
    // Forgets the pinned or made profile; the next current() reads the environment again.
    static void reset();

    // Memory from <systemRoot>/proc/meminfo; on the real root, sysinfo(2) when the file
    // cannot be read. An error when neither gives figures.
    Expected<MemoryStatistics> memoryStatistics() const;
    // The hardware address: QUILLVALE_HW_ADDRESS when it holds six hexadecimal pairs,
    // else the interface of lowest index under <systemRoot>/sys/class/net that is not
    // loopback and has a non-zero six-byte address.
    Expected<HardwareAddress> hardwareAddress() const;
};

// The figures of a /proc/meminfo text; an error when MemTotal or MemFree is missing.
Expected<MemoryStatistics> parseMemoryInfo(std::string_view text, uint64_t pageSize);
// "aa:bb:cc:dd:ee:ff" (either case, ':' or '-' between pairs); an error otherwise.
Expected<HardwareAddress> parseHardwareAddress(std::string_view text);

} // namespace platform
