/*
 * Wraps OpenSSL's RSA keys so that callers deal only in PEM text, raw signature bytes and
 * errors::Result. Keys are made or read by the static functions, which hand the raw pointer to Own
 * at once, so copies of a key object share one reference-counted OpenSSL key. PEM text passes
 * through memory BIOs, and the passphrase reaches OpenSSL through a callback. Failures are read
 * from OpenSSL's error queue, which is emptied afterwards so that an old error is not blamed on a
 * later call.
 */
#include "lib/httpsig/keys.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <vector>

namespace httpsig {
namespace {

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The deleter is bound here, where OpenSSL's headers are included; keys.h can then leave
// evp_pkey_st an incomplete type.
std::shared_ptr<evp_pkey_st> Own(EVP_PKEY* key) { return std::shared_ptr<evp_pkey_st>(key, EVP_PKEY_free); }

// OpenSSL's last error, cleared, after what was being done.
errors::Error OpenSslError(std::string what) {
  // Takes the oldest queued error, usually the closest to the cause, and drops the rest.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return errors::New(what);
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return errors::New(what + ": " + text);
}

// The BIO reads the caller's memory without copying it, so `text` must outlive the BIO.
Bio ReadingBio(std::string_view text) {
  return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
}

std::string Drain(BIO* bio) {
  char* data = nullptr;
  // `data` points into the BIO's own buffer, so the bytes are copied out before the BIO is freed.
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(size));
}

struct Passphrase {
  std::string_view text;
};

// Hands OpenSSL the passphrase; none makes an encrypted key unreadable.
int GivePassphrase(char* buffer, int size, int, void* user) {
  const auto* given = static_cast<const Passphrase*>(user);
  // A passphrase longer than OpenSSL's buffer is refused instead of cut short, because a shortened
  // one would be a different passphrase.
  if (given == nullptr || given->text.empty() || given->text.size() > static_cast<size_t>(size)) return -1;
  std::memcpy(buffer, given->text.data(), given->text.size());
  return static_cast<int>(given->text.size());
}

// Keys restricted to RSA-PSS have another id and are refused too, as the padding used here is
// PKCS#1 v1.5.
bool IsRsa(EVP_PKEY* key) { return EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA; }

}  // namespace

errors::Result<PrivateKey> PrivateKey::Generate(int bits) {
  EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
  if (key == nullptr) return errors::Fail(OpenSslError("making an RSA key"));
  return PrivateKey(Own(key));
}

errors::Result<PrivateKey> PrivateKey::FromPem(std::string_view pem, std::string_view passphrase) {
  Bio bio = ReadingBio(pem);
  Passphrase given{passphrase};
  // Passing a callback even without a passphrase keeps OpenSSL from falling back to its own prompt
  // on the terminal.
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, GivePassphrase, &given);
  if (key == nullptr) return errors::Fail(OpenSslError("reading the private key"));
  // Owned before the type check, so that a key of another type is freed on the early return.
  std::shared_ptr<evp_pkey_st> owned = Own(key);
  if (!IsRsa(key)) return errors::Fail(errors::New("reading the private key: not an RSA key"));
  return PrivateKey(std::move(owned));
}

errors::Result<std::string> PrivateKey::ToPem(std::string_view passphrase) const {
  Bio bio(BIO_new(BIO_s_mem()), BIO_free);
  const EVP_CIPHER* cipher = passphrase.empty() ? nullptr : EVP_aes_256_cbc();
  Passphrase given{passphrase};
  // With a cipher but no passphrase given directly (the null and 0), OpenSSL asks the callback; a
  // null cipher writes the key unencrypted.
  if (PEM_write_bio_PKCS8PrivateKey(bio.get(), key_.get(), cipher, nullptr, 0, GivePassphrase, &given) != 1) {
    return errors::Fail(OpenSslError("writing the private key"));
  }
  return Drain(bio.get());
}

std::string PrivateKey::PublicPem() const {
  Bio bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PUBKEY(bio.get(), key_.get());
  return Drain(bio.get());
}

errors::Result<std::string> PrivateKey::SignSha256(std::string_view data) const {
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_PKEY_CTX* settings = nullptr;
  size_t size = 0;
  // The first EVP_DigestSign has no output buffer and only reports the room needed, 256 bytes for
  // a 2048-bit key. `settings` belongs to `context` and is not freed separately.
  if (EVP_DigestSignInit(context.get(), &settings, EVP_sha256(), nullptr, key_.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(settings, RSA_PKCS1_PADDING) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(data.data()),
                     data.size()) != 1) {
    return errors::Fail(OpenSslError("signing"));
  }
  std::string signature(size, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    return errors::Fail(OpenSslError("signing"));
  }
  // The second call sets `size` to the bytes really written, which may be fewer than the room
  // asked for.
  signature.resize(size);
  return signature;
}

errors::Result<PublicKey> PublicKey::FromPem(std::string_view pem) {
  Bio bio = ReadingBio(pem);
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
  if (key == nullptr) return errors::Fail(OpenSslError("reading the public key"));
  std::shared_ptr<evp_pkey_st> owned = Own(key);
  if (!IsRsa(key)) return errors::Fail(errors::New("reading the public key: not an RSA key"));
  return PublicKey(std::move(owned));
}

bool PublicKey::VerifySha256(std::string_view data, std::string_view signature) const {
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_PKEY_CTX* settings = nullptr;
  // Only 1 means a match, since OpenSSL may also return negative values for errors. The order
  // matters: `settings` is filled in by the first call.
  const bool valid =
      EVP_DigestVerifyInit(context.get(), &settings, EVP_sha256(), nullptr, key_.get()) == 1 &&
      EVP_PKEY_CTX_set_rsa_padding(settings, RSA_PKCS1_PADDING) == 1 &&
      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
  // A failed check can leave errors queued, which a later OpenSslError would otherwise report as
  // its own.
  ERR_clear_error();
  return valid;
}

}  // namespace httpsig
