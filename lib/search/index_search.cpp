// Index::Search: the documents holding every required term are found by
// walking the terms' postings from the rarest, scored on the way; phrases
// and exclusions are then checked on those documents only.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "lib/search/detail/index_data.h"
#include "lib/search/detail/query.h"
#include "lib/search/search.h"

namespace search {
namespace {

using detail::IndexData;
using detail::PostingCursor;

// BM25 for each field, weighted and summed, over `documents` documents.
class Scorer {
 public:
  Scorer(const IndexData& index, double documents) : index_(index), documents_(documents) {
    for (std::size_t f = 0; f < index.fields.size(); ++f) weights_[f] = index.fields[f].weight * (detail::kK1 + 1);
  }

  // `df`: documents holding the term.
  double Idf(double df) const {
    df = std::min(df, documents_);
    return std::log(1 + (documents_ - df + 0.5) / (df + 0.5));
  }

  double Score(const PostingCursor& cursor, double idf) const {
    const float* norms = index_.length_norms.data() + std::size_t{cursor.document()} * index_.fields.size();
    double sum = 0;
    for (unsigned fields = cursor.fields(); fields != 0; fields &= fields - 1) {
      const int f = std::countr_zero(fields);
      const double tf = cursor.Count(static_cast<std::size_t>(f));
      sum += weights_[f] * tf / (tf + norms[f]);
    }
    return idf * sum;
  }

