#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/models/article_form.h"
#include "lib/record/fields.h"

namespace article_edit {

// How the form's one publish choice ("publish_mode") decides the article's
// state. A post without the choice (an older form, a script) gives `Posted`:
// the "is_active" box and the date as posted, nothing more.
enum class PublishMode { Posted, Draft, Now, Schedule };

// An article as the form holds it: its own fields, the text's format, and
// when it is published. The format and the moment are read only when their
// optional table is there.
struct ArticleDraft {
  models::ArticleForm form;
  bool markdown = false;   // form.Text is Markdown source
  PublishMode mode = PublishMode::Posted;
  bool scheduled = false;  // mode is Schedule: stored unpublished, published at form.PublishTime + clock
  std::string clock;       // "HH:MM"
  // "YYYY-MM-DD HH:MM:SS": the moment of reading the post, in the blog's
  // zone, for a draft or "now" whose date was left empty; stored as the
  // publication time.
  std::string stamped;
  std::vector<int64_t> tag_ids;  // the posted tags, each once, in posted order
  std::string new_tags;               // the new-tags field as posted
  std::vector<std::string> new_names;  // the names it holds, each once
  std::string html;                   // the text's HTML as stored, rendered once
};

// The publication moment of a scheduled draft, checked by its rules; its
// errors are keyed like the form's ("ArticleForm.PublishClock").
struct ScheduledMoment {
  std::string PublishTime;   // "YYYY-MM-DD"
  std::string PublishClock;  // "HH:MM", or "HH:MM:SS"
};

}  // namespace article_edit

template <>
struct record::Fields<article_edit::ScheduledMoment> {
  using F = article_edit::ScheduledMoment;
  static constexpr std::string_view name = "ArticleForm";
  static constexpr auto table = record::FieldTable{
      record::Field{"PublishTime", &F::PublishTime, record::kNotPosted, "date"},
      record::Field{"PublishClock", &F::PublishClock, record::kNotPosted, "clock"},
  };
};
