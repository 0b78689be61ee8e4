#include "lib/http/accept_encoding.h"

#include <array>
#include <optional>
#include <string>

#include "lib/strings/ascii.h"

namespace http {
namespace {

constexpr int kNotListed = -1;

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A qvalue in thousandths: "0" to "1", at most three decimals.
std::optional<int> QValue(std::string_view text) {
  if (text.empty() || (text[0] != '0' && text[0] != '1')) return std::nullopt;
  int whole = text[0] - '0';
  text.remove_prefix(1);
  if (text.empty()) return whole * 1000;
  if (text[0] != '.' || text.size() > 4) return std::nullopt;
  int thousandths = 0, scale = 100;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9' || (whole == 1 && c != '0')) return std::nullopt;
    thousandths += (c - '0') * scale;
    scale /= 10;
  }
  return whole * 1000 + thousandths;
}

// The q-value of one list member's parameters: 1 without a "q", none when
// its value is malformed.
std::optional<int> MemberQ(std::string_view parameters) {
  while (!parameters.empty()) {
    std::size_t semicolon = parameters.find(';');
    std::string_view parameter = TrimSpaces(parameters.substr(0, semicolon));
    parameters = semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
    std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    if (strings::EqualsIgnoreCase(TrimSpaces(parameter.substr(0, equals)), "q")) {
      return QValue(TrimSpaces(parameter.substr(equals + 1)));
    }
  }
  return 1000;
}

// The q-values the field gives each coding, and "*"; kNotListed for those
// it does not name. A coding listed twice keeps its first.
struct Listed {
  std::array<int, kCodings> by_coding{kNotListed, kNotListed, kNotListed};
  int any = kNotListed;
};

Listed ReadField(std::string_view field) {
  Listed listed;
  while (!field.empty()) {
    std::size_t comma = field.find(',');
    std::string_view member = field.substr(0, comma);
    field = comma == std::string_view::npos ? std::string_view() : field.substr(comma + 1);
    std::size_t semicolon = member.find(';');
    std::string_view name = TrimSpaces(member.substr(0, semicolon));
    if (name.empty()) continue;
    std::optional<int> q = MemberQ(semicolon == std::string_view::npos ? std::string_view()
                                                                       : member.substr(semicolon + 1));
    if (!q) continue;
    int* slot = nullptr;
    if (name == "*") {
      slot = &listed.any;
    } else if (strings::EqualsIgnoreCase(name, "br")) {
      slot = &listed.by_coding[static_cast<std::size_t>(Coding::kBrotli)];
    } else if (strings::EqualsIgnoreCase(name, "gzip") || strings::EqualsIgnoreCase(name, "x-gzip")) {
      slot = &listed.by_coding[static_cast<std::size_t>(Coding::kGzip)];
    } else if (strings::EqualsIgnoreCase(name, "identity")) {
      slot = &listed.by_coding[static_cast<std::size_t>(Coding::kIdentity)];
    }
    if (slot != nullptr && *slot == kNotListed) *slot = *q;
  }
  return listed;
}

}  // namespace

Coding ChooseCoding(std::string_view accept_encoding, bool brotli_kept, bool gzip_kept) {
  if (TrimSpaces(accept_encoding).empty()) return Coding::kIdentity;
  const Listed listed = ReadField(accept_encoding);
  const std::array<bool, kCodings> kept{brotli_kept, gzip_kept, true};
  Coding best = Coding::kIdentity;
  int best_q = 0;
  for (std::size_t i = 0; i < kCodings; ++i) {
    if (!kept[i]) continue;
    int q = listed.by_coding[i];
    if (q == kNotListed) q = listed.any;
    // Identity, acceptable unless refused, is the last resort: a client that
    // lists a coding at any q-value would rather have it.
    if (q == kNotListed) q = static_cast<Coding>(i) == Coding::kIdentity ? 1 : 0;
    if (q > best_q) {  // strictly: an equal q keeps the coding preferred before
      best = static_cast<Coding>(i);
      best_q = q;
    }
  }
  return best;
}

Coding PreferredCoding(std::string_view accept_encoding) {
  thread_local std::string last_value;
  thread_local Coding last_coding = ChooseCoding({}, true, true);
  if (accept_encoding.size() > 256) return ChooseCoding(accept_encoding, true, true);
  if (accept_encoding != last_value) {
    last_value.assign(accept_encoding);
    last_coding = ChooseCoding(accept_encoding, true, true);
  }
  return last_coding;
}

}  // namespace http