 private:
  const IndexData& index_;
  double documents_;
  std::array<double, detail::kMaxFields> weights_{};  // weight · (k1 + 1)
};

// A phrase to check, or an excluded word or phrase: one cursor per word.
struct Check {
  std::vector<PostingCursor> cursors;
  std::vector<uint32_t> offsets;
  bool excluded = false;
};

// Whether the cursors, all on one document, hold the words at their offsets
// from one another in one field.
bool PhraseInDocument(Check& check, std::size_t field_count, std::vector<uint32_t>& starts) {
  uint8_t fields = 0xFF;
  for (const PostingCursor& cursor : check.cursors) fields &= cursor.fields();
  for (std::size_t f = 0; f < field_count; ++f) {
    if ((fields >> f & 1) == 0) continue;
    std::span<const uint32_t> first = check.cursors[0].Positions(f);
    starts.assign(first.begin(), first.end());
    for (std::size_t w = 1; w < check.cursors.size() && !starts.empty(); ++w) {
      std::span<const uint32_t> positions = check.cursors[w].Positions(f);
      std::size_t kept = 0, at = 0;
      for (uint32_t start : starts) {
        const uint64_t wanted = uint64_t{start} + check.offsets[w];
        while (at < positions.size() && positions[at] < wanted) ++at;
        if (at < positions.size() && positions[at] == wanted) starts[kept++] = start;
      }
      starts.resize(kept);
    }
    if (!starts.empty()) return true;
  }
  return false;
}

bool Holds(Check& check, uint32_t document, std::size_t field_count, std::vector<uint32_t>& starts) {
  for (PostingCursor& cursor : check.cursors) {
    if (!cursor.SkipTo(document) || cursor.document() != document) return false;
  }
  return check.cursors.size() == 1 || PhraseInDocument(check, field_count, starts);
}

}  // namespace

Page Index::Search(std::string_view text, std::size_t offset, std::size_t limit) const {
  return Search(text, offset, limit, Scope{});
}

Page Index::Search(std::string_view text, std::size_t offset, std::size_t limit, const Scope& scope) const {
  const IndexData& index = *data_;
  const IndexData* beside = scope.beside != nullptr ? scope.beside->data_.get() : nullptr;
  Page page;
  detail::Stemmer stemmer;
  detail::Query query = detail::ParseQuery(text, stemmer);
  page.status = query.status;
  if (query.status != QueryStatus::kWords) return page;

  std::vector<uint32_t> required;
  std::vector<uint32_t> beside_counts;  // per required term: documents of the other index holding it
  std::vector<Check> checks;
  for (const detail::Clause& clause : query.clauses) {
    Check check;
    check.excluded = clause.excluded;
    bool found = true;
    for (const detail::QueryWord& word : clause.words) {
      std::optional<uint32_t> term = index.dictionary.Find(word.key);
      if (!term) {
        found = false;
        break;
      }
      check.cursors.push_back(index.Cursor(*term));
      check.offsets.push_back(word.offset);
      if (!clause.excluded && std::ranges::find(required, *term) == required.end()) {
        required.push_back(*term);
        std::optional<uint32_t> other = beside != nullptr ? beside->dictionary.Find(word.key) : std::nullopt;
        beside_counts.push_back(other ? beside->document_counts[*other] : 0);
      }
    }
    // A required word the index lacks matches nothing; an excluded one
    // leaves nothing out.
    if (!found && !clause.excluded) return page;
    if (found && (clause.excluded || clause.words.size() > 1)) checks.push_back(std::move(check));
  }
  page.marks = required;

  // Documents holding a term, in both indexes (page.marks keeps the order
  // of beside_counts).
  auto df = [&](uint32_t term) {
    const auto at = static_cast<std::size_t>(std::ranges::find(page.marks, term) - page.marks.begin());
    return static_cast<double>(index.document_counts[term]) + beside_counts[at];
  };
  // The rarest term gives the candidates; each further term keeps those it holds.
  std::ranges::sort(required, {}, [&](uint32_t term) { return index.document_counts[term]; });
  double documents = static_cast<double>(index.ids.size()) - static_cast<double>(scope.hidden.size());
  if (beside != nullptr) documents += static_cast<double>(beside->ids.size()) - static_cast<double>(scope.beside_hidden);
  const Scorer scorer(index, std::max(documents, 1.0));
  std::vector<uint32_t> candidates;
  std::vector<double> scores;
  {
    PostingCursor cursor = index.Cursor(required[0]);
    const double idf = scorer.Idf(df(required[0]));
    while (cursor.Next()) {
      candidates.push_back(cursor.document());
      scores.push_back(scorer.Score(cursor, idf));
    }
  }
  for (std::size_t t = 1; t < required.size() && !candidates.empty(); ++t) {
    PostingCursor cursor = index.Cursor(required[t]);
    const double idf = scorer.Idf(df(required[t]));
    std::size_t kept = 0;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      if (!cursor.SkipTo(candidates[c])) break;
      if (cursor.document() != candidates[c]) continue;
      candidates[kept] = candidates[c];
      scores[kept++] = scores[c] + scorer.Score(cursor, idf);
    }
    candidates.resize(kept);
    scores.resize(kept);
  }

  std::vector<uint32_t> starts;
  std::size_t kept = 0;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    bool keep = scope.hidden.empty() || !std::ranges::binary_search(scope.hidden, index.ids[candidates[c]]);
    for (Check& check : checks) {
      if (!keep) break;
      if (Holds(check, candidates[c], index.fields.size(), starts) == check.excluded) {
        keep = false;
        break;
      }
    }
    if (!keep) continue;
    candidates[kept] = candidates[c];
    scores[kept++] = scores[c];
  }
  candidates.resize(kept);
  scores.resize(kept);
  page.total = kept;

  if (offset >= kept || limit == 0) return page;
  const std::size_t end = offset + std::min(limit, kept - offset);
  std::vector<uint32_t> order(kept);
  for (uint32_t i = 0; i < kept; ++i) order[i] = i;
  auto better = [&](uint32_t a, uint32_t b) {
    if (scores[a] != scores[b]) return scores[a] > scores[b];
    return index.ids[candidates[a]] < index.ids[candidates[b]];
  };
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(end), order.end(), better);
  page.hits.reserve(end - offset);
  for (std::size_t i = offset; i < end; ++i) page.hits.push_back({index.ids[candidates[order[i]]], scores[order[i]]});
  return page;
}

}  // namespace search
