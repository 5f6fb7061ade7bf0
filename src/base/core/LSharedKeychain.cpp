/*
 * Hands out one device identifier, kept in a shared keychain item with a second copy in the user
 * defaults. lorvexUUID() opens the item once, then on each call checks both copies and repairs or
 * creates the identifier before returning it. The mutex covers only making and dropping the shared
 * object; m_item has no lock of its own, hence the main-thread assertion.
 */
#include "base/core/LSharedKeychain.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/SharedSlot.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <sys/random.h>

using platform::Value;

namespace {

struct KeychainState {
    std::mutex mutex;
    Ref<LSharedKeychain> instance;
};

KeychainState& keychainState()
{
    static platform::SharedSlot<KeychainState> state;
    return state.value();
}

// The identifier is a login credential, so it comes from the kernel's generator.
std::array<uint8_t, 16> randomBytes()
{
    std::array<uint8_t, 16> bytes {};
    size_t filled = 0;
    // getrandom() may deliver fewer bytes than asked, so the loop continues behind those already
    // filled; an interrupted call is simply repeated.
    while (filled < bytes.size()) {
        ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            // Refills all 16 bytes, including any already read. The break is needed because
            // `filled` does not advance here.
            std::random_device device; // no getrandom (very old kernels): the library's source
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(device());
            break;
        }
    }
    return bytes;
}

} // namespace

// Callers share ownership through the Ref, so an object they hold survives a reset.
Ref<LSharedKeychain> LSharedKeychain::sharedKeychain()
{
    std::lock_guard lock(keychainState().mutex);
    if (!keychainState().instance)
        keychainState().instance = makeRef<LSharedKeychain>(Passkey());
    return keychainState().instance;
}

void LSharedKeychain::resetSharedKeychain()
{
    // Declared before the lock so that it is destroyed after the unlock; in the other order the
    // keychain object could be destroyed while the mutex is held.
    Ref<LSharedKeychain> dropped;
    std::lock_guard lock(keychainState().mutex);
    dropped = std::move(keychainState().instance);
}

std::string LSharedKeychain::accessGroup() const
{
    // A team identifier "TEAM" would give "TEAM.org.example.SharedKeychain".
    std::string group = std::string(platform::Keychain::kTeamIdentifier) + "." + std::string(kSharedGroupName);
    LLOG_DEBUG(LogGroup::Keychain, "[LSharedKeychain] Using access group: %@", group);
    return group;
}

std::string LSharedKeychain::lorvexUUID()
{
    QV_ASSERT_MAIN_THREAD();
    bool firstCall = !m_item;
    if (firstCall)
        m_item = LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
            kItemIdentifier, accessGroup(), std::string(kSharedGroupName));
    // A reference, not a copy: set() below changes the item's own value, which the write calls
    // then store.
    Value& value = m_item->getValue();
    // The identifier is a login credential: only a well-formed UUID is one. A damaged
    // keychain copy is replaced by the user-defaults copy when that one is sound, and
    // by a new identifier when neither is; a damaged user-defaults copy is repaired.
    const Value mirror = m_item->readFromUserDefaults();
    const Value& mirrored = mirror.get(kUUIDKey);
    if (!isWellFormedUUID(value.get(kUUIDKey))) {
        value.set(kUUIDKey, isWellFormedUUID(mirrored) ? mirrored : Value(makeUUIDString()));
        m_item->writeToKeychain();
    } else if (mirror.isDictionary() && mirrored != value.get(kUUIDKey) && !isWellFormedUUID(mirrored)) {
        m_item->writeToUserDefaults();
    }
    std::string uuid = value.get(kUUIDKey).stringValue();
    if (firstCall)
        LLOG_DEBUG(LogGroup::Keychain, "Lorvex UUID: %@", redactedUUID(uuid));
    return uuid;
}

bool LSharedKeychain::isWellFormedUUID(const Value& candidate)
{
    if (!candidate.isString())
        return false;
    const std::string& text = candidate.stringValue();
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Groups of 8, 4, 4 and 4 digits put the dashes at 8, 13, 18 and 23, leaving 12 digits at
        // 24 to 35. Letter case and version digit are not checked.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

std::string LSharedKeychain::redactedUUID(std::string_view uuid)
{
    // substr() clamps the length, so text shorter than four characters, even empty, is fine.
    return std::string(uuid.substr(0, 4)) + "\u2026";
}

std::string LSharedKeychain::makeUUIDString()
{
    std::array<uint8_t, 16> bytes = randomBytes();
    // Keeps the low four bits and sets the high ones: 0xA7 becomes 0x47, so the third group starts
    // with 4.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    // Keeps six random bits: 0xFF becomes 0xBF, and the fourth group starts with 8, 9, A or B.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    // 32 digits, 4 dashes and the closing null; a smaller buffer would cut the text and
    // isWellFormedUUID() would reject it.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
        bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11],
        bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}
