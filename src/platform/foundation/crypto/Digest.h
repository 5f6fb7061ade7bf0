#pragma once

// Message digests over OpenSSL's libcrypto: MD5 and SHA-1 (one-shot or fed in
// pieces) and HMAC-SHA1. The OpenSSL headers stay inside Digest.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;

namespace platform {

using MD5Digest = std::array<uint8_t, 16>;
using SHA1Digest = std::array<uint8_t, 20>;

MD5Digest md5Digest(std::span<const uint8_t> bytes);
SHA1Digest sha1Digest(std::span<const uint8_t> bytes);
SHA1Digest hmacSHA1Digest(std::span<const uint8_t> key, std::span<const uint8_t> message);

// Lower-case hexadecimal, two digits per byte in order.
std::string hexString(std::span<const uint8_t> bytes);

inline std::span<const uint8_t> bytesOf(std::string_view text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

// A digest fed in pieces, for files read in chunks.
class Digest {
public:
    enum class Algorithm { MD5, SHA1 };

    explicit Digest(Algorithm algorithm);
    Digest(Digest&& other) noexcept;
    Digest& operator=(Digest&& other) noexcept;
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    ~Digest();

    void update(std::span<const uint8_t> bytes);
    // The digest of everything fed so far (16 bytes for MD5, 20 for SHA-1);
    // the object then starts over, empty.
    std::vector<uint8_t> finish();
    std::string finishHex() { return hexString(finish()); }

private:
    Algorithm m_algorithm;
    evp_md_ctx_st* m_context = nullptr;
};

} // namespace platform
