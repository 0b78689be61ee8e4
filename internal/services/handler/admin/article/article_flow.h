#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "internal/dto/tag.h"
#include "internal/interfaces/app.h"
#include "internal/models/article_form.h"
#include "internal/services/handler/admin/article/article_extras.h"
#include "internal/services/handler/admin/form_page.h"

namespace handler::admin {

inline constexpr std::string_view kArticleURLTaken = "Статья с данным URL уже существует";

// What the new-article and the article-edit page share: the template, the
// URL check, and the posted tag ids (each once, in posted order) read into
// `tag_ids` and shown as checked; a bad tag id fails the request; the
// posted format and schedule read into `extras` and checked, with the tag
// balance of the text as it would be stored. `own_id` is
// the edited article's id, none for a new one.
FormFlow<models::ArticleForm> ArticleFlow(const interfaces::IApp& app, std::string_view title,
                                          std::optional<int64_t> own_id, std::vector<int64_t>& tag_ids,
                                          ArticleExtras& extras, std::vector<dto::TagDTO>& shown_tags,
                                          bool show_apply);

}  // namespace handler::admin
