#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/http/context.h"

namespace handler::admin {

enum class SavedKind { Article, Tag };

// Tells the list that the browser is sent to next what was just saved, for
// one showing ("Статья сохранена" / "Тег сохранён" and the changed row).
// Called on the redirect that ends a successful save. An id of 0 (or less)
// says that something of the kind was saved without naming the row.
void MarkSaved(http::Context& ctx, SavedKind kind, int64_t id);

// What a list reads back from the browser: the kind, and the id of the row
// to mark (0 when the save named none).
struct SavedMark {
  SavedKind kind = SavedKind::Article;
  int64_t id = 0;

  friend bool operator==(const SavedMark&, const SavedMark&) = default;
};

// The Set-Cookie value MarkSaved sends: "saved=article-12; Path=/admin; ...".
std::string SavedCookie(SavedKind kind, int64_t id);

// The value of the first "saved" cookie in a request's Cookie header, as
// sent, when there is one.
std::optional<std::string_view> SavedCookieValue(std::string_view cookie_header);

// A cookie value as MarkSaved writes it ("tag", "article-12"), or nothing:
// the value comes from the client and anything else is refused.
std::optional<SavedMark> ParseSavedMark(std::string_view value);

// For a list of `kind`: the mark left for it by the save before, which is
// used up here (the cookie is cleared). A mark of the other kind is left for
// its own list; a malformed one is cleared too.
std::optional<SavedMark> TakeSaved(http::Context& ctx, SavedKind kind);

}  // namespace handler::admin
