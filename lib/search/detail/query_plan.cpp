#include "lib/search/detail/query_plan.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "lib/search/detail/stem_order.h"
#include "lib/search/detail/stop_words.h"

namespace search::detail {
namespace {

// Words shorter than this are never corrected; from the second, two edits.
constexpr std::size_t kMinCorrectedLetters = 5;
constexpr std::size_t kTwoEditLetters = 9;
// The last word finds the terms it starts from this length on.
constexpr std::size_t kMinPrefixLetters = 3;
// The most stems a misspelt word is read as, and a prefix is read as.
constexpr std::size_t kMaxCorrections = 4;
constexpr std::size_t kMaxPrefixStems = 8;
// The most ways a unit can match (a phrase of several inexact words).
constexpr std::size_t kMaxAlternatives = 16;
// A word is read as two joined ones ("таймаут") with halves this long.
constexpr std::size_t kMinHalfLetters = 3;

constexpr uint32_t kPrefixInexact = 1;
constexpr uint32_t kCorrectedInexact = 2;

// A way a query word may match: the stem to look up, and how inexact.
struct Option {
  TermKey key;
  uint32_t inexact = 0;
};

// A stem of either index a word may be read as, with the documents of both
// holding its term.
struct Candidate {
  std::string stem;
  uint32_t edits = 0;
  uint32_t documents = 0;
};

std::size_t ByteOfLetter(std::string_view folded, std::size_t letter) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < folded.size(); ++at) {
    if ((static_cast<unsigned char>(folded[at]) & 0xC0) != 0x80 && seen++ == letter) return at;
  }
  return at;
}

class Planner {
 public:
  Planner(const IndexData& index, const IndexData* beside, Matching matching, Stemmer& stemmer)
      : index_(index), beside_(beside), matching_(matching), stemmer_(stemmer) {}

