#pragma once

#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

// Secrets cut from every line the server connection logs or posts: the session keys
// it held and the device identity it logs in with.
namespace LNetworkRedaction {
void addSecret(std::string_view secret);
// The text with every known secret replaced by "<redacted>".
std::string redact(std::string text);
// A login answer as it may be shown: "session" replaced by "<redacted>".
platform::Value redactedLoginAnswer(const platform::Value& answer);
// Forgets every secret (tests).
void reset();
} // namespace LNetworkRedaction
