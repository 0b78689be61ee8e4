// Index::Search: the documents holding every required term are found by
// walking the terms' postings from the rarest, scored on the way; phrases
// and exclusions are then checked on those documents only.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#include "lib/search/detail/index_data.h"
#include "lib/search/detail/query.h"
#include "lib/search/detail/query_plan.h"
#include "lib/search/search.h"

namespace search {
namespace {

using detail::IndexData;
using detail::PostingCursor;

// BM25 for each field, weighted and summed, over `documents` documents.
class Scorer {
 public:
  // The factor k1 + 1 is folded into the weights once, leaving Score one multiplication and one
  // division per field.
  Scorer(const IndexData& index, double documents) : index_(index), documents_(documents) {
    for (std::size_t f = 0; f < index.fields.size(); ++f) weights_[f] = index.fields[f].weight * (detail::kK1 + 1);
  }

  // `df`: documents holding the term.
  double Idf(double df) const {
    // The index's term counts still include hidden documents while `documents_` leaves them out,
    // so `df` can exceed it. Uncapped, 12 of 10 documents would give log(11 / 12.5), below zero,
    // and a match would lower the score; capped at 10 it gives log(11 / 10.5), about 0.047.
    df = std::min(df, documents_);
    return std::log(1 + (documents_ - df + 0.5) / (df + 0.5));
  }

