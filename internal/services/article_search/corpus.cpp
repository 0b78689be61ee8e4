#include "internal/services/article_search/corpus.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "internal/helpers/datetime/datetime.h"
#include "internal/services/article_search/shown_match.h"
#include "lib/search/html_to_text.h"

namespace article_search {
namespace {

// A word in the title counts most, then one in a tag name, then in the
// preview, then in the text.
const std::vector<search::Field>& Fields() {
  static const std::vector<search::Field> fields = {
      {"title", 3.0}, {"preview", 1.5}, {"tags", 2.0}, {"text", 1.0}};
  return fields;
}

// Threads that read the texts while the index of all articles is built.
constexpr unsigned kBuildThreads = 2;

// The index of changed articles grows to this share of all of them (and at
// least kMinChanged articles) before a whole build is due.
constexpr std::size_t kChangedShare = 16;
constexpr std::size_t kMinChanged = 64;

std::string TagNames(const std::vector<models::Tag>& tags) {
  std::string names;
  for (const models::Tag& tag : tags) {
    if (!names.empty()) names += '\n';
    names += tag.Tag;
  }
  return names;
}

void Mix(uint64_t& hash, std::string_view text) {
  hash ^= std::hash<std::string_view>{}(text) + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
  hash ^= text.size() * 0xFF51AFD7ED558CCDULL;
}

uint64_t Fingerprint(const models::SearchDocument& document) {
  uint64_t hash = 0;
  for (std::string_view part : {std::string_view(document.URL), std::string_view(document.PublishTime),
                                std::string_view(document.Title), std::string_view(document.PreviewText.String),
                                std::string_view(document.Text)}) {
    Mix(hash, part);
  }
  for (const models::Tag& tag : document.Tags) {
    Mix(hash, std::to_string(tag.ID));
    Mix(hash, tag.URL);
    Mix(hash, tag.Tag);
  }
  return hash;
}

bool Holds(const std::vector<int64_t>& sorted, int64_t id) { return std::ranges::binary_search(sorted, id); }

}  // namespace

errors::Result<std::shared_ptr<const Corpus::Entry>> Corpus::MakeEntry(const models::SearchDocument& document) {
  auto time = helpers::ParseDateTime(document.PublishTime);
  if (!time) return errors::Fail(time.error());
  auto entry = std::make_shared<Entry>(Entry{.shown = {.URL = document.URL,
                                                       .Title = document.Title,
                                                       .PublishTime = helpers::FormatDateStr(*time),
                                                       .PublishDate = helpers::FormatDateForm(*time),
                                                       .Tags = {},
                                                       .TitleHTML = {},
                                                       .Snippet = {}},
                                             .text = search::HtmlToText(document.Text),
                                             .preview = document.PreviewText.String,
                                             .tag_names = TagNames(document.Tags),
                                             .fingerprint = Fingerprint(document)});
  for (const models::Tag& tag : document.Tags) {
    entry->shown.Tags.push_back({.ID = tag.ID, .URL = tag.URL, .Tag = tag.Tag});
  }
  return std::shared_ptr<const Entry>(std::move(entry));
}

errors::Result<Corpus::Entries> Corpus::Applied(const std::vector<models::SearchDocument>& read,
                                                const Changes& changes) const {
  Entries entries = entries_;
  for (int64_t id : changes.removed) entries.erase(id);
  for (const models::SearchDocument& document : read) {
    if (!std::ranges::binary_search(changes.changed, document.ID)) continue;
    auto entry = MakeEntry(document);
    if (!entry) return errors::Fail(entry.error());
    entries.insert_or_assign(document.ID, std::move(*entry));
  }
  return entries;
}

search::Document Corpus::Indexed(int64_t id, const Entry& entry) {
  return {.id = id, .texts = {entry.shown.Title, entry.preview, entry.tag_names, entry.text}};
}

errors::Result<std::shared_ptr<const Corpus>> Corpus::BuildFrom(Entries entries, std::vector<int64_t> ids) {
  std::vector<search::Document> indexed;
  indexed.reserve(ids.size());
  for (int64_t id : ids) indexed.push_back(Indexed(id, *entries.at(id)));
  auto index = search::Index::Build(Fields(), indexed, kBuildThreads);
  if (!index) return errors::Fail(index.error());
  std::shared_ptr<Corpus> corpus(new Corpus(std::move(*index)));
  std::ranges::sort(ids);
  corpus->all_ids_ = std::make_shared<const std::vector<int64_t>>(std::move(ids));
  corpus->entries_ = std::move(entries);
  return std::shared_ptr<const Corpus>(std::move(corpus));
}

errors::Result<std::shared_ptr<const Corpus>> Corpus::Build(const std::vector<models::SearchDocument>& documents) {
  Entries entries;
  entries.reserve(documents.size());
  // In the order read, newest first, as the index always had them.
  std::vector<int64_t> ids;
  ids.reserve(documents.size());
  for (const models::SearchDocument& document : documents) {
    auto entry = MakeEntry(document);
    if (!entry) return errors::Fail(entry.error());
    if (!entries.insert_or_assign(document.ID, std::move(*entry)).second) continue;
    ids.push_back(document.ID);
  }
  return BuildFrom(std::move(entries), std::move(ids));
}

errors::Result<std::shared_ptr<const Corpus>> Corpus::Rebuild(const std::vector<models::SearchDocument>& read,
                                                              const Changes& changes) const {
  auto entries = Applied(read, changes);
  if (!entries) return errors::Fail(entries.error());
  std::vector<int64_t> ids;
  ids.reserve(entries->size());
  for (const auto& [id, entry] : *entries) ids.push_back(id);
  std::ranges::sort(ids, std::greater<>());  // newest first, near enough
  return BuildFrom(std::move(*entries), std::move(ids));
}

Corpus::Changes Corpus::Compare(const std::vector<models::SearchDocument>& documents) const {
  Changes changes;
  std::vector<int64_t> seen;
  seen.reserve(documents.size());
  for (const models::SearchDocument& document : documents) {
    seen.push_back(document.ID);
    auto held = entries_.find(document.ID);
    if (held == entries_.end() || held->second->fingerprint != Fingerprint(document)) {
      changes.changed.push_back(document.ID);
    }
  }
  std::ranges::sort(seen);
  for (const auto& [id, entry] : entries_) {
    if (!std::ranges::binary_search(seen, id)) changes.removed.push_back(id);
  }
  std::ranges::sort(changes.changed);
  changes.changed.erase(std::unique(changes.changed.begin(), changes.changed.end()), changes.changed.end());
  std::ranges::sort(changes.removed);
  return changes;
}

Corpus::Changes Corpus::Compare(const std::vector<models::SearchDocument>& read,
                                const std::vector<int64_t>& touched) const {
  Changes changes;
  std::vector<int64_t> seen;
  for (const models::SearchDocument& document : read) {
    seen.push_back(document.ID);
    auto held = entries_.find(document.ID);
    if (held == entries_.end() || held->second->fingerprint != Fingerprint(document)) {
      changes.changed.push_back(document.ID);
    }
  }
  std::ranges::sort(seen);
  for (int64_t id : touched) {
    if (entries_.contains(id) && !std::ranges::binary_search(seen, id)) changes.removed.push_back(id);
  }
  std::ranges::sort(changes.changed);
  changes.changed.erase(std::unique(changes.changed.begin(), changes.changed.end()), changes.changed.end());
  std::ranges::sort(changes.removed);
  changes.removed.erase(std::unique(changes.removed.begin(), changes.removed.end()), changes.removed.end());
  return changes;
}

bool Corpus::Takes(const Changes& changes) const {
  std::vector<int64_t> changed;
  std::ranges::set_union(changed_ids_, changes.changed, std::back_inserter(changed));
  return changed.size() <= std::max(kMinChanged, all_ids_->size() / kChangedShare);
}

errors::Result<std::shared_ptr<const Corpus>> Corpus::Update(const std::vector<models::SearchDocument>& read,
                                                             const Changes& changes) const {
  auto entries = Applied(read, changes);
  if (!entries) return errors::Fail(entries.error());
  std::shared_ptr<Corpus> corpus(new Corpus(all_));
  corpus->all_ids_ = all_ids_;
  corpus->entries_ = std::move(*entries);
  // Changed before or now, and still published.
  std::vector<int64_t> changed;
  std::ranges::set_union(changed_ids_, changes.changed, std::back_inserter(changed));
  std::ranges::set_difference(changed, changes.removed, std::back_inserter(corpus->changed_ids_));
  std::vector<int64_t> gone;
  std::ranges::set_union(changed, changes.removed, std::back_inserter(gone));
  std::ranges::set_union(hidden_, gone, std::back_inserter(corpus->hidden_));
  std::erase_if(corpus->hidden_, [&](int64_t id) { return !Holds(*all_ids_, id); });
  if (!corpus->changed_ids_.empty()) {
    std::vector<search::Document> indexed;
    indexed.reserve(corpus->changed_ids_.size());
    for (int64_t id : corpus->changed_ids_) indexed.push_back(Indexed(id, *corpus->entries_.at(id)));
    auto index = search::Index::Build(Fields(), indexed, 1, &all_);
    if (!index) return errors::Fail(index.error());
    corpus->changed_.emplace(std::move(*index));
  }
  return std::shared_ptr<const Corpus>(std::move(corpus));
}

interfaces::SearchOutcome Corpus::Find(std::string_view query, std::size_t page, search::Matching matching) const {
  constexpr std::size_t kPerPage = interfaces::kSearchResultsPerPage;
  const std::size_t offset = page > 1 ? (page - 1) * kPerPage : 0;
  struct Shown {
    search::Hit hit;
    const search::Index* index;
    const search::Page* page;
  };
  std::vector<Shown> shown;
  search::Page found_all, found_changed;
  if (!changed_) {
    found_all = all_.Search(query, offset, kPerPage,
                            {.hidden = hidden_, .beside = nullptr, .beside_hidden = 0, .matching = matching});
    for (const search::Hit& hit : found_all.hits) shown.push_back({hit, &all_, &found_all});
  } else {
    // Both rankings up to the page asked, merged.
    const std::size_t end = offset + kPerPage;
    found_all =
        all_.Search(query, 0, end, {.hidden = hidden_, .beside = &*changed_, .beside_hidden = 0, .matching = matching});
    found_changed = changed_->Search(
        query, 0, end, {.hidden = {}, .beside = &all_, .beside_hidden = hidden_.size(), .matching = matching});
    for (const search::Hit& hit : found_all.hits) shown.push_back({hit, &all_, &found_all});
    for (const search::Hit& hit : found_changed.hits) shown.push_back({hit, &*changed_, &found_changed});
    std::ranges::sort(shown, [](const Shown& a, const Shown& b) { return search::RanksBefore(a.hit, b.hit); });
    shown.erase(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(std::min(offset, shown.size())));
    if (shown.size() > kPerPage) shown.resize(kPerPage);
  }
  interfaces::SearchOutcome outcome{.status = found_all.status,
                                    .total = found_all.total + found_changed.total,
                                    .results = {},
                                    .shown_query = found_all.corrected,
                                    .other_layout = false};
  outcome.results.reserve(shown.size());
  for (const Shown& one : shown) {
    const Entry& entry = *entries_.at(one.hit.id);
    dto::SearchResultDTO& result = outcome.results.emplace_back(entry.shown);
    ShownMatch match = ShowMatch(*one.index, *one.page, entry.shown.Title, entry.preview, entry.text);
    result.TitleHTML = std::move(match.title);
    result.Snippet = std::move(match.snippet);
  }
  return outcome;
}

std::size_t Corpus::IndexBytes() const { return all_.MemoryBytes() + (changed_ ? changed_->MemoryBytes() : 0); }

}  // namespace article_search
