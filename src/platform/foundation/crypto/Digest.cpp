#include "platform/foundation/crypto/Digest.h"

#include "platform/foundation/Assert.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

const EVP_MD* messageDigest(Digest::Algorithm algorithm)
{
    return algorithm == Digest::Algorithm::MD5 ? EVP_md5() : EVP_sha1();
}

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

namespace {

// HMAC() looks the algorithm up by name on every call, which costs as much as hashing
// a short message several times over: the algorithm is fetched once for the process and
// each thread keeps a context of its own. A context keeps the last key's prepared state,
// so the same key again (a game signs every request with one key) only starts over.
EVP_MAC* hmacAlgorithm()
{
    static EVP_MAC* const algorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return algorithm;
}

class ThreadHMACSHA1 {
public:
    ~ThreadHMACSHA1()
    {
        EVP_MAC_CTX_free(m_context);
        if (!m_key.empty())
            OPENSSL_cleanse(m_key.data(), m_key.size());
    }

    // The context, given `key`; null when libcrypto cannot make one.
    EVP_MAC_CTX* keyed(std::span<const uint8_t> key)
    {
        if (!m_context && !make())
            return nullptr;
        if (m_keyed && key.size() == m_key.size() && std::equal(key.begin(), key.end(), m_key.begin()))
            return EVP_MAC_init(m_context, nullptr, 0, nullptr) == 1 ? m_context : nullptr;
        m_keyed = false;
        if (!m_key.empty())
            OPENSSL_cleanse(m_key.data(), m_key.size());
        // A null key would keep the previous one: an empty key is given as a pointer.
        static const uint8_t empty = 0;
        if (EVP_MAC_init(m_context, key.empty() ? &empty : key.data(), key.size(), nullptr) != 1)
            return nullptr;
        m_key.assign(key.begin(), key.end());
        m_keyed = true;
        return m_context;
    }

private:
    bool make()
    {
        if (!hmacAlgorithm())
            return false;
        EVP_MAC_CTX* context = EVP_MAC_CTX_new(hmacAlgorithm());
        char digestName[] = "SHA1";
        const OSSL_PARAM parameters[]
            = { OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0), OSSL_PARAM_construct_end() };
        if (!context || EVP_MAC_CTX_set_params(context, parameters) != 1) {
            EVP_MAC_CTX_free(context);
            return false;
        }
        m_context = context;
        return true;
    }

    EVP_MAC_CTX* m_context = nullptr;
    std::vector<uint8_t> m_key; // the key the context holds, while m_keyed
    bool m_keyed = false;
};

} // namespace

SHA1Digest hmacSHA1Digest(std::span<const uint8_t> key, std::span<const uint8_t> message)
{
    thread_local ThreadHMACSHA1 hmac;
    SHA1Digest out {};
    EVP_MAC_CTX* context = hmac.keyed(key);
    size_t length = 0;
    // Fails only when libcrypto itself is broken (no memory, no provider).
    bool ok = context && EVP_MAC_update(context, message.data(), message.size()) == 1
        && EVP_MAC_final(context, out.data(), &length, out.size()) == 1;
    QV_ASSERT(ok && length == out.size(), "libcrypto HMAC failed");
    return out;
}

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
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    int ok = EVP_DigestFinal_ex(m_context, out.data(), &length);
    QV_ASSERT(ok == 1, "libcrypto digest final failed");
    out.resize(length);
    ok = EVP_DigestInit_ex(m_context, messageDigest(m_algorithm), nullptr);
    QV_ASSERT(ok == 1, "libcrypto digest init failed");
    return out;
}

} // namespace platform
