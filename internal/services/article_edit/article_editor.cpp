#include "internal/services/article_edit/article_editor.h"

#include <chrono>
#include <optional>
#include <unordered_set>
#include <utility>

#include "internal/helpers/address/slug.h"
#include "internal/helpers/datetime/blog_zone.h"
#include "internal/helpers/datetime/datetime.h"
#include "internal/helpers/html/tag_balance.h"
#include "internal/helpers/validate/validate.h"
#include "internal/interfaces/env.h"
#include "internal/mapper/article/article_form_mapping.h"
#include "internal/models/tag_form.h"
#include "internal/services/article_edit/new_tags.h"
#include "internal/services/article_edit/posted_tags.h"
#include "internal/services/change/change.h"
#include "lib/form/form.h"
#include "lib/markdown/markdown.h"
#include "lib/sql/db.h"

namespace article_edit {
namespace {

constexpr std::string_view kMarkdown = "markdown";

std::string Moment(const ArticleDraft& draft) {
  return draft.form.PublishTime + " " + draft.clock + (draft.clock.size() == 5 ? ":00" : "");
}

// "YYYY-MM-DD HH:MM:SS", as a publication time is stored.
std::string StoredText(std::chrono::sys_seconds t) {
  const auto day = std::chrono::floor<std::chrono::days>(t);
  const std::chrono::hh_mm_ss clock(t - day);
  auto two = [](long long n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  return helpers::FormatDateForm(t) + " " + two(clock.hours().count()) + ":" + two(clock.minutes().count()) + ":" +
         two(clock.seconds().count());
}

// The tag the stored `tags` has under `name` in any letter case.
const models::Tag* TagNamed(const std::vector<models::Tag>& tags, std::string_view name) {
  const std::string folded = FoldedName(name);
  for (const models::Tag& tag : tags) {
    if (FoldedName(tag.Tag) == folded) return &tag;
  }
  return nullptr;
}

std::string Quoted(std::string_view name) { return "«" + std::string(name) + "»"; }

struct TagChanges {
  std::vector<int64_t> add;     // posted, not linked yet: in posted order
  std::vector<int64_t> remove;  // linked, not posted any more: in stored order
};

TagChanges Differences(const std::vector<models::Tag>& old_tags, const std::vector<int64_t>& posted,
                       const std::map<int64_t, bool>& active) {
  TagChanges changes;
  std::unordered_set<int64_t> linked;
  for (const models::Tag& tag : old_tags) {
    linked.insert(tag.ID);
    if (!active.contains(tag.ID)) changes.remove.push_back(tag.ID);
  }
  for (int64_t id : posted) {
    if (!linked.contains(id)) changes.add.push_back(id);
  }
  return changes;
}

// The publication time a preview shows for a posted date: the date at
// midnight, or today while the field holds no date yet.
std::string ShownPublishTime(const std::string& posted, std::time_t now) {
  if (helpers::ParseDateTime(posted)) return posted;
  if (std::string midnight = posted + " 00:00:00"; helpers::ParseDateTime(midnight)) return midnight;
  auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::from_time_t(now));
  return helpers::FormatDateForm(std::chrono::time_point_cast<std::chrono::seconds>(today)) + " 00:00:00";
}

}  // namespace

ArticleEditor::ArticleEditor(const ArticleStores& stores)
    : change_(stores.change),
      articles_(stores.articles),
      tags_(stores.tags),
      links_(stores.links),
      sources_(stores.sources),
      schedules_(stores.schedules),
      tables_{.sources = sources_.Available(), .schedules = schedules_.Available()},
      clock_(stores.clock),
      zone_(stores.zone) {}

ArticleDraft ArticleEditor::Blank() const {
  ArticleDraft draft;
  draft.mode = PublishMode::Now;
  draft.form.IsActive = true;
  const auto now = helpers::CivilOf(zone_, Now());
  draft.form.PublishTime = helpers::FormatDateForm(now);
  draft.markdown = tables_.sources;
  return draft;
}

errors::Result<ArticleDraft> ArticleEditor::ReadPosted(const form::Values& posted, int64_t id) const {
  ArticleDraft draft;
  if (auto decoded = form::Decode(posted, draft.form); !decoded) return errors::Fail(decoded.error());
  // The address, not the body, decides which article a post changes.
  draft.form.ID = id;
  auto ids = ParseTagIDs(draft.form.Tags);
  if (!ids) return errors::Fail(ids.error());
  draft.tag_ids = std::move(*ids);
  for (int64_t tag : draft.tag_ids) draft.form.ActiveTags[tag] = true;
  if (tables_.sources) draft.markdown = form::First(posted, "format") == kMarkdown;
  if (tables_.schedules) draft.clock = std::string(form::First(posted, "publish_clock").value_or(""));
  // Without the schedule table a scheduled post is taken as an older form's.
  const std::string_view mode = form::First(posted, "publish_mode").value_or("");
  if (mode == "draft") {
    draft.mode = PublishMode::Draft;
    draft.form.IsActive = false;
  } else if (mode == "now") {
    draft.mode = PublishMode::Now;
    draft.form.IsActive = true;
  } else if (mode == "schedule" && tables_.schedules) {
    draft.mode = PublishMode::Schedule;
    draft.scheduled = true;
  }
  // A date left empty is the moment of saving, on the blog's clock; so is
  // today's date published now (the form fills it in), so that what is
  // published later today is listed later too.
  const auto now = helpers::CivilOf(zone_, Now());
  const std::string today = helpers::FormatDateForm(now);
  const bool empty = draft.form.PublishTime.empty();
  if ((draft.mode == PublishMode::Draft && empty) ||
      (draft.mode == PublishMode::Now && (empty || draft.form.PublishTime == today))) {
    draft.form.PublishTime = today;
    draft.stamped = StoredText(now);
  }
  draft.new_tags = std::string(form::First(posted, "new_tags").value_or(""));
  draft.new_names = SplitNewTags(draft.new_tags);
  draft.html = draft.markdown ? markdown::ToHtml(draft.form.Text) : draft.form.Text;
  return draft;
}

validate::ValidationErrors ArticleEditor::Check(const validate::Validator& validator, const ArticleDraft& draft) const {
  validate::ValidationErrors failed;
  // The moment's first: where both fail on one field ("PublishTime"), the
  // form's own rule, which comes later, is the one shown.
  if (draft.scheduled) failed = validator.Struct(ScheduledMoment{draft.form.PublishTime, draft.clock});
  validate::ValidationErrors own = validator.Struct(draft.form);
  failed.insert(failed.end(), own.begin(), own.end());
  return failed;
}

Messages ArticleEditor::Refusals(const context::Context& ctx, const validate::Validator& validator,
                                 const validate::Translator& translator, const ArticleDraft& draft) const {
  Messages refused;
  if (draft.mode == PublishMode::Now) {
    auto day = helpers::ParseDateTime(draft.form.PublishTime + " 00:00:00");
    const auto today = std::chrono::floor<std::chrono::days>(helpers::CivilOf(zone_, Now()));
    if (day && *day > today) refused[std::string(kPublishTimeKey)] = kFutureNow;
  }
  if (draft.new_names.empty()) return refused;
  // A failed read of the tags counts as none: the save reads them again.
  const std::vector<models::Tag> stored = tags_.GetAll(ctx).value_or(std::vector<models::Tag>{});
  std::string lines;
  auto say = [&](std::string_view name, std::string_view message) {
    if (!lines.empty()) lines += "; ";
    lines += Quoted(name) + ": " + std::string(message);
  };
  for (const std::string& name : draft.new_names) {
    if (TagNamed(stored, name)) continue;
    const models::TagForm tag{.ID = 0, .Tag = name, .URL = helpers::Slug(name)};
    if (auto failed = validator.Struct(tag); !failed.empty()) {
      for (const auto& [key, message] : helpers::FormatValidateErrors(failed, translator)) say(name, message);
    } else if (tags_.GetByURL(ctx, tag.URL)) {
      say(name, kTagURLTaken);
    }
  }
  if (!lines.empty()) refused[std::string(kNewTagsKey)] = std::move(lines);
  return refused;
}

bool ArticleEditor::URLTaken(const context::Context& ctx, const ArticleDraft& draft) const {
  auto owner = articles_.GetByURL(ctx, draft.form.URL);
  return owner && (draft.form.ID == 0 || owner->ID != draft.form.ID);
}

errors::Result<Saved> ArticleEditor::Save(const context::Context& ctx, const ArticleDraft& draft) const {
  Saved saved{.url_taken = false, .id = draft.form.ID, .refused = {}};
  models::Article written;
  ArticleDraft linked;  // the draft with its new tags' ids
  auto change = [&](const context::Context& tx) -> errors::Result<bool> {
    if ((saved.url_taken = URLTaken(tx, draft))) return false;
    linked = draft;
    auto made = LinkNewTags(tx, linked);
    if (!made) return errors::Fail(made.error());
    if (!*made) {
      saved.refused[std::string(kNewTagsKey)] = kTagURLTaken;
      return false;
    }
    auto stored = draft.form.ID == 0 ? Add(tx, linked, saved.id) : Update(tx, linked, written);
    if (!stored) return errors::Fail(stored.error());
    return true;
  };
  // Under the lock, a new article is the one with its URL; an edited one
  // holds what was written.
  auto landed = [&](const context::Context& tx) -> errors::Result<bool> {
    if (draft.form.ID != 0) return Holds(tx, written, linked.tag_ids);
    auto found = articles_.GetByURL(tx, draft.form.URL);
    if (!found) return found.error() == sql::ErrNoRows ? errors::Result<bool>(false) : errors::Fail(found.error());
    saved.id = found->ID;
    return true;
  };
  auto stored = change::Store(change_, ctx, change, landed);
  if (!stored) return errors::Fail(stored.error());
  return saved;
}

errors::Result<bool> ArticleEditor::LinkNewTags(const context::Context& tx, ArticleDraft& draft) const {
  if (draft.new_names.empty()) return true;
  auto stored = tags_.GetAll(tx);
  if (!stored) return errors::Fail(stored.error());
  for (const std::string& name : draft.new_names) {
    int64_t id = 0;
    if (const models::Tag* same = TagNamed(*stored, name)) {
      id = same->ID;
    } else {
      const models::Tag tag{.ID = 0, .Tag = name, .URL = helpers::Slug(name)};
      if (tags_.GetByURL(tx, tag.URL)) return false;
      if (auto added = tags_.Add(tx, tag); !added) return errors::Fail(added.error());
      // The store does not hand back a new tag's id; under the lock it is the
      // one tag with this URL.
      auto found = tags_.GetByURL(tx, tag.URL);
      if (!found) return errors::Fail(found.error());
      id = found->ID;
      stored->push_back(*found);
    }
    if (!draft.form.ActiveTags.contains(id)) draft.tag_ids.push_back(id);
    draft.form.ActiveTags[id] = true;
  }
  return true;
}

errors::Result<> ArticleEditor::Add(const context::Context& tx, const ArticleDraft& draft, int64_t& id) const {
  auto added = articles_.Add(tx, ToStore(draft));
  if (!added) return errors::Fail(added.error());
  id = *added;
  if (!draft.tag_ids.empty()) {
    if (auto linked = links_.Add(tx, id, draft.tag_ids); !linked) return linked;
  }
  return SaveExtras(tx, id, draft, true);
}

// The article row, then its links as the change finds them: what is added
// and removed is decided under the lock, so concurrent saves never link a
// tag twice. A posted date that is the stored day keeps the stored time.
errors::Result<> ArticleEditor::Update(const context::Context& tx, const ArticleDraft& draft,
                                       models::Article& written) const {
  const models::ArticleForm& form = draft.form;
  auto stored = articles_.GetByID(tx, form.ID);
  if (!stored) return errors::Fail(stored.error());
  auto old_tags = tags_.GetByArticleID(tx, form.ID);
  if (!old_tags) return errors::Fail(old_tags.error());
  models::Article article = ToStore(draft);
  // A posted day the article already has keeps its time, stamped or not.
  if (!draft.scheduled) {
    std::string kept = helpers::KeepTimeOfDay(form.PublishTime, stored->PublishTime);
    if (draft.stamped.empty() || kept != form.PublishTime) article.PublishTime = std::move(kept);
  }
  if (auto updated = articles_.Update(tx, article); !updated) return updated;
  written = article;
  TagChanges changes = Differences(*old_tags, draft.tag_ids, form.ActiveTags);
  if (!changes.add.empty()) {
    if (auto added = links_.Add(tx, form.ID, changes.add); !added) return added;
  }
  if (!changes.remove.empty()) {
    if (auto removed = links_.Delete(tx, form.ID, changes.remove); !removed) return removed;
  }
  return SaveExtras(tx, form.ID, draft, false);
}

// Whether the article holds `written` and exactly the tags `tag_ids`.
errors::Result<bool> ArticleEditor::Holds(const context::Context& tx, const models::Article& written,
                                          const std::vector<int64_t>& tag_ids) const {
  auto stored = articles_.GetByID(tx, written.ID);
  if (!stored) return errors::Fail(stored.error());
  auto tags = tags_.GetByArticleID(tx, written.ID);
  if (!tags) return errors::Fail(tags.error());
  // A date alone is stored as its midnight.
  const bool same_time = stored->PublishTime.starts_with(written.PublishTime);
  stored->PublishTime = written.PublishTime;
  std::unordered_set<int64_t> linked, posted(tag_ids.begin(), tag_ids.end());
  for (const models::Tag& tag : *tags) linked.insert(tag.ID);
  return same_time && *stored == written && linked == posted;
}

// The source and the schedule; `is_new`: nothing is stored yet, so nothing
// is forgotten.
errors::Result<> ArticleEditor::SaveExtras(const context::Context& tx, int64_t id, const ArticleDraft& draft,
                                           bool is_new) const {
  if (draft.markdown || (!is_new && tables_.sources)) {
    std::optional<interfaces::ArticleSource> source;
    if (draft.markdown) source = interfaces::ArticleSource{std::string(kMarkdown), draft.form.Text};
    if (auto stored = sources_.Set(tx, id, source); !stored) return stored;
  }
  if (draft.scheduled || (!is_new && tables_.schedules)) {
    std::optional<std::string> at;
    if (draft.scheduled) at = Moment(draft);
    if (auto stored = schedules_.Set(tx, id, at); !stored) return stored;
  }
  return {};
}

errors::Result<ArticleDraft> ArticleEditor::Load(const context::Context& ctx, int64_t id) const {
  auto article = articles_.GetByID(ctx, id);
  if (!article) return errors::Fail(article.error());
  auto tags = tags_.GetByArticleID(ctx, id);
  if (!tags) return errors::Fail(tags.error());
  auto form = mapper::ConvertArticleModelToForm(std::move(*article), *tags);
  if (!form) return errors::Fail(form.error());
  ArticleDraft draft;
  draft.form = std::move(*form);
  draft.html = draft.form.Text;
  auto source = sources_.GetByArticleID(ctx, id);
  if (!source) return errors::Fail(source.error());
  if (*source && (*source)->format == kMarkdown) {
    draft.markdown = true;
    draft.form.Text = std::move((*source)->source);
  }
  auto at = schedules_.GetByArticleID(ctx, id);
  if (!at) return errors::Fail(at.error());
  if (*at && at->value().size() >= 16) {
    draft.scheduled = true;
    draft.clock = at->value().substr(11, 5);
  }
  draft.mode = draft.scheduled ? PublishMode::Schedule : draft.form.IsActive ? PublishMode::Now : PublishMode::Draft;
  return draft;
}

errors::Result<> ArticleEditor::Exists(const context::Context& ctx, int64_t id) const {
  if (auto stored = articles_.GetByID(ctx, id); !stored) return errors::Fail(stored.error());
  return {};
}

models::Article ArticleEditor::ToStore(const ArticleDraft& draft) const {
  models::Article article = mapper::ConvertArticleFormToModel(draft.form);
  if (draft.markdown) article.Text = draft.html;
  if (!draft.stamped.empty()) article.PublishTime = draft.stamped;
  if (draft.scheduled) {
    article.IsActive = false;
    article.PublishTime = Moment(draft);
  }
  return article;
}

errors::Result<ArticleEditor::Preview> ArticleEditor::PreviewOf(const context::Context& ctx, const ArticleDraft& draft,
                                                                std::time_t now) const {
  Preview preview;
  preview.article = ToStore(draft);
  preview.article.PublishTime = ShownPublishTime(preview.article.PublishTime, now);
  if (draft.tag_ids.empty()) return preview;
  auto all = tags_.GetAll(ctx);
  if (!all) return errors::Fail(all.error());
  // In the order of the tag list.
  const std::unordered_set<int64_t> wanted(draft.tag_ids.begin(), draft.tag_ids.end());
  for (models::Tag& tag : *all) {
    if (wanted.contains(tag.ID)) preview.tags.push_back(std::move(tag));
  }
  return preview;
}

std::vector<std::string> ArticleEditor::TagWarnings(const ArticleDraft& draft) const {
  return helpers::TagBalanceMessages(draft.html);
}

}  // namespace article_edit
