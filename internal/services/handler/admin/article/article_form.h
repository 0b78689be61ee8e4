#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "internal/models/tag.h"
#include "internal/services/article_edit/article_editor.h"
#include "internal/services/handler/admin/form_page.h"

namespace handler::admin {

// What the new-article and the article-edit page show besides the draft.
struct ArticleFormPage {
  std::string_view title;
  bool show_apply = false;  // the "apply" button that saves and stays
  bool saved = false;       // the notice that the article was just saved
  ErrorMap errors;
};

// Checks a posted draft (its rules, then whether another article has its
// URL) and, when nothing is wrong, saves it as one change: gives the stored
// article's id, or none with the messages in `errors`.
errors::Result<std::optional<int64_t>> CheckAndSave(const http::Context& ctx, const article_edit::ArticleEditor& editor,
                                                    const FormChecker& checker,
                                                    const article_edit::ArticleDraft& draft, ErrorMap& errors);

// The form page of `draft` (none: the page without a form) with every tag to
// choose from.
errors::Result<> ShowArticleForm(http::Context& ctx, const article_edit::ArticleEditor& editor,
                                 const article_edit::ArticleDraft* draft, const std::vector<models::Tag>& tags,
                                 ArticleFormPage page);

}  // namespace handler::admin
