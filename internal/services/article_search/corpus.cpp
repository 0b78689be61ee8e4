#include "internal/services/article_search/corpus.h"

#include "internal/helpers/datetime/datetime.h"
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

// Threads that read the texts while an index is built.
constexpr unsigned kBuildThreads = 2;

std::string TagNames(const std::vector<models::Tag>& tags) {
  std::string names;
  for (const models::Tag& tag : tags) {
    if (!names.empty()) names += '\n';
    names += tag.Tag;
  }
  return names;
}

}  // namespace

errors::Result<std::shared_ptr<const Corpus>> Corpus::Build(const std::vector<models::SearchDocument>& documents) {
  std::unordered_map<int64_t, Entry> entries;
  entries.reserve(documents.size());
  std::vector<std::string> tag_names;
  tag_names.reserve(documents.size());
  std::vector<search::Document> indexed;
  indexed.reserve(documents.size());
  for (const models::SearchDocument& document : documents) {
    auto time = helpers::ParseDateTime(document.PublishTime);
    if (!time) return errors::Fail(time.error());
    Entry entry{.shown = {.URL = document.URL,
                          .Title = document.Title,
                          .PublishTime = helpers::FormatDateStr(*time),
                          .PublishDate = helpers::FormatDateForm(*time),
                          .Tags = {},
                          .Snippet = {}},
                .text = search::HtmlToText(document.Text)};
    for (const models::Tag& tag : document.Tags) {
      entry.shown.Tags.push_back({.ID = tag.ID, .URL = tag.URL, .Tag = tag.Tag});
    }
    // Node-based: the text stays where it is while more entries come in.
    const std::string& text = entries.insert_or_assign(document.ID, std::move(entry)).first->second.text;
    const std::string& tags = tag_names.emplace_back(TagNames(document.Tags));
    indexed.push_back({.id = document.ID, .texts = {document.Title, document.PreviewText.String, tags, text}});
  }
  auto index = search::Index::Build(Fields(), indexed, kBuildThreads);
  if (!index) return errors::Fail(index.error());
  return std::shared_ptr<const Corpus>(new Corpus(std::move(*index), std::move(entries)));
}

interfaces::SearchOutcome Corpus::Find(std::string_view query, std::size_t page) const {
  constexpr std::size_t kPerPage = interfaces::kSearchResultsPerPage;
  const std::size_t offset = page > 1 ? (page - 1) * kPerPage : 0;
  search::Page found = index_.Search(query, offset, kPerPage);
  interfaces::SearchOutcome outcome{.status = found.status, .total = found.total, .results = {}};
  outcome.results.reserve(found.hits.size());
  for (const search::Hit& hit : found.hits) {
    const Entry& entry = entries_.at(hit.id);
    dto::SearchResultDTO& result = outcome.results.emplace_back(entry.shown);
    result.Snippet = index_.Snippet(found, entry.text);
  }
  return outcome;
}

}  // namespace article_search
