#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/article_schedule_repository.h"
#include "internal/interfaces/article_source_repository.h"
#include "internal/interfaces/article_tag_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/models/article.h"
#include "internal/models/tag.h"
#include "internal/services/article_edit/article_draft.h"
#include "internal/services/change/change.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/form/values.h"
#include "lib/validate/validator.h"

namespace article_edit {

inline constexpr std::string_view kURLKey = "ArticleForm.URL";
inline constexpr std::string_view kURLTaken = "Статья с данным URL уже существует";

// Which optional tables the database has: asked once, when the editor is made.
struct OptionalTables {
  bool sources = false;    // article_source: Markdown kept beside its HTML
  bool schedules = false;  // article_schedule: publication at a moment
};

// What a save did: stored the article `id`, or found its URL taken.
struct Saved {
  bool url_taken = false;
  int64_t id = 0;
};

// The stores the editor reads and writes, and how its changes are stored.
struct ArticleStores {
  change::Services change;
  const interfaces::IArticleRepository& articles;
  const interfaces::ITagRepository& tags;
  const interfaces::IArticleTagRepository& links;
  const interfaces::IArticleSourceRepository& sources;
  const interfaces::IArticleScheduleRepository& schedules;
};

// Reads, checks, stores and loads articles as the form edits them.
class ArticleEditor {
 public:
  explicit ArticleEditor(const ArticleStores& stores);

  const OptionalTables& Tables() const { return tables_; }

  // The draft a post describes for article `id` (0: a new one), its tags
  // checked; a tag id that is not a number fails.
  errors::Result<ArticleDraft> ReadPosted(const form::Values& posted, int64_t id) const;

  // What the draft's rules find wrong: the form's, then a scheduled moment's.
  validate::ValidationErrors Check(const validate::Validator& validator, const ArticleDraft& draft) const;

  // Whether another article has the draft's URL; a failed look-up counts as no.
  bool URLTaken(const context::Context& ctx, const ArticleDraft& draft) const;

  // Stores the draft as one change (its row, tags, source and schedule),
  // reading the URL again under the change's lock: adds it when its id is 0.
  errors::Result<Saved> Save(const context::Context& ctx, const ArticleDraft& draft) const;

  // The stored article `id` as the form shows it, with its Markdown source
  // as the text; sql::ErrNoRows when there is none.
  errors::Result<ArticleDraft> Load(const context::Context& ctx, int64_t id) const;

  // Whether article `id` is stored: sql::ErrNoRows when it is not.
  errors::Result<> Exists(const context::Context& ctx, int64_t id) const;

  // The row the draft is stored as.
  models::Article ToStore(const ArticleDraft& draft) const;

  // The article and tags a preview of the draft shows: nothing is written,
  // and a date not yet given is today's (`now`).
  struct Preview {
    models::Article article;
    std::vector<models::Tag> tags;
  };
  errors::Result<Preview> PreviewOf(const context::Context& ctx, const ArticleDraft& draft, std::time_t now) const;

  // The tag balance lines of the draft's HTML: one Russian line for each tag
  // left open or closed too often.
  std::vector<std::string> TagWarnings(const ArticleDraft& draft) const;

 private:
  errors::Result<> Add(const context::Context& tx, const ArticleDraft& draft, int64_t& id) const;
  errors::Result<> Update(const context::Context& tx, const ArticleDraft& draft, models::Article& written) const;
  errors::Result<bool> Holds(const context::Context& tx, const models::Article& written,
                             const std::vector<int64_t>& tag_ids) const;
  errors::Result<> SaveExtras(const context::Context& tx, int64_t id, const ArticleDraft& draft, bool is_new) const;

  const change::Services change_;
  const interfaces::IArticleRepository& articles_;
  const interfaces::ITagRepository& tags_;
  const interfaces::IArticleTagRepository& links_;
  const interfaces::IArticleSourceRepository& sources_;
  const interfaces::IArticleScheduleRepository& schedules_;
  const OptionalTables tables_;
};

}  // namespace article_edit
