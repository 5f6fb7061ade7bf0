#pragma once

// The transfer settings every HTTP client of the game shares, read from the
// environment at each call (so a test can change them between transfers):
//   QUILLVALE_CONNECT_TIMEOUT  seconds to connect (10)
//   QUILLVALE_STALL_TIMEOUT    seconds without a received byte before a transfer fails (30)
//   QUILLVALE_CA_FILE          extra trusted certificates (PEM), besides the system store
// A value that is not a positive number is ignored (the default is used).

#include <string>

namespace platform {

class HttpTransferSettings {
public:
    static constexpr double kDefaultConnectTimeout = 10;
    static constexpr double kDefaultStallTimeout = 30;

    static double connectTimeout();
    static double stallTimeout();
    // Empty when unset.
    static std::string caFile();
    // The proxy exclusions: the environment's "no_proxy" plus the loopback names,
    // which are always reached directly.
    static std::string noProxy();
};

} // namespace platform
