#pragma once

#include <cstdint>
#include <map>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/article_schedule_repository.h"
#include "internal/interfaces/article_source_repository.h"
#include "internal/interfaces/article_tag_repository.h"
#include "internal/interfaces/clock.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/models/article.h"
#include "internal/models/tag.h"
#include "internal/services/article_edit/article_draft.h"
#include "internal/services/change/change.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/form/values.h"
#include "lib/validate/translator.h"
#include "lib/validate/validator.h"
#include "lib/zone/zone.h"

namespace article_edit {

inline constexpr std::string_view kURLKey = "ArticleForm.URL";
inline constexpr std::string_view kURLTaken = "Статья с данным URL уже существует";
inline constexpr std::string_view kPublishTimeKey = "ArticleForm.PublishTime";
inline constexpr std::string_view kFutureNow =
    "Дата публикации ещё не наступила: выберите «Запланировать на…» или сегодняшнюю дату";
inline constexpr std::string_view kNewTagsKey = "ArticleForm.NewTags";
inline constexpr std::string_view kTagURLTaken = "Тег с данным URL уже существует";

// Field key to its message, as the form shows them.
using Messages = std::map<std::string, std::string>;

// Which optional tables the database has: asked once, when the editor is made.
struct OptionalTables {
  bool sources = false;    // article_source: Markdown kept beside its HTML
  bool schedules = false;  // article_schedule: publication at a moment
};

// What a save did: stored the article `id`, or found its URL taken, or
// refused one of its new tags (`refused`, by field key).
struct Saved {
  bool url_taken = false;
  int64_t id = 0;
  Messages refused;
};

// The stores the editor reads and writes, how its changes are stored, and
// the clock and zone of its dates.
struct ArticleStores {
  change::Services change;
  const interfaces::IArticleRepository& articles;
  const interfaces::ITagRepository& tags;
  const interfaces::IArticleTagRepository& links;
  const interfaces::IArticleSourceRepository& sources;
  const interfaces::IArticleScheduleRepository& schedules;
  const interfaces::Clock& clock;
  zone::Zone zone;  // the blog's, that the form's dates and times are meant in
};

// Reads, checks, stores and loads articles as the form edits them.
class ArticleEditor {
 public:
  explicit ArticleEditor(const ArticleStores& stores);

  const OptionalTables& Tables() const { return tables_; }

  // The zone the form's dates and times are meant in.
  const zone::Zone& Zone() const { return zone_; }
  // The blog's clock, read now.
  zone::Instant Now() const { return zone::Instant(std::chrono::seconds(clock_())); }

  // A new article as the form starts it: published now, dated today, in
  // Markdown when the source table is there.
  ArticleDraft Blank() const;

  // The draft a post describes for article `id` (0: a new one), its tags
  // checked; a tag id that is not a number fails.
  errors::Result<ArticleDraft> ReadPosted(const form::Values& posted, int64_t id) const;

  // What the draft's rules find wrong: the form's, then a scheduled moment's.
  validate::ValidationErrors Check(const validate::Validator& validator, const ArticleDraft& draft) const;

  // What the draft's own rules refuse beside the validator's: "now" with a
  // day still to come, and new tag names by the tag form's rules (messages
  // of `translator`), or whose URL another tag has.
  Messages Refusals(const context::Context& ctx, const validate::Validator& validator,
                    const validate::Translator& translator, const ArticleDraft& draft) const;

  // Whether another article has the draft's URL; a failed look-up counts as no.
  bool URLTaken(const context::Context& ctx, const ArticleDraft& draft) const;

  // Stores the draft as one change (its row, new tags, links, source and
  // schedule), reading the URL again under the change's lock: adds it when
  // its id is 0. A new name equal to a stored tag's in any case links that tag.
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
  // The draft with its new names made tags (or found) and linked, under `tx`;
  // false when a new name's URL belongs to another tag.
  errors::Result<bool> LinkNewTags(const context::Context& tx, ArticleDraft& draft) const;
  errors::Result<> SaveExtras(const context::Context& tx, int64_t id, const ArticleDraft& draft, bool is_new) const;

  const change::Services change_;
  const interfaces::IArticleRepository& articles_;
  const interfaces::ITagRepository& tags_;
  const interfaces::IArticleTagRepository& links_;
  const interfaces::IArticleSourceRepository& sources_;
  const interfaces::IArticleScheduleRepository& schedules_;
  const OptionalTables tables_;
  const interfaces::Clock clock_;
  const zone::Zone zone_;
};

}  // namespace article_edit
