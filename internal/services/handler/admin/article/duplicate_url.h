#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "internal/interfaces/article_repository.h"
#include "internal/services/handler/admin/form_page.h"

namespace handler::admin {

inline constexpr std::string_view kArticleURLTaken = "Статья с данным URL уже существует";

// Marks the URL field when another article than `own_id` has `url`. A failed
// lookup counts as no such article.
inline void CheckArticleURL(const http::Context& ctx, const interfaces::IArticleRepository& articles,
                            std::string_view url, std::optional<int64_t> own_id, ErrorMap& errors) {
  auto found = articles.GetByURL(ctx, url);
  if (found && (!own_id || found->ID != *own_id)) errors["ArticleForm.URL"] = kArticleURLTaken;
}

}  // namespace handler::admin
