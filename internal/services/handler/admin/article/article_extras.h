#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/dto/page_data.h"
#include "internal/interfaces/app.h"
#include "internal/models/article.h"
#include "internal/models/article_form.h"
#include "internal/services/handler/admin/form_page.h"
#include "lib/form/values.h"

namespace handler::admin {

// What the article form holds beside the article's own fields, each only
// when its additive table is there: the text's format (posted "format":
// "markdown" or HTML) and a publication moment (posted "publish_mode":
// "schedule" with "publish_clock" "HH:MM" on the posted date).
struct ArticleExtras {
  bool markdown = false;   // the form's Text is Markdown source
  bool scheduled = false;  // stored unpublished, published at PublishAt
  std::string clock;       // "HH:MM"
  // What the text's HTML leaves open or closes too often, one Russian line
  // each: the text is stored as written, and the form says so.
  std::vector<std::string> tag_warnings;
};

ArticleExtras ReadArticleExtras(const interfaces::IApp& app, const form::Values& posted);

// A scheduled moment needs a date "YYYY-MM-DD" and a time "HH:MM".
void CheckArticleExtras(const ArticleExtras& extras, const models::ArticleForm& form, ErrorMap& errors);

// The tag balance lines of the HTML the form's text is stored as.
std::vector<std::string> TagWarnings(const models::ArticleForm& form, const ArticleExtras& extras);

// The article row the form stores: Markdown rendered to the HTML of `text`,
// and a scheduled article unpublished with its moment as publication time.
models::Article ArticleToStore(const models::ArticleForm& form, const ArticleExtras& extras);

// Inside the change that stores article `id`: its source and its schedule.
// `is_new`: nothing is stored yet, so nothing is forgotten.
errors::Result<> SaveArticleExtras(const interfaces::IApp& app, const context::Context& tx, int64_t id,
                                   const models::ArticleForm& form, const ArticleExtras& extras, bool is_new);

// The stored article's extras, with the tag balance of its stored HTML; its
// Markdown source becomes the form's text.
errors::Result<ArticleExtras> LoadArticleExtras(const interfaces::IApp& app, const context::Context& ctx, int64_t id,
                                                models::ArticleForm& form);

// The form's choices: what the tables allow, and what this article has.
void ShowArticleExtras(const interfaces::IApp& app, const ArticleExtras& extras, dto::PageData& data);

}  // namespace handler::admin
