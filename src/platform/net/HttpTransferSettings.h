#pragma once

// The transfer settings every HTTP client of the game shares:
//   QUILLVALE_CONNECT_TIMEOUT  seconds to connect (10)
//   QUILLVALE_STALL_TIMEOUT    seconds without a received byte before a transfer fails (30)
//   QUILLVALE_REQUEST_TIMEOUT  seconds a whole transfer may take, however its bytes trickle in (120)
//   QUILLVALE_CA_FILE          extra trusted certificates (PEM), besides the system store
// A value that is not a positive number is ignored (the default is used).
//
// They are read together, from the environment and the settings file, and kept for a
// second: a change in either is seen by the transfers that start a second later at the
// latest, and at once after Settings::environmentChanged() (which the tests' scoped
// environment calls). A transfer so costs no look at the file nor the environment.

#include <memory>
#include <string>

namespace platform {

class HttpTransferSettings {
public:
    static constexpr double kDefaultConnectTimeout = 10;
    static constexpr double kDefaultStallTimeout = 30;
    // A peer that sends a byte now and then never stalls; this ends it all the same. Long
    // enough for the largest resource on a slow mobile link.
    static constexpr double kDefaultRequestTimeout = 120;
    // How long the settings file's values are kept before the file is looked at again.
    static constexpr double kFileRecheckSeconds = 1;

    struct Values {
        double connectTimeout = kDefaultConnectTimeout;
        double stallTimeout = kDefaultStallTimeout;
        double requestTimeout = kDefaultRequestTimeout;
        // Empty when unset.
        std::string caFile;
        // The proxy exclusions: the environment's "no_proxy" plus the loopback names,
        // which are always reached directly; "*" (every host) when the environment
        // names no proxy for http or https.
        std::string noProxy;
    };

    // All of them at once, for a transfer about to start.
    static Values current();
    // The same, shared: the same object for as long as the values stay the same, so that
    // a transfer can tell whether a library handle was set up for them.
    static std::shared_ptr<const Values> shared();

    static double connectTimeout() { return current().connectTimeout; }
    static double stallTimeout() { return current().stallTimeout; }
    static double requestTimeout() { return current().requestTimeout; }
    static std::string caFile() { return current().caFile; }
    static std::string noProxy() { return current().noProxy; }
};

} // namespace platform
