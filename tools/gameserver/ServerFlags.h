#pragma once

// The switches of the running server: maintenance, the oldest client release
// accepted, reply compression, the keep-alive announcement, and the offset of
// the server clock. Set from the command line and, in tests, by test control.
// Read from every connection thread.

#include "platform/foundation/SharedClockFile.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gameserver {

class ServerFlags {
public:
    static constexpr const char* kDefaultKeepAlive = "timeout=15, max=100";

    struct Snapshot {
        bool maintenance = false;
        int64_t minReleaseCode = 0;
        std::string upgradeUrl;
        bool gzipReplies = true;
        // The "Keep-Alive" value announced on every reply; "none" announces
        // nothing, "close" closes the connection after each reply.
        std::string keepAlive = kDefaultKeepAlive;
        int64_t clockOffsetSeconds = 0;
    };

    Snapshot snapshot() const;
    void setMinReleaseCode(int64_t code);

    // Applies the keys present in a test-control dictionary; an error text for
    // a key of the wrong type or an unknown key (nothing is changed then).
    std::string update(const platform::Value& changes);
    void setClockOffset(int64_t seconds);

    // Whole seconds since 1970 on the server's clock, offset included.
    int64_t serverTime() const;
    // From now on the server's clock is the one a game shares (its virtual time), not the system's.
    void useSharedClock(std::unique_ptr<platform::SharedClockFile> clock);

    platform::Value description() const;

    // The identity service's public keys (PEM) a proof of an identity-service login may be
    // signed with: the one given with --identity-key and, through test control, those of
    // further devices (at most kMaxIdentityKeys). Without one, no such login is proven.
    static constexpr size_t kMaxIdentityKeys = 64;
    bool addIdentityKey(std::string publicKeyPEM);
    // The player id `proof` proves for the game at the server's time, or empty.
    std::string provenIdentity(const platform::Value& proof) const;

private:
    std::vector<std::string> m_identityKeys;
    mutable std::mutex m_lock;
    Snapshot m_flags;
    std::unique_ptr<platform::SharedClockFile> m_sharedClock; // set before the server serves
};

} // namespace gameserver
