/*
 * Makes Ed25519 keys, signs and verifies, with keys passed in and out as PEM text. Each call
 * parses its PEM through a memory BIO into an owned key, rejects other key types in ed25519Key(),
 * and then runs one libcrypto operation; no key is kept between calls. Functions that return
 * Expected build their errors from libcrypto's per-thread error queue, while the two that return
 * bool give only the answer.
 */
#include "platform/foundation/crypto/Signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace platform {

namespace {

// The three deleters let unique_ptr release libcrypto objects on every return path.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

Error signatureError(const std::string& what)
{
    std::string reason = what;
    // Takes the oldest queued error, which is usually nearest the cause. The queue can be empty,
    // as when a key parses but has another type; the message is then `what` alone.
    if (unsigned long code = ERR_get_error()) {
        char text[256] = {};
        ERR_error_string_n(code, text, sizeof text);
        reason += ": ";
        reason += text;
    }
    ERR_clear_error();
    return Error(SignatureErrorDomain, 1, Value::dictionary({ { "NSLocalizedDescription", reason } }));
}

// The BIO reads `text` in place without copying it, so the text must outlive the BIO.
Bio readBio(std::string_view text)
{
    return Bio(BIO_new_mem_buf(text.data(), int(text.size())));
}

// The data pointer belongs to the BIO, so the bytes are copied out before the caller frees it.
std::string bioText(BIO* bio)
{
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, size_t(size)) : std::string();
}

// Passes an Ed25519 key through; any other key is freed with the parameter, and the caller gets
// null, just as for PEM that did not parse.
Key ed25519Key(Key key)
{
    return key && EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_ED25519 ? std::move(key) : Key();
}

Key privateKey(std::string_view pem)
{
    Bio bio = readBio(pem);
    return ed25519Key(Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr));
}

Key publicKey(std::string_view pem)
{
    Bio bio = readBio(pem);
    return ed25519Key(Key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr));
}

Expected<std::string> publicPEM(EVP_PKEY* key)
{
    Bio out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_PUBKEY(out.get(), key) != 1)
        return signatureError("the public key cannot be written");
    return bioText(out.get());
}

} // namespace

Expected<Ed25519KeyPair> generateEd25519KeyPair()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        return signatureError("no Ed25519 key could be made");
    Bio out(BIO_new(BIO_s_mem()));
    // No cipher is given, so the private key is written unencrypted.
    if (!out || PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return signatureError("the private key cannot be written");
    Expected<std::string> publicText = publicPEM(key.get());
    if (!publicText)
        return publicText.error();
    return Ed25519KeyPair { bioText(out.get()), std::move(*publicText) };
}

Expected<std::string> ed25519PublicKeyOf(std::string_view privateKeyPEM)
{
    Key key = privateKey(privateKeyPEM);
    if (!key)
        return signatureError("not an Ed25519 private key");
    return publicPEM(key.get());
}

Expected<std::vector<uint8_t>> ed25519Sign(std::string_view privateKeyPEM, std::span<const uint8_t> message)
{
    Key key = privateKey(privateKeyPEM);
    if (!key)
        return signatureError("not an Ed25519 private key");
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    std::vector<uint8_t> signature(64);
    // Goes in as the room available and comes back as the bytes written.
    size_t length = signature.size();
    // Ed25519 hashes the message itself: no digest is named.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()) != 1)
        return signatureError("the message cannot be signed");
    signature.resize(length);
    return signature;
}

bool isEd25519PublicKey(std::string_view publicKeyPEM)
{
    bool valid = bool(publicKey(publicKeyPEM));
    // A failed parse leaves errors queued on this thread, which a later signatureError() would
    // report as its own.
    ERR_clear_error();
    return valid;
}

bool ed25519Verify(std::string_view publicKeyPEM, std::span<const uint8_t> message, std::span<const uint8_t> signature)
{
    Key key = publicKey(publicKeyPEM);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Compared with 1 because libcrypto can also return a negative value for failure, which would
    // count as true.
    bool good = context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
    ERR_clear_error();
    return good;
}

} // namespace platform
