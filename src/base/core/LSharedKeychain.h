#pragma once

// The keychain item the maker's games share through a common access group. It
// holds one device identifier ("uuid"), created by whichever of those games runs
// first and then read by all of them; the game logs in with it, so it is a
// credential: it never appears in full in a log line. Main thread only.

#include "base/core/LKeychainItemWrapper.h"
#include "platform/foundation/Object.h"

#include <string>
#include <string_view>

class LSharedKeychain : public platform::Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // The maker's shared group; with the signing team in front it is the access group.
    static constexpr std::string_view kSharedGroupName = "org.example.SharedKeychain";
    static constexpr std::string_view kItemIdentifier = "lorvex_uuid";
    static constexpr std::string_view kUUIDKey = "uuid";

    // The one per process, made on first use (from any thread).
    static Ref<LSharedKeychain> sharedKeychain();
    // Forgets it, so the next use opens the item again as a new run would.
    static void resetSharedKeychain();

    std::string accessGroup() const;
    // The shared device identifier, made and stored on first use on this device.
    std::string lorvexUUID();
    // The shared item, once the identifier was first asked for (none before).
    Ref<LKeychainItemWrapper> item() const { return m_item; }

    // The identifier as log lines show it: its first four characters.
    static std::string redactedUUID(std::string_view uuid);
    // Whether the value is a UUID text: 8-4-4-4-12 hexadecimal digits, nothing more.
    static bool isWellFormedUUID(const platform::Value& candidate);
    // A new random (version 4) UUID in its upper-case 8-4-4-4-12 form.
    static std::string makeUUIDString();

    explicit LSharedKeychain(Passkey) { }

private:
    Ref<LKeychainItemWrapper> m_item; // opened on the first request
};
