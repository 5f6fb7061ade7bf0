#pragma once

// Facts about the device, from the device profile (platform::DeviceProfile): the
// hardware model and its display name, the graphics-chip family and what it can do,
// memory, and the network hardware address with the device identifier made from it.

#include <cstdint>
#include <optional>
#include <string>

namespace UIDevice {

// The hardware model text ("iPhone3,1", "x86_64"); machine() answers "(unknown)" and
// platform() an empty text when the model is not known.
std::string machine();
std::string platform();
// The model's display name ("iPhone 4 GSM", "Simulator"); an unlisted model gives its text.
std::string machineString();
// The older display-name table; none for a model it does not list.
std::optional<std::string> platformString();

// The older graphics chip: models beginning "iPhone1", "iPod1" or "iPod2".
bool hasMBXGraphics();
bool hasSGXGraphics();
bool preferPVRTextures();
// True on the newer chip; on the older one from system version 4.2.1 on.
bool supportsVertexBuffers();
bool supportsUIKitOpenGLAutoRotation();
// True from system version 5.0 on (and says so once per call in the "Device" log).
bool openGLTextureSubImagesRequiresEvenWidth();

std::string systemVersion();
// -1, 0 or 1 as `a` is below, equal to or above `b`, comparing dotted numbers one by
// one ("4.10" is above "4.9"; missing parts count as 0).
int compareVersions(const std::string& a, const std::string& b);

// Total memory in bytes (free + active + inactive + wired pages); 0 when the figures
// cannot be read (logged).
uint64_t totalRAM();

// The hardware address as "%02X:%02X:%02X:%02X:%02X:%02X", read once and kept; none on
// failure (logged, and tried again on the next call).
std::optional<std::string> MACAddress();
// The MD5 text of the address's bytes. Never empty: a machine without a network
// interface (a container, a network namespace) uses this installation's own identifier
// instead, the MD5 text of a UUID made once and kept in
// <data root>/Library/Device/installation-id (said once in the log); the choice is kept
// for the process.
std::string lorvexUniqueDeviceId();
// The installation's identifier file, made (with a new UUID) when missing or damaged;
// a UUID for this process alone when the file can be neither read nor written (logged).
std::string installationIdentifier();

// Tests: forgets the kept hardware address and device identifier.
void resetCachedValues();

} // namespace UIDevice

// Writes the used ((active + inactive + wired) pages), free and total bytes to each
// destination given. False, with every given destination 0, when the figures cannot be
// read ("Failed to fetch vm statistics" is logged).
bool UIDeviceGetRAMStats(uint64_t* used, uint64_t* free, uint64_t* total);
