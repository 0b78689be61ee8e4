#pragma once

// Full-text search over a fixed set of documents, Russian and English: an
// inverted index built in memory from all documents at once, queries with
// phrases and exclusions, BM25 ranking over weighted fields, and snippets
// with the matched words marked. See lib/search/README.md.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"

namespace search {

namespace detail {
struct IndexData;
}

// A field every document has, such as a title or a text, with the weight of
// a match in it.
struct Field {
  std::string name;
  double weight = 1.0;
};

// One document: its texts, one per field in the order of the fields (missing
// ones at the end are empty). The texts are read while the index is built
// and not kept.
struct Document {
  int64_t id = 0;
  std::vector<std::string_view> texts;
};

struct Hit {
  int64_t id = 0;
  double score = 0;
  // 0 when every word matched as typed; otherwise, per word, 1 for a word
  // found as the start of a longer one and 2 for a corrected word, summed.
  uint32_t inexact = 0;
};

// The order of results: fewer inexact words first, then the higher score,
// then the smaller id.
inline bool RanksBefore(const Hit& a, const Hit& b) {
  if (a.inexact != b.inexact) return a.inexact < b.inexact;
  if (a.score != b.score) return a.score > b.score;
  return a.id < b.id;
}

// How the words of a query match the index's terms.
enum class Matching {
  // A word finds the words of its stem (and spellings of them: "ё" and "е",
  // "хэш" and "хеш", "тайм-аут", "таймаут" and "тайм аут").
  kExact,
  // Also: a word of 5 letters or more the index lacks finds the terms one
  // edit away (two from 9 letters on); the query's last word of 3 letters or
  // more finds the terms it starts. Both rank below exact matches.
  kForgiving,
};

enum class QueryStatus {
  kWords,           // something to look for, whether found or not
  kEmpty,           // no words at all (blank, punctuation, a lone "-")
  kStopWordsOnly,   // only words too common to look for ("и", "the")
  kExclusionsOnly,  // only words to leave out ("-go")
};

struct Page {
  QueryStatus status = QueryStatus::kEmpty;
  std::size_t total = 0;  // documents that match
  std::vector<Hit> hits;  // the asked part of the ranking
  // The query's words as the index knows them, for Snippet.
  std::vector<uint32_t> marks;
  // With kForgiving, when a word was corrected: the query with each
  // corrected word replaced by the one it was read as ("горутны каналы" →
  // "горутины каналы"); empty otherwise.
  std::string corrected;
};

class Index;

// How a search of one index takes part in a search of two, an index of the
// documents that changed searched beside an older one: the documents it
// leaves out, and the other index, whose documents and terms count in
// BM25's idf as this one's do, so that the scores of both compare.
struct Scope {
  std::span<const int64_t> hidden;  // ids of this index's documents, ascending, each once
  const Index* beside = nullptr;
  std::size_t beside_hidden = 0;  // how many documents the other one's search leaves out
  Matching matching = Matching::kExact;
};

// Immutable once built; any number of threads may search it at once. Copies
// share the same data.
class Index {
 public:
  // Fails on no fields or more than 8, a weight that is not a positive
  // number, a document with more texts than fields, an id given twice, or a
  // text of more than 536,870,911 words. `threads` read the texts, the
  // calling thread one of them; the index is the same for any number.
  // With `averages_from`, the texts' lengths are weighed against that
  // index's average lengths instead of their own (an index of a few changed
  // documents, searched beside the one of all the others).
  static errors::Result<Index> Build(std::vector<Field> fields, std::span<const Document> documents,
                                     unsigned threads = 1, const Index* averages_from = nullptr);

  // Documents holding every word and phrase of the query and none of its
  // excluded ones, best first (RanksBefore); `total` counts them all,
  // `hits` holds at most `limit` of them from `offset` on.
  Page Search(std::string_view query, std::size_t offset = 0, std::size_t limit = 10) const;
  // The same within `scope`: hidden documents are as if absent.
  Page Search(std::string_view query, std::size_t offset, std::size_t limit, const Scope& scope) const;

  // HTML for a result: about `max_chars` characters of `text` around the
  // part with the most of the page's words, cut at word boundaries with "…"
  // where cut, escaped, each matched word in <mark>…</mark>. Any word with
  // the same stem as a query word is marked. Without a match, the start of
  // the text. `text` is the document's plain text as given to Build.
  std::string Snippet(const Page& page, std::string_view text, std::size_t max_chars = 200) const;
  // The same snippet with how many distinct query terms it marks, so that a
  // caller holding several texts of a document can show the one that marks
  // most.
  struct MarkedSnippet {
    std::string html;
    int terms = 0;
  };
  MarkedSnippet SnippetWithTerms(const Page& page, std::string_view text, std::size_t max_chars = 200) const;

  std::size_t DocumentCount() const;
  std::size_t TermCount() const;
  // Bytes the index holds (its arrays' capacities).
  std::size_t MemoryBytes() const;

 private:
  explicit Index(std::shared_ptr<const detail::IndexData> data) : data_(std::move(data)) {}
  std::shared_ptr<const detail::IndexData> data_;
};

}  // namespace search
