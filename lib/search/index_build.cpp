// Index::Build: read every text twice. The first pass gathers the distinct
// words, so that each is stemmed once and stems that Snowball would shorten
// again are joined with the shorter stem; the second writes the postings
// document by document. With several threads, each pass splits the
// documents into runs, one per thread, and joins the runs' results in
// document order, so the index is the one a single thread builds.

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>

#include "lib/search/detail/code_points.h"
#include "lib/search/detail/index_data.h"
#include "lib/search/detail/stemmer.h"
#include "lib/search/detail/stop_words.h"
#include "lib/search/detail/text_numbers.h"
#include "lib/search/detail/word_reader.h"
#include "lib/search/search.h"

namespace search {
namespace {

using detail::kMaxFields;
using detail::kMaxPosition;

errors::Result<void> CheckInput(const std::vector<Field>& fields, std::span<const Document> documents) {
  if (fields.empty()) return errors::Fail(errors::New("search: no fields"));
  if (fields.size() > kMaxFields) return errors::Fail(errors::New("search: more than 8 fields"));
  for (const Field& field : fields) {
    if (!std::isfinite(field.weight) || field.weight <= 0) {
      return errors::Fail(errors::New("search: field " + field.name + " has a weight that is not a positive number"));
    }
  }
  if (documents.size() >= std::numeric_limits<uint32_t>::max()) {
    return errors::Fail(errors::New("search: too many documents"));
  }
  std::unordered_set<int64_t> ids;
  ids.reserve(documents.size());
  for (const Document& document : documents) {
    if (document.texts.size() > fields.size()) {
      return errors::Fail(errors::New("search: document " + std::to_string(document.id) + " has more texts than fields"));
    }
    if (!ids.insert(document.id).second) {
      return errors::Fail(errors::New("search: document id " + std::to_string(document.id) + " is given twice"));
    }
  }
  return {};
}

// Calls visit(document, field, word) for every word of the texts of the
// documents [begin, end), until it returns false; returns whether it always
// returned true. Two words joined by a hyphen ("тайм-аут") are visited once
// more as the one word they spell ("таймаут", `joined`), at the first one's
// position, so that either spelling finds the other.
template <class Visit>
bool ForEachWord(std::span<const Document> documents, uint32_t begin, uint32_t end, Visit&& visit) {
  detail::Word word, joined;
  std::string before, spelt;  // the word before in the same text, folded; the two joined
  for (uint32_t d = begin; d < end; ++d) {
    for (std::size_t f = 0; f < documents[d].texts.size(); ++f) {
      const std::string_view text = documents[d].texts[f];
      detail::WordReader reader(text);
      bool has_before = false;
      std::size_t before_end = 0;
      uint32_t before_position = 0;
      detail::Script before_script = detail::Script::kOther;
      while (reader.Next(word)) {
        if (!visit(d, f, word)) return false;
        if (word.too_long) {
          has_before = false;
          continue;
        }
        if (has_before && word.begin == before_end + 1 && text[before_end] == '-' &&
            before.size() + word.folded.size() <= detail::kMaxWordLetters * 2) {
          spelt = before;
          spelt += word.folded;
          joined = word;
          joined.folded = spelt;
          joined.position = before_position;
          joined.script = before_script == word.script ? word.script : detail::Script::kOther;
          if (before_script == detail::Script::kCyrillic || word.script == detail::Script::kCyrillic) {
            joined.script = detail::Script::kCyrillic;
          }
          joined.joined = true;
          if (!visit(d, f, joined)) return false;
        }
        before.assign(word.folded);
        has_before = true;
        before_end = word.end;
        before_position = word.position;
        before_script = word.script;
      }
    }
  }
  return true;
}

// Where each of `parts` runs of documents starts, then the end: runs of
// about the same amount of text.
std::vector<uint32_t> SplitDocuments(std::span<const Document> documents, std::size_t parts) {
  std::size_t total = 0;
  for (const Document& document : documents) {
    for (std::string_view text : document.texts) total += text.size();
  }
  std::vector<uint32_t> starts = {0};
  std::size_t so_far = 0;
  for (uint32_t d = 0; d < documents.size() && starts.size() < parts; ++d) {
    for (std::string_view text : documents[d].texts) so_far += text.size();
    if (so_far * parts >= total * starts.size()) starts.push_back(d + 1);
  }
  while (starts.size() <= parts) starts.push_back(static_cast<uint32_t>(documents.size()));
  return starts;
}

// Runs work(part) for every part, the first on the calling thread, and
// passes on the first exception any of them threw.
template <class Work>
void RunParts(std::size_t parts, const Work& work) {
  std::vector<std::exception_ptr> failures(parts);
  {
    std::vector<std::jthread> threads;
    for (std::size_t part = 1; part < parts; ++part) {
      threads.emplace_back([&, part] {
        try {
          work(part);
        } catch (...) {
          failures[part] = std::current_exception();
        }
      });
    }
    try {
      work(0);
    } catch (...) {
      failures[0] = std::current_exception();
    }
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

bool Indexed(const detail::Word& word) { return !word.too_long && !detail::IsStopWord(word.folded); }

// The distinct indexed words, each with its number, and their scripts.
struct Vocabulary {
  detail::TextNumbers words;
  std::vector<detail::Script> scripts;
  std::vector<uint32_t> counts;  // occurrences of each word
};

// The first pass: the vocabulary, and BM25's length norm of every text.
// Each part gathers the words of its documents; the vocabulary numbers them
// in the order of the parts. Fails when a text has more words than
// positions can count.
errors::Result<Vocabulary> ReadVocabulary(std::span<const Document> documents, const std::vector<uint32_t>& starts,
                                          const detail::IndexData* averages_from, detail::IndexData& index) {
  const std::size_t field_count = index.fields.size();
  const std::size_t part_count = starts.size() - 1;
  std::vector<uint32_t> lengths(documents.size() * field_count, 0);
  std::vector<Vocabulary> parts(part_count);
  std::vector<std::optional<uint32_t>> overlong(part_count);
  RunParts(part_count, [&](std::size_t p) {
    Vocabulary& part = parts[p];
    const bool counted = ForEachWord(documents, starts[p], starts[p + 1], [&](uint32_t d, std::size_t f, const detail::Word& word) {
      if (word.position > kMaxPosition) {
        overlong[p] = d;
        return false;
      }
      if (!word.joined) lengths[d * field_count + f] = word.position + 1;
      if (Indexed(word)) {
        auto [number, added] = part.words.Add(word.folded);
        if (added) {
          part.scripts.push_back(word.script);
          part.counts.push_back(0);
        }
        ++part.counts[number];
      }
      return true;
    });
    (void)counted;
  });
  for (const auto& document : overlong) {
    if (document) {
      return errors::Fail(errors::New("search: a text of document " + std::to_string(documents[*document].id) +
                                      " has more than 536,870,911 words"));
    }
  }
  Vocabulary vocabulary = std::move(parts[0]);
  for (std::size_t p = 1; p < part_count; ++p) {
    for (uint32_t w = 0; w < parts[p].words.size(); ++w) {
      auto [number, added] = vocabulary.words.Add(parts[p].words.Text(w));
      if (added) {
        vocabulary.scripts.push_back(parts[p].scripts[w]);
        vocabulary.counts.push_back(0);
      }
      vocabulary.counts[number] += parts[p].counts[w];
    }
    parts[p] = {};
  }

  std::vector<double> averages(field_count, 0);
  if (averages_from != nullptr) {
    std::copy_n(averages_from->averages.begin(), std::min(field_count, averages_from->averages.size()),
                averages.begin());
  } else {
    for (std::size_t i = 0; i < lengths.size(); ++i) averages[i % field_count] += lengths[i];
    for (double& average : averages) average /= documents.empty() ? 1 : static_cast<double>(documents.size());
  }
  index.averages = averages;
  index.length_norms.resize(lengths.size());
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const double average = averages[i % field_count];
    const double relative = average > 0 ? lengths[i] / average : 1;
    index.length_norms[i] = static_cast<float>(detail::kK1 * (1 - detail::kB + detail::kB * relative));
  }
  return vocabulary;
}

// Stems joined into terms: a union-find over the distinct stems.
class StemSets {
 public:
  uint32_t Node(std::string_view stem, detail::Script script) {
    auto [node, added] = stems_.Add(stem);
    if (added) {
      parents_.push_back(node);
      scripts_.push_back(script);
    }
    return node;
  }
  void Join(uint32_t a, uint32_t b) {
    a = Root(a), b = Root(b);
    if (a != b) parents_[std::max(a, b)] = std::min(a, b);
  }
  uint32_t Root(uint32_t node) {
    while (parents_[node] != node) node = parents_[node] = parents_[parents_[node]];
    return node;
  }
  std::string_view Stem(uint32_t node) const { return stems_.Text(node); }
  detail::Script ScriptOf(uint32_t node) const { return scripts_[node]; }
  uint32_t size() const { return stems_.size(); }
  detail::TextNumbers TakeStems() { return std::move(stems_); }

 private:
  detail::TextNumbers stems_;
  std::vector<uint32_t> parents_;
  std::vector<detail::Script> scripts_;  // of the first word with the stem
};

// The term of every distinct indexed word; fills the dictionary and the
// terms' prefixes.
std::vector<uint32_t> AssignTerms(const Vocabulary& vocabulary, detail::IndexData& index) {
  detail::Stemmer stemmer;
  StemSets stems;
  const uint32_t word_count = vocabulary.words.size();
  std::vector<uint32_t> word_nodes(word_count);
  for (uint32_t w = 0; w < word_count; ++w) {
    detail::TermKey key = detail::KeyOf(vocabulary.words.Text(w), vocabulary.scripts[w], stemmer);
    word_nodes[w] = stems.Node(key.stem, vocabulary.scripts[w]);
    if (!key.restem.empty()) stems.Join(word_nodes[w], stems.Node(key.restem, vocabulary.scripts[w]));
  }

  // Terms numbered in the order of their roots.
  std::vector<uint32_t> node_terms(stems.size());
  uint32_t term_count = 0;
  for (uint32_t node = 0; node < stems.size(); ++node) {
    const uint32_t root = stems.Root(node);
    node_terms[node] = root == node ? term_count++ : node_terms[root];  // a root precedes its set
  }
  index.prefixes.assign(term_count, {0, std::numeric_limits<uint32_t>::max()});
  for (uint32_t node = 0; node < stems.size(); ++node) {
    const std::string_view stem = stems.Stem(node);
    const auto length = static_cast<uint32_t>(
        stems.ScriptOf(node) == detail::Script::kLatin ? detail::DecodeAt(stem, 0).length : stem.size());
    detail::TermPrefix& prefix = index.prefixes[node_terms[node]];
    if (length < prefix.length) prefix = {node, length};
  }
  std::vector<uint32_t> word_terms(word_count);
  for (uint32_t w = 0; w < word_count; ++w) word_terms[w] = node_terms[word_nodes[w]];
  // Each term's most frequent words, the first of equals first.
  constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  std::vector<std::array<uint32_t, detail::kSurfaceForms>> surfaces(term_count);
  for (auto& forms : surfaces) forms.fill(kNone);
  for (uint32_t w = 0; w < word_count; ++w) {
    auto& forms = surfaces[word_terms[w]];
    uint32_t at = w;
    for (uint32_t& form : forms) {
      if (form == kNone) {
        form = at;
        break;
      }
      if (vocabulary.counts[at] > vocabulary.counts[form]) std::swap(form, at);
    }
  }
  index.surface_starts.reserve(term_count + 1);
  for (uint32_t term = 0; term < term_count; ++term) {
    index.surface_starts.push_back(static_cast<uint32_t>(index.surface_chars.size()));
    for (uint32_t form : surfaces[term]) {
      if (form == kNone) break;
      if (index.surface_starts.back() != index.surface_chars.size()) index.surface_chars += ' ';
      index.surface_chars += vocabulary.words.Text(form);
    }
  }
  index.surface_starts.push_back(static_cast<uint32_t>(index.surface_chars.size()));
  index.surface_chars.shrink_to_fit();
  index.dictionary = detail::Dictionary(stems.TakeStems(), std::move(node_terms));
  return word_terms;
}

// The second pass: each part writes the postings of its documents; then
// every term's parts are put one after another.
void WritePostings(std::span<const Document> documents, const std::vector<uint32_t>& starts,
                   const detail::TextNumbers& words, const std::vector<uint32_t>& word_terms,
                   detail::IndexData& index) {
  const std::size_t term_count = index.prefixes.size();
  const std::size_t part_count = starts.size() - 1;
  std::vector<std::vector<detail::PostingWriter>> parts(part_count);
  RunParts(part_count, [&](std::size_t p) {
    std::vector<detail::PostingWriter>& writers = parts[p];
    writers.resize(term_count);
    std::vector<uint64_t> keys;  // term << 32 | field << 29 | position
    std::vector<uint32_t> term_keys;
    uint32_t current = starts[p];
    auto flush = [&] {
      std::ranges::sort(keys);
      for (std::size_t i = 0; i < keys.size();) {
        const auto term = static_cast<uint32_t>(keys[i] >> 32);
        term_keys.clear();
        for (; i < keys.size() && keys[i] >> 32 == term; ++i) term_keys.push_back(static_cast<uint32_t>(keys[i]));
        writers[term].Add(current, term_keys);
      }
      keys.clear();
    };
    ForEachWord(documents, starts[p], starts[p + 1], [&](uint32_t d, std::size_t f, const detail::Word& word) {
      if (!Indexed(word)) return true;
      if (d != current) {
        flush();
        current = d;
      }
      const uint32_t term = word_terms[*words.Find(word.folded)];
      keys.push_back(uint64_t{term} << 32 | detail::PositionKey(f, word.position));
      return true;
    });
    flush();
  });

  std::size_t document_bytes = 0, position_bytes = 0;
  for (const auto& writers : parts) {
    for (const auto& writer : writers) {
      document_bytes += writer.documents.size();
      position_bytes += writer.positions.size();
    }
  }
  index.document_bytes.reserve(document_bytes);
  index.position_bytes.reserve(position_bytes);
  index.document_counts.reserve(term_count);
  index.document_starts.reserve(term_count + 1);
  index.position_starts.reserve(term_count + 1);
  for (std::size_t term = 0; term < term_count; ++term) {
    index.document_starts.push_back(index.document_bytes.size());
    index.position_starts.push_back(index.position_bytes.size());
    uint32_t count = 0;
    std::optional<uint32_t> last;
    for (auto& writers : parts) {
      detail::PostingWriter& writer = writers[term];
      if (writer.DocumentCount() == 0) continue;
      detail::AppendDocuments(index.document_bytes, writer, last);
      index.position_bytes.insert(index.position_bytes.end(), writer.positions.begin(), writer.positions.end());
      count += writer.DocumentCount();
      last = writer.LastDocument();
      writer = {};
    }
    index.document_counts.push_back(count);
  }
  index.document_starts.push_back(index.document_bytes.size());
  index.position_starts.push_back(index.position_bytes.size());
}

}  // namespace

errors::Result<Index> Index::Build(std::vector<Field> fields, std::span<const Document> documents, unsigned threads,
                                   const Index* averages_from) {
  if (auto checked = CheckInput(fields, documents); !checked) return errors::Fail(checked.error());
  auto index = std::make_shared<detail::IndexData>();
  index->fields = std::move(fields);
  index->ids.reserve(documents.size());
  for (const Document& document : documents) index->ids.push_back(document.id);
  const std::vector<uint32_t> starts =
      SplitDocuments(documents, std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(documents.size(), 1)));
  auto vocabulary =
      ReadVocabulary(documents, starts, averages_from != nullptr ? averages_from->data_.get() : nullptr, *index);
  if (!vocabulary) return errors::Fail(vocabulary.error());
  std::vector<uint32_t> word_terms = AssignTerms(*vocabulary, *index);
  WritePostings(documents, starts, vocabulary->words, word_terms, *index);
  return Index(std::move(index));
}

std::size_t Index::DocumentCount() const { return data_->ids.size(); }

std::size_t Index::TermCount() const { return data_->document_counts.size(); }

std::size_t Index::MemoryBytes() const {
  const detail::IndexData& d = *data_;
  std::size_t bytes = sizeof(d) + d.fields.capacity() * sizeof(Field);
  for (const Field& field : d.fields) bytes += field.name.capacity();
  bytes += d.averages.capacity() * sizeof(double);
  bytes += d.ids.capacity() * sizeof(int64_t) + d.length_norms.capacity() * sizeof(float) + d.dictionary.MemoryBytes() +
           d.document_counts.capacity() * sizeof(uint32_t) + d.prefixes.capacity() * sizeof(detail::TermPrefix) +
           d.surface_chars.capacity() + d.surface_starts.capacity() * sizeof(uint32_t) +
           (d.document_starts.capacity() + d.position_starts.capacity()) * sizeof(uint64_t) +
           d.document_bytes.capacity() + d.position_bytes.capacity();
  return bytes;
}

}  // namespace search