  double Score(const PostingCursor& cursor, double idf) const {
    // The norms lie in one flat array, a row of one value per field for each document, so the
    // cursor must already stand on a document.
    const float* norms = index_.length_norms.data() + std::size_t{cursor.document()} * index_.fields.size();
    double sum = 0;
    // Clearing the lowest set bit each round visits just the fields that hold the term: mask 0b101
    // gives field 0, then field 2.
    for (unsigned fields = cursor.fields(); fields != 0; fields &= fields - 1) {
      const int f = std::countr_zero(fields);
      const double tf = cursor.Count(static_cast<std::size_t>(f));
      // Repetition pays less and less: with a norm of 1.2, one occurrence earns 0.45 of the weight
      // and three earn 0.71.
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
  // Parallel to `cursors`. PhraseInDocument counts from the first word's position and does not
  // read the first entry.
  std::vector<uint32_t> offsets;
  bool excluded = false;
  bool phrase = true;  // else the words may stand anywhere in the document
};

// Whether the cursors, all on one document, hold the words at their offsets
// from one another in one field.
bool PhraseInDocument(Check& check, std::size_t field_count, std::vector<uint32_t>& starts) {
  uint8_t fields = 0xFF;
  // A bit that survives is a field holding every word, the only kind in which the phrase can
  // stand.
  for (const PostingCursor& cursor : check.cursors) fields &= cursor.fields();
  for (std::size_t f = 0; f < field_count; ++f) {
    if ((fields >> f & 1) == 0) continue;
    std::span<const uint32_t> first = check.cursors[0].Positions(f);
    // `starts` holds the first word's positions that may still begin the phrase; each further word
    // thins them out, and one left after the last word is an occurrence.
    starts.assign(first.begin(), first.end());
    for (std::size_t w = 1; w < check.cursors.size() && !starts.empty(); ++w) {
      std::span<const uint32_t> positions = check.cursors[w].Positions(f);
      // Both lists ascend, so `at` need not go back. With the first word at 3 and 10, the second
      // at 4 and 8 and an offset of 1, the start 3 finds 4 and stays, while 10 wants 11 and is
      // dropped.
      std::size_t kept = 0, at = 0;
      for (uint32_t start : starts) {
        // Added in 64 bits, since a wrapped 32-bit sum could equal a small position by accident.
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

// Cursors move only forwards, so callers must pass documents in ascending order. A false result
// may leave later cursors behind, and the next call's SkipTo brings them up. After a true one
// every cursor stands on `document`, which MatchAt needs for scoring.
bool Holds(Check& check, uint32_t document, std::size_t field_count, std::vector<uint32_t>& starts) {
  for (PostingCursor& cursor : check.cursors) {
    if (!cursor.SkipTo(document) || cursor.document() != document) return false;
  }
  return check.cursors.size() == 1 || !check.phrase || PhraseInDocument(check, field_count, starts);
}

// The cursors of one alternative of a unit, walked forwards over ascending
// documents.
struct Walk {
  // Points into the plan, which must outlive the walk.
  const detail::Alternative* alternative;
  Check check;
  std::vector<double> idfs;
};

struct Match {
  uint32_t inexact;
  double score;
};

// Whether the walk's terms are all in `document` (at their offsets for a
// phrase), and their score there.
std::optional<double> MatchAt(Walk& walk, uint32_t document, std::size_t field_count, std::vector<uint32_t>& starts,
                              const Scorer& scorer) {
  if (!Holds(walk.check, document, field_count, starts)) return std::nullopt;
  double score = 0;
  for (std::size_t t = 0; t < walk.check.cursors.size(); ++t) score += scorer.Score(walk.check.cursors[t], walk.idfs[t]);
  return score;
}

// The best way a unit matches `document`: fewest inexact words, then the
// highest score.
std::optional<Match> BestAt(std::vector<Walk>& walks, uint32_t document, std::size_t field_count,
                            std::vector<uint32_t>& starts, const Scorer& scorer) {
  std::optional<Match> best;
  for (Walk& walk : walks) {
    // An alternative with more inexact words cannot win, so its cursors are left behind until a
    // later document needs them. One with equally many is still tried, as its score may be higher.
    if (best && walk.alternative->inexact > best->inexact) continue;
    std::optional<double> score = MatchAt(walk, document, field_count, starts, scorer);
    if (!score) continue;
    if (!best || walk.alternative->inexact < best->inexact || *score > best->score) {
      // Alternatives compete and do not add up: a document matching two of them gets the score of
      // the better one.
      best = Match{walk.alternative->inexact, *score};
    }
  }
  return best;
}

}  // namespace

Page Index::Search(std::string_view text, std::size_t offset, std::size_t limit) const {
  return Search(text, offset, limit, Scope{});
}

Page Index::Search(std::string_view text, std::size_t offset, std::size_t limit, const Scope& scope) const {
  const IndexData& index = *data_;
  // The other index feeds the plan and the document count only; hits come from this index alone.
  const IndexData* beside = scope.beside != nullptr ? scope.beside->data_.get() : nullptr;
  Page page;
  detail::Stemmer stemmer;
  detail::Query query = detail::ParseQuery(text, stemmer);
  page.status = query.status;
  if (query.status != QueryStatus::kWords) return page;
  detail::Plan plan = detail::MakePlan(query, text, index, beside, scope.matching, stemmer);
  page.corrected = std::move(plan.corrected);
  // The first unit is read unconditionally below, so an empty plan has to stop here. The page then
  // carries its status and correction, but no marks and a total of 0.
  if (plan.nothing || plan.units.empty()) return page;
  page.marks = plan.marks;

  // Signed arithmetic in double, as unsigned subtraction could wrap. 1000 documents with 50
  // hidden, beside 60 with 10 left out, count as 950 + 50 = 1000.
  double documents = static_cast<double>(index.ids.size()) - static_cast<double>(scope.hidden.size());
  if (beside != nullptr) documents += static_cast<double>(beside->ids.size()) - static_cast<double>(scope.beside_hidden);
  const Scorer scorer(index, std::max(documents, 1.0));
  const std::size_t field_count = index.fields.size();
  auto walks_of = [&](const detail::Unit& unit) {
    std::vector<Walk> walks;
    for (const detail::Alternative& alternative : unit.alternatives) {
      Walk walk{&alternative, {}, {}};
      for (const detail::PlanTerm& term : alternative.terms) {
        walk.check.cursors.push_back(index.Cursor(term.term));
        walk.check.offsets.push_back(term.offset);
        walk.idfs.push_back(scorer.Idf(static_cast<double>(index.document_counts[term.term]) + term.beside_count));
      }
      walk.check.phrase = alternative.phrase;
      walks.push_back(std::move(walk));
    }
    return walks;
  };
  // Documents a unit can match at most: what orders the units, the
  // smallest giving the candidates.
  auto estimate = [&](const detail::Unit& unit) {
    // An alternative matches no more documents than its rarest term has: counts of 500 and 40 in
    // one alternative and 7 in another give 40 + 7 = 47.
    uint64_t sum = 0;
    for (const detail::Alternative& alternative : unit.alternatives) {
      uint32_t fewest = UINT32_MAX;
      for (const detail::PlanTerm& term : alternative.terms) fewest = std::min(fewest, index.document_counts[term.term]);
      sum += fewest;
    }
    return sum;
  };
  std::vector<const detail::Unit*> units;
  for (const detail::Unit& unit : plan.units) units.push_back(&unit);
  std::ranges::stable_sort(units, {}, [&](const detail::Unit* unit) { return estimate(*unit); });

  // Parallel arrays: `matches[i]` belongs to `candidates[i]`. Candidates stay ascending and unique
  // through every step below, as the forward-only cursors require.
  std::vector<uint32_t> candidates;
  std::vector<Match> matches;
  std::vector<uint32_t> starts;
  {
    // The first unit: every document of each alternative's rarest term,
    // kept where the alternative matches, the best way for each document.
    std::vector<Walk> walks = walks_of(*units[0]);
    // With one alternative the documents come in order, each once.
    const bool merge = walks.size() > 1;
    std::vector<std::pair<uint32_t, Match>> found;
    auto add = [&](uint32_t document, Match match) {
      if (merge) {
        found.push_back({document, match});
      } else {
        candidates.push_back(document);
        matches.push_back(match);
      }
    };
    for (Walk& walk : walks) {
      const auto& terms = walk.alternative->terms;
      std::size_t rarest = 0;
      for (std::size_t t = 1; t < terms.size(); ++t) {
        if (index.document_counts[terms[t].term] < index.document_counts[terms[rarest].term]) rarest = t;
      }
      // A cursor apart from the walk's own, which MatchAt moves by itself.
      PostingCursor cursor = index.Cursor(terms[rarest].term);
      while (cursor.Next()) {
        // For a single term the posting already proves the match, so it is scored from this cursor
        // directly.
        if (terms.size() == 1) {
          add(cursor.document(), {walk.alternative->inexact, scorer.Score(cursor, walk.idfs[0])});
          continue;
        }
        if (std::optional<double> score = MatchAt(walk, cursor.document(), field_count, starts, scorer)) {
          add(cursor.document(), {walk.alternative->inexact, *score});
        }
      }
    }
    if (merge) {
      // Sorting puts the best match of each document first, and `unique` keeps the first of each
      // run. Document 7 found with inexact 1 and score 3.0, and again with inexact 0 and score
      // 2.0, keeps the second.
      std::ranges::sort(found, [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second.inexact != b.second.inexact) return a.second.inexact < b.second.inexact;
        return a.second.score > b.second.score;
      });
      found.erase(std::unique(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                  found.end());
      candidates.reserve(found.size());
      matches.reserve(found.size());
      for (const auto& [document, match] : found) {
        candidates.push_back(document);
        matches.push_back(match);
      }
    }
  }
  // Each further unit keeps the candidates it matches.
  for (std::size_t u = 1; u < units.size() && !candidates.empty(); ++u) {
    std::vector<Walk> walks = walks_of(*units[u]);
    std::size_t kept = 0;
    if (walks.size() == 1 && walks[0].check.cursors.size() == 1) {
      // One word matched one way, most queries: the cursor walks along.
      PostingCursor& cursor = walks[0].check.cursors[0];
      const double idf = walks[0].idfs[0];
      const uint32_t inexact = walks[0].alternative->inexact;
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        // Once the postings run out no later candidate can match; the resize below drops the rest.
        if (!cursor.SkipTo(candidates[c])) break;
        if (cursor.document() != candidates[c]) continue;
        // `kept` is at most `c`, so compacting in place overwrites no candidate still to be read.
        candidates[kept] = candidates[c];
        matches[kept++] = {matches[c].inexact + inexact, matches[c].score + scorer.Score(cursor, idf)};
      }
      candidates.resize(kept);
      matches.resize(kept);
      continue;
    }
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      std::optional<Match> match = BestAt(walks, candidates[c], field_count, starts, scorer);
      if (!match) continue;
      candidates[kept] = candidates[c];
      matches[kept++] = {matches[c].inexact + match->inexact, matches[c].score + match->score};
    }
    candidates.resize(kept);
    matches.resize(kept);
  }

  std::vector<Check> exclusions;
  // Fresh cursors again, since the candidates are walked once more from the lowest.
  for (const detail::Alternative& excluded : plan.excluded) {
    Check check;
    check.excluded = true;
    check.phrase = excluded.phrase;
    for (const detail::PlanTerm& term : excluded.terms) {
      check.cursors.push_back(index.Cursor(term.term));
      check.offsets.push_back(term.offset);
    }
    exclusions.push_back(std::move(check));
  }
  std::size_t kept = 0;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    // `hidden` lists caller ids, not document numbers, hence the lookup; the binary search needs
    // it ascending.
    bool keep = scope.hidden.empty() || !std::ranges::binary_search(scope.hidden, index.ids[candidates[c]]);
    for (Check& check : exclusions) {
      if (!keep) break;
      if (Holds(check, candidates[c], field_count, starts)) keep = false;
    }
    if (!keep) continue;
    candidates[kept] = candidates[c];
    matches[kept++] = matches[c];
  }
  candidates.resize(kept);
  matches.resize(kept);
  // Counted after all filtering and before paging, so an offset past the end still reports the
  // full total.
  page.total = kept;

  if (offset >= kept || limit == 0) return page;
  // Comparing `limit` with what remains avoids overflow in offset + limit. With 25 kept, offset 20
  // and limit 10, `end` is 25 and the page has 5 hits.
  const std::size_t end = offset + std::min(limit, kept - offset);
  std::vector<uint32_t> order(kept);
  for (uint32_t i = 0; i < kept; ++i) order[i] = i;
  // Must agree with RanksBefore. The id settles ties, so that successive pages neither repeat nor
  // skip a hit.
  auto better = [&](uint32_t a, uint32_t b) {
    if (matches[a].inexact != matches[b].inexact) return matches[a].inexact < matches[b].inexact;
    if (matches[a].score != matches[b].score) return matches[a].score > matches[b].score;
    return index.ids[candidates[a]] < index.ids[candidates[b]];
  };
  // Earlier pages must be ranked too, to know which hits begin at `offset`; those past `end` stay
  // unsorted.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(end), order.end(), better);
  page.hits.reserve(end - offset);
  for (std::size_t i = offset; i < end; ++i) {
    const uint32_t at = order[i];
    page.hits.push_back({index.ids[candidates[at]], matches[at].score, matches[at].inexact});
  }
  return page;
}

}  // namespace search
