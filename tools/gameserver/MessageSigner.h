#pragma once

// The game's message signature: "qvl1&" + Base64(HMAC-SHA1(key, session key,
// message id and body, concatenated)). Signs replies and checks requests.

#include "platform/foundation/crypto/Digest.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

using SigningKey = std::array<uint8_t, 20>;

class MessageSigner {
public:
    static constexpr std::string_view kSignaturePrefix = "qvl1&";

    explicit MessageSigner(const SigningKey& key)
        : m_key(key)
    {
    }

    platform::SHA1Digest mac(std::string_view sessionKey, std::string_view messageId, std::string_view body) const;
    std::string signature(std::string_view sessionKey, std::string_view messageId, std::string_view body) const;
    static std::string signatureText(const platform::SHA1Digest& mac);

    // Compares in constant time, so that timing never tells how much of a forged
    // signature was right.
    bool verify(std::string_view sessionKey, std::string_view messageId, std::string_view body,
        std::string_view presented) const;

    // The development key, and the parsing of the 40-hexadecimal-digit setting form.
    static SigningKey developmentKey();
    static std::optional<SigningKey> parseKey(std::string_view hexText);

private:
    SigningKey m_key;
};

bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace gameserver
