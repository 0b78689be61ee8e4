#include "internal/services/handler/admin/saved_notice.h"

#include <array>

#include "lib/strings/int64.h"

namespace handler::admin {
namespace {

constexpr std::string_view kCookieName = "saved";
// The list pages are under /admin; a minute covers a slow redirect and no more.
constexpr std::string_view kAttributes = "; Path=/admin; Max-Age=60; HttpOnly; SameSite=Strict";
constexpr std::string_view kClearing = "saved=; Path=/admin; Max-Age=0; HttpOnly; SameSite=Strict";
// Digits of the largest int64_t.
constexpr size_t kMaxIdDigits = 19;

struct KindName {
  SavedKind kind;
  std::string_view name;
};
constexpr std::array<KindName, 2> kKindNames{{{SavedKind::Article, "article"}, {SavedKind::Tag, "tag"}}};

std::string_view NameOf(SavedKind kind) {
  for (const KindName& k : kKindNames) {
    if (k.kind == kind) return k.name;
  }
  return {};
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A positive id written as MarkSaved writes it: digits only, no leading zero.
std::optional<int64_t> ParseId(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxIdDigits || digits.front() == '0') return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return strings::ParseInt64(digits);
}

}  // namespace

std::string SavedCookie(SavedKind kind, int64_t id) {
  std::string cookie(kCookieName);
  cookie += '=';
  cookie += NameOf(kind);
  if (id > 0) {
    cookie += '-';
    cookie += std::to_string(id);
  }
  cookie += kAttributes;
  return cookie;
}

void MarkSaved(http::Context& ctx, SavedKind kind, int64_t id) {
  // Added, not set: another cookie of the same answer stays.
  ctx.GetResponse().headers.emplace_back("Set-Cookie", SavedCookie(kind, id));
}

std::optional<std::string_view> SavedCookieValue(std::string_view cookie_header) {
  while (!cookie_header.empty()) {
    const size_t end = cookie_header.find(';');
    std::string_view pair = TrimBlanks(cookie_header.substr(0, end));
    cookie_header = end == std::string_view::npos ? std::string_view() : cookie_header.substr(end + 1);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    if (TrimBlanks(pair.substr(0, equals)) == kCookieName) return TrimBlanks(pair.substr(equals + 1));
  }
  return std::nullopt;
}

std::optional<SavedMark> ParseSavedMark(std::string_view value) {
  for (const KindName& k : kKindNames) {
    if (!value.starts_with(k.name)) continue;
    std::string_view rest = value.substr(k.name.size());
    if (rest.empty()) return SavedMark{k.kind, 0};
    if (rest.front() != '-') continue;
    if (auto id = ParseId(rest.substr(1))) return SavedMark{k.kind, *id};
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<SavedMark> TakeSaved(http::Context& ctx, SavedKind kind) {
  auto value = SavedCookieValue(ctx.Get("Cookie"));
  if (!value) return std::nullopt;
  auto mark = ParseSavedMark(*value);
  if (mark && mark->kind != kind) return std::nullopt;
  ctx.GetResponse().headers.emplace_back("Set-Cookie", std::string(kClearing));
  return mark;
}

}  // namespace handler::admin
