#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lib/errors/error.h"

struct evp_pkey_st;

namespace httpsig {

// An RSA private key. Copies share one key; the key itself is never
// changed after it is made.
class PrivateKey {
 public:
  // A fresh key pair of `bits` bits.
  static errors::Result<PrivateKey> Generate(int bits = 2048);
  // From PEM (PKCS#8 or PKCS#1), encrypted or not; an encrypted one needs
  // its passphrase. Only RSA keys are taken.
  static errors::Result<PrivateKey> FromPem(std::string_view pem, std::string_view passphrase = {});

  // PKCS#8 PEM; with a passphrase, encrypted (AES-256-CBC, the key derived
  // from the passphrase with PBKDF2).
  errors::Result<std::string> ToPem(std::string_view passphrase = {}) const;
  // The public half as SubjectPublicKeyInfo PEM ("BEGIN PUBLIC KEY").
  std::string PublicPem() const;
  // RSASSA-PKCS1-v1_5 with SHA-256 over `data`.
  errors::Result<std::string> SignSha256(std::string_view data) const;

 private:
  explicit PrivateKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  std::shared_ptr<evp_pkey_st> key_;
};

// An RSA public key, as a remote account publishes it.
class PublicKey {
 public:
  // From SubjectPublicKeyInfo PEM ("BEGIN PUBLIC KEY"), as accounts publish it.
  static errors::Result<PublicKey> FromPem(std::string_view pem);
  // Whether `signature` is an RSASSA-PKCS1-v1_5 SHA-256 signature of `data`.
  bool VerifySha256(std::string_view data, std::string_view signature) const;

 private:
  explicit PublicKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  std::shared_ptr<evp_pkey_st> key_;
};

}  // namespace httpsig
