/*
 * Computes MD5, SHA-1 and HMAC-SHA1 through libcrypto, either in one call over bytes in memory or
 * piece by piece with a Digest. A Digest owns one libcrypto context: update() feeds it, and
 * finish() takes the result and restarts it for the next message. A move hands the context over
 * and leaves null behind, which update() and finish() assert against. Failures inside libcrypto
 * are assertions, not returned errors.
 */
#include "platform/crypto/Digest.h"

#include "platform/foundation/Assert.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <utility>

namespace platform {

namespace {

const EVP_MD* messageDigest(Digest::Algorithm algorithm)
{
    return algorithm == Digest::Algorithm::MD5 ? EVP_md5() : EVP_sha1();
}

// N must be the digest size of md, 16 for MD5 and 20 for SHA-1, because libcrypto writes that many
// bytes without being told how large out is.
template <size_t N> std::array<uint8_t, N> oneShot(const EVP_MD* md, std::span<const uint8_t> bytes)
{
    std::array<uint8_t, N> out {};
    unsigned length = 0;
    // Fails only when libcrypto itself is broken (no memory, no provider).
    int ok = EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr);
    QV_ASSERT(ok == 1 && length == N, "libcrypto digest failed");
    return out;
}

} // namespace

MD5Digest md5Digest(std::span<const uint8_t> bytes)
{
    return oneShot<16>(EVP_md5(), bytes);
}

SHA1Digest sha1Digest(std::span<const uint8_t> bytes)
{
    return oneShot<20>(EVP_sha1(), bytes);
}

SHA1Digest hmacSHA1Digest(std::span<const uint8_t> key, std::span<const uint8_t> message)
{
    SHA1Digest out {};
    unsigned length = 0;
    // HMAC() wants a non-null key pointer even for an empty key.
    static const uint8_t empty = 0;
    const uint8_t* keyBytes = key.empty() ? &empty : key.data();
    // HMAC() takes the key length as an int, so the range is checked before the cast below.
    QV_ASSERT(key.size() <= static_cast<size_t>(INT32_MAX), "HMAC key too long");
    const uint8_t* result
        = HMAC(EVP_sha1(), keyBytes, static_cast<int>(key.size()), message.data(), message.size(), out.data(), &length);
    QV_ASSERT(result && length == out.size(), "libcrypto HMAC failed");
    return out;
}

// The high four bits come first, so the byte 0xAF becomes "af" and 0x05 keeps its leading zero.
std::string hexString(std::span<const uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

Digest::Digest(Algorithm algorithm)
    : m_algorithm(algorithm)
    , m_context(EVP_MD_CTX_new())
{
    QV_ASSERT(m_context, "libcrypto could not create a digest context");
    int ok = EVP_DigestInit_ex(m_context, messageDigest(m_algorithm), nullptr);
    QV_ASSERT(ok == 1, "libcrypto digest init failed");
}

Digest::Digest(Digest&& other) noexcept
    : m_algorithm(other.m_algorithm)
    , m_context(std::exchange(other.m_context, nullptr))
{
}

Digest& Digest::operator=(Digest&& other) noexcept
{
    if (this != &other) {
        // Freeing null does nothing, so a moved-from Digest can be assigned to again. The self
        // check above keeps an object from freeing the context it is about to keep.
        EVP_MD_CTX_free(m_context);
        m_algorithm = other.m_algorithm;
        m_context = std::exchange(other.m_context, nullptr);
    }
    return *this;
}

Digest::~Digest()
{
    EVP_MD_CTX_free(m_context);
}

void Digest::update(std::span<const uint8_t> bytes)
{
    QV_ASSERT(m_context, "digest used after being moved from");
    if (bytes.empty())
        return;
    int ok = EVP_DigestUpdate(m_context, bytes.data(), bytes.size());
    QV_ASSERT(ok == 1, "libcrypto digest update failed");
}

std::vector<uint8_t> Digest::finish()
{
    QV_ASSERT(m_context, "digest used after being moved from");
    // Sized for the largest digest libcrypto has, then cut to the length it reports.
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    int ok = EVP_DigestFinal_ex(m_context, out.data(), &length);
    QV_ASSERT(ok == 1, "libcrypto digest final failed");
    out.resize(length);
    // A finalised context takes no more data until it is initialised again; m_algorithm is kept
    // for this.
    ok = EVP_DigestInit_ex(m_context, messageDigest(m_algorithm), nullptr);
    QV_ASSERT(ok == 1, "libcrypto digest init failed");
    return out;
}

} // namespace platform
