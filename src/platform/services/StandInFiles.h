#pragma once

// What the service stand-ins keep across launches, as a real device keeps it: JSON files
// under the data root (Library/Device/...), written the safe way (a new file renamed over
// the old one). A damaged file is set aside beside itself ("<name>.damaged-<n>") with a log
// line and the stand-in starts empty: nothing is lost silently and nothing crashes.

#include "platform/foundation/Value.h"

#include <functional>
#include <string>
#include <string_view>

namespace platform::standin {

// <data root>/Library/Device, made on first use.
std::string deviceFolder();
std::string devicePath(std::string_view name);

// The document at `path` when it is JSON of the expected kind (Array or Dictionary); null
// when the file is missing; a damaged one is set aside (unless it lies in the installed
// bundle, which is never changed) and null returned. One that could not be read for want
// of memory is not damaged: it stays, null is returned, and writeKept leaves it alone.
Value readKept(const std::string& path, Value::Type expected, std::string_view service);
// Writes the document; a failure is logged (the stand-in keeps working from memory).
// A file readKept could not read in this run is not written over (false, logged).
bool writeKept(const std::string& path, const Value& document, std::string_view service);

// Runs `block` on the main run loop after `delay` seconds: a stand-in's answers never
// arrive inside the call that asked.
void later(double delay, std::function<void()> block);

} // namespace platform::standin
