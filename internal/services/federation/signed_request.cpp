/*
 * Decides whether a request to the inbox was really signed by the account it claims, and gives
 * that account's key. CheckSignedRequest picks the scheme, and CheckRfc9421 or CheckCavage makes
 * sure the signature covers enough of the request. MessageOf then gathers the headers,
 * CheckDigestAndTime ties the signature to the body and the present time, and Verified looks up
 * the key and checks the signature. The lookup comes last because it may need a fetch, which a
 * request already refused should not cause.
 */
#include "internal/services/federation/signed_request.h"

#include <algorithm>
#include <vector>

#include "lib/httpsig/date_window.h"
#include "lib/httpsig/digest.h"
#include "lib/httpsig/signatures.h"

namespace federation {
namespace {

// Every refusal here is this same 401, so the answer does not tell which check failed.
errors::Error Unauthorized() { return errors::StatusError(401, "Unauthorized"); }

bool Covers(const std::vector<std::string>& covered, std::string_view name) {
  return std::find(covered.begin(), covered.end(), name) != covered.end();
}

// The message with the headers the signature covers (and the digests).
httpsig::Message MessageOf(const InboxRequest& request, const std::vector<std::string>& covered) {
  httpsig::Message message{.method = std::string(request.method), .scheme = std::string(request.scheme),
                           .authority = std::string(request.header("Host")), .target = std::string(request.target),
                           .headers = {}};
  std::vector<std::string> names = covered;
  // These four are added even when not covered, because the later checks read them. Covered
  // {"host", "date"} gives host, date, host, date, digest, content-digest, and the repeats are
  // skipped below.
  names.insert(names.end(), {"host", "date", "digest", "content-digest"});
  for (const std::string& name : names) {
    // Names such as @method or (request-target) are parts of the request, not headers, and come
    // from the message's other fields.
    if (name.starts_with("@") || name.starts_with("(")) continue;
    bool present = false;
    for (const auto& header : message.headers) present = present || header.first == name;
    const std::string_view value = request.header(name);
    if (!present && !value.empty()) message.headers.emplace_back(name, std::string(value));
  }
  return message;
}

// The checks both schemes share: the body's digest and the request's time.
errors::Result<> CheckDigestAndTime(const httpsig::Message& message, std::string_view body, bool digest_covered,
                                    bool content_digest_covered, std::optional<int64_t> created, bool date_covered,
                                    std::time_t now) {
  if (!body.empty()) {
    // A digest counts only when the signature covers it; otherwise whoever changed the body could
    // change the digest as well. One matching digest of either kind is enough, and an empty body
    // needs none.
    const bool digest = digest_covered && httpsig::DigestMatches(message.Header("digest"), body);
    const bool content = content_digest_covered && httpsig::ContentDigestMatches(message.Header("content-digest"), body);
    if (!digest && !content) return errors::Fail(Unauthorized());
  }
  if (created) {
    if (!httpsig::CheckMoment(static_cast<std::time_t>(*created), now)) return errors::Fail(Unauthorized());
  } else if (!date_covered || !httpsig::CheckDate(message.Header("date"), now)) {
    return errors::Fail(Unauthorized());
  }
  // Needed for requests with a signed creation time, which skip the check above: if they also sign
  // a date, it must be current too. A fresh `created` does not make up for an old date.
  if (date_covered && !httpsig::CheckDate(message.Header("date"), now)) return errors::Fail(Unauthorized());
  return {};
}

// Tries the key as `lookup` gives it first, then once more with `fresh` set, so a changed key
// costs one extra lookup and a bad signature no more than two. If the first lookup finds no key,
// there is no second try. `verify` holds what differs between the schemes.
template <class Verify>
errors::Result<RemoteKey> Verified(const std::string& key_id, const KeyLookup& lookup, Verify verify) {
  if (key_id.empty()) return errors::Fail(Unauthorized());
  auto key = lookup(key_id, false);
  if (!key) return errors::Fail(Unauthorized());
  if (verify(key->key)) return std::move(*key);
  // The account may have a new key since it was kept.
  key = lookup(key_id, true);
  if (!key || !verify(key->key)) return errors::Fail(Unauthorized());
  return std::move(*key);
}

errors::Result<RemoteKey> CheckRfc9421(const InboxRequest& request, std::time_t now, const KeyLookup& lookup) {
  auto parsed = httpsig::ParseRfc9421(request.header("Signature-Input"), request.header("Signature"));
  if (!parsed || parsed->empty()) return errors::Fail(Unauthorized());
  // Only the first signature is considered, even when the request carries several.
  const httpsig::Rfc9421Signature& signature = parsed->front();
  const std::vector<std::string>& covered = signature.components;
  // The signature must name both host and path, either through @target-uri alone or through
  // @authority and @path together. Otherwise one made for another address would count here as
  // well.
  const bool target = Covers(covered, "@target-uri") || (Covers(covered, "@authority") && Covers(covered, "@path"));
  if (!Covers(covered, "@method") || !target || !signature.created) return errors::Fail(Unauthorized());
  // `expires` is optional, and a signature is still good in the very second it names.
  if (signature.expires && *signature.expires < now) return errors::Fail(Unauthorized());
  const httpsig::Message message = MessageOf(request, covered);
  if (auto checked = CheckDigestAndTime(message, request.body, Covers(covered, "digest"),
                                        Covers(covered, "content-digest"), signature.created, Covers(covered, "date"),
                                        now);
      !checked) {
    return errors::Fail(checked.error());
  }
  return Verified(signature.key_id, lookup, [&](const httpsig::PublicKey& key) {
    return httpsig::VerifyRfc9421(message, signature, key).has_value();
  });
}

errors::Result<RemoteKey> CheckCavage(const InboxRequest& request, std::time_t now, const KeyLookup& lookup) {
  std::string_view header = request.header("Signature");
  // This scheme allows the signature in either header; Signature is preferred when both are there.
  if (header.empty()) header = request.header("Authorization");
  std::optional<httpsig::CavageSignature> signature = httpsig::ParseCavage(header);
  if (!signature) return errors::Fail(Unauthorized());
  const std::vector<std::string>& covered = signature->headers;
  const bool created = Covers(covered, "(created)");
  if (!Covers(covered, "(request-target)") || !Covers(covered, "host") || (!Covers(covered, "date") && !created)) {
    return errors::Fail(Unauthorized());
  }
  const httpsig::Message message = MessageOf(request, covered);
  if (auto checked = CheckDigestAndTime(message, request.body, Covers(covered, "digest"),
                                        Covers(covered, "content-digest"),
                                        created ? signature->created : std::nullopt, Covers(covered, "date"), now);
      !checked) {
    return errors::Fail(checked.error());
  }
  return Verified(signature->key_id, lookup, [&](const httpsig::PublicKey& key) {
    return httpsig::VerifyCavage(message, *signature, key).has_value();
  });
}

}  // namespace

errors::Result<RemoteKey> CheckSignedRequest(const InboxRequest& request, std::time_t now, const KeyLookup& lookup) {
  // Both schemes use the Signature header, so Signature-Input, which belongs to RFC 9421 alone,
  // tells them apart. A request that has it is judged by that scheme only: if the check fails, the
  // older one is not tried.
  if (!request.header("Signature-Input").empty()) return CheckRfc9421(request, now, lookup);
  return CheckCavage(request, now, lookup);
}

}  // namespace federation
