#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "internal/interfaces/article_repository.h"
#include "internal/models/article_form.h"
#include "internal/services/handler/admin/form_page.h"

namespace handler::admin {

inline constexpr std::string_view kArticleURLTaken = "Статья с данным URL уже существует";

// A posted article form, read the same way on the new and the edit page.
struct PostedArticle {
  form::Values values;          // everything the body posted
  std::vector<int64_t> tagIDs;  // the posted tags, each once, in posted order
  ErrorMap errors;              // empty when the article may be stored
};

// Decodes the body over `form` (its ID set to `own_id`, zero for a new
// article), validates it, marks the URL when another article has it (a failed
// lookup counts as none), and parses the posted tag ids, which become the
// checked ones. A bad tag id fails the request even when the form is invalid.
inline errors::Result<PostedArticle> ReadPostedArticle(const http::Context& ctx,
                                                       const interfaces::IArticleRepository& articles,
                                                       const FormChecker& checker, models::ArticleForm& form,
                                                       std::optional<int64_t> own_id) {
  PostedArticle posted;
  auto values = DecodePosted(ctx, form, own_id.value_or(0));
  if (!values) return errors::Fail(values.error());
  posted.values = std::move(*values);
  posted.errors = checker.Check(form);
  auto found = articles.GetByURL(ctx, form.URL);
  if (found && (!own_id || found->ID != *own_id)) posted.errors["ArticleForm.URL"] = kArticleURLTaken;
  auto tagIDs = ParseTagIDs(form.Tags);
  if (!tagIDs) return errors::Fail(tagIDs.error());
  posted.tagIDs = std::move(*tagIDs);
  for (int64_t id : posted.tagIDs) form.ActiveTags[id] = true;
  return posted;
}

}  // namespace handler::admin
