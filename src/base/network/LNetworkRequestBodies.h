#pragma once

// Pieces of request bodies that several request families share (the LNetworkRequests*
// files only).

#include "platform/foundation/Value.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace LNetworkRequestBodies {

platform::Value deviceBody(std::initializer_list<std::pair<std::string_view, platform::Value>> entries);
// "DEV", "CGU", ...; empty for a type without a name.
std::string loginTypeText(int32_t type);
// The name the server's messages know the game by (the request API's own).
platform::Value appName();
// Whether the location comes from the device rather than being set by hand.
bool sensorValue();

} // namespace LNetworkRequestBodies
