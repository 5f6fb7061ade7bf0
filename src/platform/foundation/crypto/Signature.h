#pragma once

// Ed25519 signatures over OpenSSL's libcrypto, for a signer that holds a private key
// and verifiers that hold only its public key. Keys travel as PEM text (PKCS #8 for the
// private key, SubjectPublicKeyInfo for the public one); signatures are 64 bytes. The
// OpenSSL headers stay inside Signature.cpp.

#include "platform/foundation/Error.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* SignatureErrorDomain = "SignatureErrorDomain";

struct Ed25519KeyPair {
    std::string privateKeyPEM;
    std::string publicKeyPEM;
};

// A new key pair from the system's random source.
Expected<Ed25519KeyPair> generateEd25519KeyPair();
// The public key of a private key, as PEM.
Expected<std::string> ed25519PublicKeyOf(std::string_view privateKeyPEM);
Expected<std::vector<uint8_t>> ed25519Sign(std::string_view privateKeyPEM, std::span<const uint8_t> message);
bool isEd25519PublicKey(std::string_view publicKeyPEM);
// False for a wrong signature, and for a key that is not an Ed25519 public key.
bool ed25519Verify(std::string_view publicKeyPEM, std::span<const uint8_t> message, std::span<const uint8_t> signature);

} // namespace platform
