#include "internal/services/media/alt_texts.h"

#include "internal/repositories/reads.h"
#include "lib/strings/trim.h"
#include "lib/strings/utf8.h"

namespace media {
namespace {

constexpr std::string_view kProbe = "SELECT COUNT(*) FROM media_alt WHERE name = ''";
constexpr std::string_view kAll = "SELECT name, alt FROM media_alt";
constexpr std::string_view kOne = "SELECT alt FROM media_alt WHERE name = ? LIMIT 1";
constexpr std::string_view kSet =
    "INSERT INTO media_alt (name, alt) VALUES (?, ?) ON DUPLICATE KEY UPDATE alt = VALUES(alt)";
constexpr std::string_view kForget = "DELETE FROM media_alt WHERE name = ?";

}  // namespace

std::variant<std::string, AltRefusal> CleanAltText(std::string_view typed) {
  if (!strings::IsValidUtf8(typed)) return AltRefusal{"Описание пришло повреждённым: введите его ещё раз."};
  std::string spaced;
  spaced.reserve(typed.size());
  for (std::size_t at = 0; at < typed.size();) {
    const strings::Utf8Char c = strings::DecodeUtf8(typed, at);
    const bool control = c.code < 0x20 || c.code == 0x7F || (c.code >= 0x80 && c.code < 0xA0);
    if (control) {
      spaced.push_back(' ');
    } else {
      spaced.append(typed.substr(at, c.length));
    }
    at += c.length;
  }
  std::string clean(strings::TrimSpace(spaced));
  std::size_t characters = 0;
  for (std::size_t at = 0; at < clean.size(); at += strings::DecodeUtf8(clean, at).length) ++characters;
  if (characters > kAltTextLimit) {
    return AltRefusal{"Описание длиннее " + std::to_string(kAltTextLimit) + " символов (сейчас " +
                      std::to_string(characters) + "): сократите его."};
  }
  return clean;
}

AltTexts::AltTexts(sql::DB& db) : db_(db) {
  available_ = repositories::Answers(db_, kProbe);
}

errors::Result<std::map<std::string, std::string>> AltTexts::All(const context::Context& ctx) const {
  std::map<std::string, std::string> found;
  if (!available_) return found;
  auto read = db_.Query(ctx, kAll, {}, [&](const sql::Row& row) -> errors::Result<> {
    std::string name, alt;
    if (auto scanned = row.Scan({name, alt}); !scanned) return scanned;
    found.emplace(std::move(name), std::move(alt));
    return {};
  });
  if (!read) return errors::Fail(read.error());
  return found;
}

errors::Result<std::string> AltTexts::Of(const context::Context& ctx, std::string_view name) const {
  std::string alt;
  if (!available_) return alt;
  auto read = db_.QueryRow(ctx, kOne, {sql::Text(name)}, [&](const sql::Row& row) { return row.Scan({alt}); });
  if (!read && read.error() != sql::ErrNoRows) return errors::Fail(read.error());
  return alt;
}

errors::Result<> AltTexts::Set(const context::Context& ctx, std::string_view name, std::string_view alt) const {
  if (!available_) return {};
  auto done = alt.empty() ? db_.Exec(ctx, kForget, {sql::Text(name)})
                          : db_.Exec(ctx, kSet, {sql::Text(name), sql::Text(alt)});
  if (!done) return errors::Fail(done.error());
  return {};
}

}  // namespace media
