#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"
#include "lib/httpsig/keys.h"
#include "lib/httpsig/message.h"

// HTTP message signatures over RSA keys in the two schemes the fediverse
// sends: the draft-cavage Signature header and RFC 9421. Signing adds the
// headers to the message; verifying is done in two steps, so that the
// caller can fetch the key a parsed signature names.
namespace httpsig {

// --- draft-cavage-http-signatures (Mastodon's) ---

struct CavageSignature {
  std::string key_id;
  std::string algorithm;             // as sent; empty when none was
  std::vector<std::string> headers;  // lowercased; {"date"} when the header named none
  std::string signature;             // the signature's bytes
  std::optional<int64_t> created, expires;
};

// The value of a Signature header, or of an Authorization header after its
// "Signature " scheme; none when it does not parse or lacks keyId or
// signature.
std::optional<CavageSignature> ParseCavage(std::string_view value);

// The string signed for the covered `headers`: "(request-target)",
// "(created)", "(expires)" or header names. Fails when a covered header
// is missing from the message.
errors::Result<std::string> CavageSigningString(const Message& message, const std::vector<std::string>& headers,
                                                std::optional<int64_t> created = std::nullopt,
                                                std::optional<int64_t> expires = std::nullopt);

// Adds a Signature header over `headers` with the algorithm "rsa-sha256"
// or "hs2019" (then with "(created)" when it is covered and `created`
// given).
errors::Result<> SignCavage(Message& message, const PrivateKey& key, std::string_view key_id,
                            const std::vector<std::string>& headers = {"(request-target)", "host", "date", "digest"},
                            std::string_view algorithm = "rsa-sha256", std::optional<int64_t> created = std::nullopt);

// Whether `signature` signs `message` with `key`; the algorithm must be
// absent, "rsa-sha256" or "hs2019" (taken as RSASSA-PKCS1-v1_5 SHA-256, as
// Mastodon signs it with an RSA key).
errors::Result<> VerifyCavage(const Message& message, const CavageSignature& signature, const PublicKey& key);

// --- RFC 9421 HTTP Message Signatures ---

struct Rfc9421Signature {
  std::string label;
  std::vector<std::string> components;  // as listed: "@method", "content-digest"
  bool components_have_parameters = false;
  std::string signature_params;         // the Signature-Input member as written
  std::string key_id;
  std::string alg;  // empty when none was given
  std::optional<int64_t> created, expires;
  std::string signature;  // bytes
};

// The signatures of a request's Signature-Input and Signature fields, paired
// by label, in Signature-Input order; a label without its signature is
// skipped. None when either field does not parse.
std::optional<std::vector<Rfc9421Signature>> ParseRfc9421(std::string_view signature_input,
                                                          std::string_view signature);

// The signature base of `components` over `message`, ending with the
// "@signature-params" line. Supports "@method", "@target-uri",
// "@authority", "@scheme", "@path", "@query", "@request-target" and header
// fields; fails on a missing header or another derived component.
errors::Result<std::string> SignatureBase(const Message& message, const std::vector<std::string>& components,
                                          std::string_view signature_params);

// Adds Signature-Input and Signature under `label`, signed with
// rsa-v1_5-sha256 over `components`, created at `created`.
errors::Result<> SignRfc9421(Message& message, const PrivateKey& key, std::string_view key_id,
                             const std::vector<std::string>& components, int64_t created,
                             std::string_view label = "sig1");

// Whether `signature` signs `message` with `key`: its alg must be absent or
// "rsa-v1_5-sha256", and its components plain (no component parameters).
errors::Result<> VerifyRfc9421(const Message& message, const Rfc9421Signature& signature, const PublicKey& key);

}  // namespace httpsig
