/*
 * Reads, makes and checks signatures split over two dictionary fields: Signature-Input says what
 * is covered and Signature holds the bytes, paired by label. ParseRfc9421 does the pairing and
 * keeps each input member's text as it was written. Signing and verifying both rebuild the signed
 * text with SignatureBase, one line for each component and the parameters last. That text must
 * come out identical on both sides, so the written parameters are carried along and never put
 * together again from the parsed values.
 */
#include "lib/encoding/base64.h"
#include "lib/httpsig/signatures.h"
#include "lib/httpsig/structured.h"
#include "lib/strings/ascii.h"

namespace httpsig {
namespace {

constexpr std::string_view kAlgorithm = "rsa-v1_5-sha256";

errors::Result<std::string> ComponentValue(const Message& message, const std::string& name) {
  if (name == "@method") return message.method;
  if (name == "@target-uri") return message.TargetUri();
  if (name == "@authority") return strings::AsciiLower(message.authority);
  if (name == "@scheme") return strings::AsciiLower(message.scheme);
  if (name == "@path") return std::string(message.Path());
  if (name == "@query") return std::string(message.Query());
  if (name == "@request-target") return message.target;
  // Other "@" names are refused before the header lookup, so that a derived component is never
  // taken for a header field.
  if (name.starts_with("@")) return errors::Fail(errors::New("the component " + name + " is not supported"));
  bool found = false;
  std::string value = message.Header(name, &found);
  if (!found) return errors::Fail(errors::New("the signed field " + name + " is missing"));
  return value;
}

// The result points into `parameters` and is null when the name is absent.
const Item* Parameter(const Parameters& parameters, std::string_view name) {
  for (const auto& [key, value] : parameters) {
    if (key == name) return &value;
  }
  return nullptr;
}

}  // namespace

std::optional<std::vector<Rfc9421Signature>> ParseRfc9421(std::string_view signature_input,
                                                          std::string_view signature) {
  std::optional<Dictionary> inputs = ParseDictionary(signature_input);
  std::optional<Dictionary> values = ParseDictionary(signature);
  if (!inputs || !values) return std::nullopt;
  std::vector<Rfc9421Signature> found;
  for (const DictionaryMember& input : *inputs) {
    // The covered components come as a list in brackets; a member of another shape cannot describe
    // a signature and is passed over.
    if (!input.is_list) continue;
    const DictionaryMember* value = nullptr;
    for (const DictionaryMember& candidate : *values) {
      if (candidate.name == input.name && !candidate.is_list && candidate.value.kind == Item::kBytes) value = &candidate;
    }
    if (value == nullptr) continue;
    Rfc9421Signature parsed;
    parsed.label = input.name;
    parsed.components_have_parameters = input.list_items_have_parameters;
    // Kept byte for byte, because the signer signed its own spelling and order of the parameters.
    parsed.signature_params = input.written;
    parsed.signature = value->value.text;
    bool plain = true;
    for (const Item& item : input.list) {
      if (item.kind != Item::kString) plain = false;
      parsed.components.push_back(item.text);
    }
    // A component that is not a quoted string drops this signature alone; the others in the field
    // are still returned.
    if (!plain) continue;
    if (const Item* key = Parameter(input.parameters, "keyid"); key && key->kind == Item::kString) {
      parsed.key_id = key->text;
    }
    if (const Item* alg = Parameter(input.parameters, "alg"); alg && alg->kind == Item::kString) parsed.alg = alg->text;
    // A time that is not an integer is left unset, as if it had not been given.
    if (const Item* at = Parameter(input.parameters, "created"); at && at->kind == Item::kInteger) {
      parsed.created = at->integer;
    }
    if (const Item* at = Parameter(input.parameters, "expires"); at && at->kind == Item::kInteger) {
      parsed.expires = at->integer;
    }
    found.push_back(std::move(parsed));
  }
  return found;
}

errors::Result<std::string> SignatureBase(const Message& message, const std::vector<std::string>& components,
                                          std::string_view signature_params) {
  std::string base;
  for (const std::string& component : components) {
    // The name goes into the base as it stands, so "Date" is refused here instead of being quietly
    // turned into "date".
    if (component != strings::AsciiLower(component)) {
      return errors::Fail(errors::New("the component " + component + " is not in lower case"));
    }
    auto value = ComponentValue(message, component);
    if (!value) return errors::Fail(value.error());
    // A covered date header gives a line such as "date": Tue, 20 Apr 2021 02:07:55 GMT, with the
    // name in quotes and the value bare.
    base += QuotedString(component) + ": " + *value + "\n";
  }
  // The last line has no newline after it, unlike the component lines.
  base += "\"@signature-params\": ";
  base += signature_params;
  return base;
}

errors::Result<> SignRfc9421(Message& message, const PrivateKey& key, std::string_view key_id,
                             const std::vector<std::string>& components, int64_t created, std::string_view label) {
  std::string params = "(";
  // The size is 1 while only the bracket is there, so the first name gets no space before it:
  // ("@method" "date").
  for (const std::string& component : components) params += (params.size() > 1 ? " " : "") + QuotedString(component);
  params += ");created=" + std::to_string(created) + ";keyid=" + QuotedString(key_id) + ";alg=" +
            QuotedString(kAlgorithm);
  // The same `params` text is signed here and sent below; any difference between the two would
  // make the signature fail.
  auto base = SignatureBase(message, components, params);
  if (!base) return errors::Fail(base.error());
  auto signature = key.SignSha256(*base);
  if (!signature) return errors::Fail(signature.error());
  // `label` is written without quotes, so it must be a valid dictionary key, such as "sig1".
  // SetHeader replaces earlier fields, which leaves the message with this signature only.
  message.SetHeader("Signature-Input", std::string(label) + "=" + params);
  message.SetHeader("Signature", std::string(label) + "=:" + encoding::Base64Encode(*signature) + ":");
  return {};
}

errors::Result<> VerifyRfc9421(const Message& message, const Rfc9421Signature& signature, const PublicKey& key) {
  if (!signature.alg.empty() && signature.alg != kAlgorithm) {
    return errors::Fail(errors::New("the signature's alg " + signature.alg + " is not accepted"));
  }
  // Only the names of the components were kept, so the base could not be rebuilt with their
  // parameters.
  if (signature.components_have_parameters) {
    return errors::Fail(errors::New("components with parameters are not supported"));
  }
  auto base = SignatureBase(message, signature.components, signature.signature_params);
  if (!base) return errors::Fail(base.error());
  if (!key.VerifySha256(*base, signature.signature)) return errors::Fail(errors::New("the signature does not match"));
  return {};
}

}  // namespace httpsig