  Plan Make(const Query& query, std::string_view text) {
    Plan plan;
    struct Part {
      Unit unit;
      const QueryWord* word;  // of a one-word clause
    };
    std::vector<Part> parts;
    std::size_t last_required = query.clauses.size();
    if (!query.clauses.empty() && !query.clauses.back().excluded) last_required = query.clauses.size() - 1;
    for (std::size_t c = 0; c < query.clauses.size(); ++c) {
      const Clause& clause = query.clauses[c];
      if (clause.excluded) {
        Alternative excluded{.terms = {}, .phrase = clause.words.size() > 1, .inexact = 0};
        for (const QueryWord& word : clause.words) {
          std::optional<uint32_t> term = index_.dictionary.Find(word.key);
          if (!term) break;
          excluded.terms.push_back({*term, word.offset, 0});
        }
        // An excluded word the index lacks leaves nothing out.
        if (excluded.terms.size() == clause.words.size()) plan.excluded.push_back(std::move(excluded));
        continue;
      }
      Unit unit = ClauseUnit(clause, c == last_required);
      parts.push_back({std::move(unit), clause.words.size() == 1 ? &clause.words.front() : nullptr});
    }

    // Two neighbouring words that are also one word ("тайм аут", "таймаут").
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (p + 1 < parts.size() && parts[p].word != nullptr && parts[p + 1].word != nullptr) {
        if (auto merged = Joined(parts[p], parts[p + 1])) {
          plan.units.push_back(std::move(*merged));
          ++p;
          continue;
        }
      }
      plan.units.push_back(std::move(parts[p].unit));
    }
    // A unit the same as one before ("канал каналы") counts once.
    std::vector<Unit> units;
    for (Unit& unit : plan.units) {
      if (unit.alternatives.empty()) plan.nothing = true;
      const bool seen = std::ranges::any_of(units, [&](const Unit& other) { return Same(other, unit); });
      if (!seen) units.push_back(std::move(unit));
    }
    plan.units = std::move(units);
    for (const Unit& unit : plan.units) {
      for (const Alternative& alternative : unit.alternatives) {
        for (const PlanTerm& term : alternative.terms) {
          if (std::ranges::find(plan.marks, term.term) == plan.marks.end()) plan.marks.push_back(term.term);
        }
      }
    }
    plan.corrected = Corrected(text);
    return plan;
  }

 private:
  struct Correction {
    std::size_t begin, end;
    std::string surface;
  };

  std::optional<uint32_t> TermIn(const IndexData* data, const TermKey& key) const {
    return data != nullptr ? data->dictionary.Find(key) : std::nullopt;
  }
  uint32_t CountIn(const IndexData* data, const TermKey& key) const {
    std::optional<uint32_t> term = TermIn(data, key);
    return term ? data->document_counts[*term] : 0;
  }
  uint32_t Documents(const TermKey& key) const { return CountIn(&index_, key) + CountIn(beside_, key); }
  bool Known(const TermKey& key) const { return TermIn(&index_, key) || TermIn(beside_, key); }

  static bool Same(const Unit& a, const Unit& b) {
    if (a.alternatives.size() != 1 || b.alternatives.size() != 1) return false;
    const Alternative &x = a.alternatives[0], &y = b.alternatives[0];
    if (x.phrase != y.phrase || x.inexact != y.inexact || x.terms.size() != y.terms.size()) return false;
    for (std::size_t t = 0; t < x.terms.size(); ++t) {
      if (x.terms[t].term != y.terms[t].term || x.terms[t].offset != y.terms[t].offset) return false;
    }
    return true;
  }

  // Candidates from both indexes, best first: fewer edits, more documents, the stem.
  std::vector<Candidate> Ranked(std::vector<Candidate> candidates, std::size_t keep) const {
    std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
      if (a.edits != b.edits) return a.edits < b.edits;
      if (a.documents != b.documents) return a.documents > b.documents;
      return a.stem < b.stem;
    });
    auto same_stem = [](const Candidate& a, const Candidate& b) { return a.stem == b.stem; };
    candidates.erase(std::unique(candidates.begin(), candidates.end(), same_stem), candidates.end());
    if (candidates.size() > keep) candidates.resize(keep);
    return candidates;
  }

  std::vector<Candidate> Prefixed(const QueryWord& word) const {
    // A short prefix starts thousands of stems: they are ranked as views,
    // and only the kept ones copied.
    struct Started {
      std::string_view stem;
      uint32_t documents;
    };
    std::vector<Started> started;
    for (const IndexData* data : {&index_, beside_}) {
      if (data == nullptr) continue;
      const IndexData* other = data == &index_ ? beside_ : &index_;
      const std::optional<uint32_t> own = TermIn(data, word.key);
      for (uint32_t number : data->dictionary.StartingWith(word.folded)) {
        const uint32_t term = data->dictionary.TermOf(number);
        // The word's own term is matched exactly already.
        if (term == own) continue;
        const std::string_view stem = data->dictionary.Stem(number);
        std::optional<uint32_t> there = other != nullptr ? other->dictionary.Find(stem) : std::nullopt;
        started.push_back({stem, data->document_counts[term] + (there ? other->document_counts[*there] : 0)});
      }
    }
    std::ranges::sort(started, [](const Started& a, const Started& b) {
      if (a.documents != b.documents) return a.documents > b.documents;
      return a.stem < b.stem;
    });
    std::vector<Candidate> candidates;
    for (const Started& s : started) {
      if (!candidates.empty() && candidates.back().stem == s.stem) continue;
      if (candidates.size() == kMaxPrefixStems) break;
      candidates.push_back({std::string(s.stem), 0, s.documents});
    }
    return candidates;
  }

  std::vector<Candidate> Corrections(const QueryWord& word) const {
    const uint32_t edits = word.letters >= kTwoEditLetters ? 2 : 1;
    const std::u32string letters = CodePointsOf(word.key.stem);
    std::vector<Candidate> candidates;
    std::vector<NearStem> near;
    for (const IndexData* data : {&index_, beside_}) {
      if (data == nullptr) continue;
      near.clear();
      data->dictionary.Near(letters, edits, near);
      for (const NearStem& stem : near) {
        TermKey key{std::string(data->dictionary.Stem(stem.stem)), {}};
        candidates.push_back({key.stem, stem.edits, Documents(key)});
      }
    }
    if (candidates.empty()) return candidates;
    const uint32_t fewest = std::ranges::min(candidates, {}, &Candidate::edits).edits;
    std::erase_if(candidates, [&](const Candidate& c) { return c.edits != fewest; });
    return Ranked(std::move(candidates), kMaxCorrections);
  }

  // How a corrected word shows: of the term's most frequent forms in
  // either index, the nearest to the word typed (the same for both searches).
  std::string Surface(const TermKey& key, std::string_view typed) const {
    const std::u32string letters = CodePointsOf(typed);
    std::string best;
    uint32_t best_edits = UINT32_MAX;
    for (const IndexData* data : {&index_, beside_}) {
      std::optional<uint32_t> term = TermIn(data, key);
      if (!term) continue;
      std::string_view forms = data->Surface(*term);
      while (!forms.empty()) {
        const std::size_t space = std::min(forms.find(' '), forms.size());
        const std::string_view form = forms.substr(0, space);
        forms.remove_prefix(std::min(space + 1, forms.size()));
        const uint32_t edits = EditDistance(CodePointsOf(form), letters);
        if (edits < best_edits || (edits == best_edits && form < best)) {
          best = form;
          best_edits = edits;
        }
      }
    }
    return best.empty() ? key.stem : best;
  }

  std::vector<Option> Options(const QueryWord& word, bool last) {
    std::vector<Option> options;
    if (word.key.stem.empty()) return options;  // too long to be indexed
    const bool known = Known(word.key);
    if (known) options.push_back({word.key, 0});
    if (matching_ != Matching::kForgiving) return options;
    if (last && word.letters >= kMinPrefixLetters) {
      for (Candidate& c : Prefixed(word)) options.push_back({{std::move(c.stem), {}}, kPrefixInexact});
    }
    // A word found as it is, or as the start of others, is not corrected.
    if (!options.empty() || word.letters < kMinCorrectedLetters) return options;
    std::vector<Candidate> corrections = Corrections(word);
    for (Candidate& c : corrections) options.push_back({{std::move(c.stem), {}}, kCorrectedInexact});
    if (!options.empty()) corrections_.push_back({word.begin, word.end, Surface(options.front().key, word.folded)});
    return options;
  }

  static void AddAlternative(Unit& unit, Alternative alternative) {
    for (Alternative& held : unit.alternatives) {
      const bool same = held.phrase == alternative.phrase && held.terms.size() == alternative.terms.size() &&
                        std::ranges::equal(held.terms, alternative.terms, [](const PlanTerm& a, const PlanTerm& b) {
                          return a.term == b.term && a.offset == b.offset;
                        });
      if (same) {
        held.inexact = std::min(held.inexact, alternative.inexact);
        return;
      }
    }
    if (unit.alternatives.size() < kMaxAlternatives) unit.alternatives.push_back(std::move(alternative));
  }

  Unit ClauseUnit(const Clause& clause, bool last_clause) {
    std::vector<Alternative> alternatives(1);
    alternatives[0].phrase = clause.words.size() > 1;
    for (std::size_t w = 0; w < clause.words.size(); ++w) {
      const QueryWord& word = clause.words[w];
      std::vector<Option> options = Options(word, last_clause && w + 1 == clause.words.size());
      std::vector<Alternative> longer;
      for (const Alternative& alternative : alternatives) {
        for (const Option& option : options) {
          std::optional<uint32_t> term = index_.dictionary.Find(option.key);
          if (!term || longer.size() >= kMaxAlternatives) continue;
          Alternative next = alternative;
          next.terms.push_back({*term, word.offset, CountIn(beside_, option.key)});
          next.inexact += option.inexact;
          longer.push_back(std::move(next));
        }
      }
      alternatives = std::move(longer);
    }
    Unit unit;
    for (Alternative& alternative : alternatives) AddAlternative(unit, std::move(alternative));
    // Spelt as one word: a phrase of two words ("тайм-аут") as their join,
    // a word the indexes lack as two words that join into it ("таймаут").
    if (clause.words.size() == 2 && clause.words[1].offset == 1) {
      if (auto joined = OneTerm(clause.words[0].folded + clause.words[1].folded, clause.words[0].script)) {
        AddAlternative(unit, {.terms = {*joined}, .phrase = false, .inexact = 0});
      }
    } else if (clause.words.size() == 1) {
      AddSplits(unit, clause.words[0]);
    }
    return unit;
  }

  std::optional<PlanTerm> OneTerm(const std::string& folded, Script script) {
    if (IsStopWord(folded)) return std::nullopt;
    TermKey key = KeyOf(folded, script, stemmer_);
    std::optional<uint32_t> term = index_.dictionary.Find(key);
    if (!term) return std::nullopt;
    return PlanTerm{*term, 0, CountIn(beside_, key)};
  }

  // Only for a word the indexes lack: where the texts hyphenate it, they
  // hold it whole too (see Index::Build).
  void AddSplits(Unit& unit, const QueryWord& word) {
    if (word.key.stem.empty() || word.letters < 2 * kMinHalfLetters || Known(word.key)) return;
    for (std::size_t letter = kMinHalfLetters; letter + kMinHalfLetters <= word.letters; ++letter) {
      const std::size_t at = ByteOfLetter(word.folded, letter);
      std::optional<PlanTerm> first = OneTerm(word.folded.substr(0, at), word.script);
      if (!first) continue;
      std::optional<PlanTerm> second = OneTerm(word.folded.substr(at), word.script);
      if (!second) continue;
      second->offset = 1;
      AddAlternative(unit, {.terms = {*first, *second}, .phrase = true, .inexact = 0});
    }
  }

  // The unit of two one-word clauses whose words join into a term.
  std::optional<Unit> Joined(const auto& a, const auto& b) {
    auto single_terms = [](const Unit& unit) {
      return std::ranges::all_of(unit.alternatives, [](const Alternative& x) { return x.terms.size() == 1; });
    };
    if (!single_terms(a.unit) || !single_terms(b.unit)) return std::nullopt;
    std::optional<PlanTerm> joined = OneTerm(a.word->folded + b.word->folded, a.word->script);
    if (!joined) return std::nullopt;
    Unit unit;
    AddAlternative(unit, {.terms = {*joined}, .phrase = false, .inexact = 0});
    for (const Alternative& x : a.unit.alternatives) {
      for (const Alternative& y : b.unit.alternatives) {
        AddAlternative(unit, {.terms = {x.terms[0], y.terms[0]}, .phrase = false, .inexact = x.inexact + y.inexact});
      }
    }
    return unit;
  }

  std::string Corrected(std::string_view text) const {
    if (corrections_.empty()) return {};
    std::string out;
    std::size_t at = 0;
    for (const Correction& c : corrections_) {
      out.append(text.substr(at, c.begin - at));
      out += c.surface;
      at = c.end;
    }
    out.append(text.substr(at));
    return out;
  }

  const IndexData& index_;
  const IndexData* beside_;
  Matching matching_;
  Stemmer& stemmer_;
  std::vector<Correction> corrections_;  // in the order of the text
};

}  // namespace

Plan MakePlan(const Query& query, std::string_view text, const IndexData& index, const IndexData* beside,
              Matching matching, Stemmer& stemmer) {
  return Planner(index, beside, matching, stemmer).Make(query, text);
}

}  // namespace search::detail
