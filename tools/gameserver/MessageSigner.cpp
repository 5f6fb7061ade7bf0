/*
 * Computes and checks message signatures with one 20-byte key. signature() and verify() share the
 * same path through mac() and signatureText(), so what is sent and what is accepted are built
 * alike. mac() stands apart so that a caller can alter the raw digest before it becomes text.
 */
#include "gameserver/MessageSigner.h"

#include "base/core/Base64.h"
#include "platform/foundation/Hex.h"

#include <cctype>
#include <cstring>

namespace gameserver {

platform::SHA1Digest MessageSigner::mac(
    std::string_view sessionKey, std::string_view messageId, std::string_view body) const
{
    std::string message;
    message.reserve(sessionKey.size() + messageId.size() + body.size());
    // The order is part of the signature: both sides must join the three parts the same way, or
    // the digests differ.
    message.append(sessionKey).append(messageId).append(body);
    return platform::hmacSHA1Digest(m_key, platform::bytesOf(message));
}

std::string MessageSigner::signatureText(const platform::SHA1Digest& mac)
{
    return std::string(kSignaturePrefix) + NSData::encodeBase64(mac);
}

std::string MessageSigner::signature(
    std::string_view sessionKey, std::string_view messageId, std::string_view body) const
{
    return signatureText(mac(sessionKey, messageId, body));
}

bool MessageSigner::verify(
    std::string_view sessionKey, std::string_view messageId, std::string_view body, std::string_view presented) const
{
    return constantTimeEquals(signature(sessionKey, messageId, body), presented);
}

SigningKey MessageSigner::developmentKey()
{
    static constexpr char kText[] = "quillvale-dev-key-01";
    // sizeof also counts the closing null character; the 20 characters before it fill the key
    // exactly.
    static_assert(sizeof kText - 1 == 20);
    SigningKey key {};
    std::memcpy(key.data(), kText, key.size());
    return key;
}

std::optional<SigningKey> MessageSigner::parseKey(std::string_view hexText)
{
    // Trimming accepts a key text that ends with a line break. The cast is needed because
    // isspace() is undefined for negative values.
    while (!hexText.empty() && std::isspace(static_cast<unsigned char>(hexText.front())))
        hexText.remove_prefix(1);
    while (!hexText.empty() && std::isspace(static_cast<unsigned char>(hexText.back())))
        hexText.remove_suffix(1);
    SigningKey key {};
    if (!platform::hexDecodeInto(hexText, key))
        return std::nullopt;
    return key;
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // The length of a signature is public (always 33 characters); only the
    // contents are compared without an early exit.
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all positions: 'a' (0x61) against 'c' (0x63) leaves 0x02 set
    // whatever follows. volatile keeps the compiler from shortening the loop.
    volatile unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace gameserver
