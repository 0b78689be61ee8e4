// Index::Snippet: the text's words are looked up the way the query's were,
// the window with the most distinct query words is chosen, then widened to
// the asked length and cut at word boundaries.

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <string>

#include <unicode/uchar.h>

#include "lib/search/detail/code_points.h"
#include "lib/search/detail/index_data.h"
#include "lib/search/detail/stemmer.h"
#include "lib/search/detail/stop_words.h"
#include "lib/search/detail/text_numbers.h"
#include "lib/search/detail/word_reader.h"
#include "lib/search/search.h"
#include "lib/view/escape.h"
#include "lib/strings/utf8.h"

namespace search {
namespace {

using detail::CodePoint;
using detail::DecodeAt;

constexpr std::string_view kEllipsis = "…";
constexpr int kNoMark = -1;

struct TextWord {
  std::size_t begin, end;            // bytes
  std::size_t char_begin, char_end;  // code points
  int mark;                          // index into Page::marks, or kNoMark
};

bool IsSpace(char32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || (c != detail::kNotUtf8 && c > 0x7F && u_isUWhiteSpace(static_cast<UChar32>(c)));
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Appends text as it may stand in a snippet: white space runs as one space,
// control characters dropped, invalid UTF-8 as U+FFFD, escaped for HTML.
void AppendClean(std::string& out, std::string_view text, std::string& scratch) {
  scratch.clear();
  bool space = false;
  for (std::size_t at = 0; at < text.size();) {
    CodePoint cp = DecodeAt(text, at);
    at += cp.length;
    if (IsSpace(cp.value)) {
      if (!space) scratch.push_back(' ');
      space = true;
      continue;
    }
    if (cp.value == detail::kNotUtf8) {
      strings::AppendUtf8(scratch, 0xFFFD);
    } else if (IsControl(cp.value)) {
      continue;
    } else {
      scratch.append(text.substr(at - cp.length, cp.length));
    }
    space = false;
  }
  view::escape::Html(out, scratch);
}

// The code points of the part of `gap` after its last white space, or before
// its first: the punctuation that clings to the word next to it.
struct Cling {
  std::size_t bytes = 0, chars = 0;
};
Cling ClingingEnd(std::string_view gap) {
  Cling cling;
  for (std::size_t at = 0; at < gap.size();) {
    CodePoint cp = DecodeAt(gap, at);
    at += cp.length;
    if (IsSpace(cp.value)) {
      cling = {};
    } else {
      cling.bytes += cp.length;
      ++cling.chars;
    }
  }
  return cling;
}
Cling ClingingStart(std::string_view gap) {
  Cling cling;
  for (std::size_t at = 0; at < gap.size();) {
    CodePoint cp = DecodeAt(gap, at);
    if (IsSpace(cp.value)) break;
    at += cp.length;
    cling.bytes += cp.length;
    ++cling.chars;
  }
  return cling;
}

bool HasNonSpace(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    CodePoint cp = DecodeAt(text, at);
    if (!IsSpace(cp.value)) return true;
    at += cp.length;
  }
  return false;
}

// Finds which of the page's terms each word of a text belongs to.
class WordMarker {
 public:
  // A query has at most 32 words; the marks past 64 (of a page made by
  // hand) are ignored, so that a mark fits a bit of a 64-bit set.
  WordMarker(const detail::IndexData& index, const std::vector<uint32_t>& marks)
      : index_(index), marks_(marks.begin(), marks.begin() + std::min<std::size_t>(marks.size(), 64)) {
    for (uint32_t term : marks_) {
      if (term < index.prefixes.size()) prefixes_.push_back(index.Prefix(term));
    }
  }

  // The terms a text can show.
  int TermCount() const { return static_cast<int>(prefixes_.size()); }

  int MarkOf(const detail::Word& word) {
    if (word.too_long) return kNoMark;
    // Every word of a term starts with the term's prefix: most words need no stemming.
    if (std::ranges::none_of(prefixes_, [&](std::string_view p) { return word.folded.starts_with(p); })) {
      return kNoMark;
    }
    if (detail::IsStopWord(word.folded)) return kNoMark;
    auto [number, added] = seen_.Add(word.folded);
    if (!added) return seen_marks_[number];
    if (!stemmer_) stemmer_.emplace();
    int mark = kNoMark;
    if (auto term = index_.dictionary.Find(detail::KeyOf(word.folded, word.script, *stemmer_))) {
      auto found = std::ranges::find(marks_, *term);
      if (found != marks_.end()) mark = static_cast<int>(found - marks_.begin());
    }
    seen_marks_.push_back(mark);
    return mark;
  }

 private:
  const detail::IndexData& index_;
  const std::vector<uint32_t> marks_;
  std::vector<std::string_view> prefixes_;
  std::optional<detail::Stemmer> stemmer_;
  detail::TextNumbers seen_;
  std::vector<int> seen_marks_;
};

// The words of a text with their marks, up to the first after the room that
// follows the first run of max_chars holding every term: no later run can
// hold more.
std::vector<TextWord> ReadWords(const detail::IndexData& index, const std::vector<uint32_t>& marks,
                                std::string_view text, std::size_t max_chars) {
  WordMarker marker(index, marks);
  std::vector<TextWord> words;
  std::vector<std::size_t> marked;
  std::size_t stop_after = std::numeric_limits<std::size_t>::max();
  detail::WordReader reader(text);
  detail::Word word;
  while (reader.Next(word)) {
    const int mark = marker.MarkOf(word);
    words.push_back({word.begin, word.end, word.char_begin, word.char_end, mark});
    if (word.char_begin > stop_after) break;
    if (mark == kNoMark || stop_after != std::numeric_limits<std::size_t>::max()) continue;
    marked.push_back(words.size() - 1);
    uint64_t terms = 0;
    for (auto m = marked.rbegin(); m != marked.rend() && word.char_end - words[*m].char_begin <= max_chars; ++m) {
      terms |= uint64_t{1} << words[*m].mark;
    }
    if (std::popcount(terms) == marker.TermCount()) stop_after = word.char_end + max_chars;
  }
  return words;
}

// The window [begin, end) in code points: the run of marked words no longer
// than max_chars with the most distinct terms (the first such), widened
// evenly on both sides; the start of the text when nothing is marked.
std::pair<std::size_t, std::size_t> ChooseWindow(const std::vector<TextWord>& words, std::size_t max_chars) {
  std::vector<std::size_t> marked;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (words[w].mark != kNoMark) marked.push_back(w);
  }
  if (marked.empty()) return {0, max_chars};
  std::size_t best_first = 0, best_last = 0;
  int best_terms = 0;
  for (std::size_t i = 0, j = 0; i < marked.size(); ++i) {
    j = std::max(j, i + 1);
    while (j < marked.size() && words[marked[j]].char_end - words[marked[i]].char_begin <= max_chars) ++j;
    uint64_t terms = 0;
    for (std::size_t k = i; k < j; ++k) terms |= uint64_t{1} << words[marked[k]].mark;
    if (std::popcount(terms) > best_terms) {
      best_terms = std::popcount(terms);
      best_first = marked[i];
      best_last = marked[j - 1];
    }
  }
  const std::size_t cluster_begin = words[best_first].char_begin;
  const std::size_t cluster_end = words[best_last].char_end;
  const std::size_t room = max_chars > cluster_end - cluster_begin ? max_chars - (cluster_end - cluster_begin) : 0;
  std::size_t begin = cluster_begin - std::min(cluster_begin, room / 2);
  std::size_t end = std::max(begin + max_chars, cluster_end);
  // Near the end of the text, use the room before the words instead.
  const std::size_t text_end = words.back().char_end;
  if (end > text_end) {
    const std::size_t shift = std::min(begin, end - text_end);
    begin -= shift;
    end -= shift;
  }
  return {begin, end};
}

// The first max_chars code points of a text without a whole word to cut at,
// white space at both ends left out.
void AppendPrefix(std::string& out, std::string_view text, std::size_t max_chars, std::string& scratch) {
  std::size_t from = 0;
  while (from < text.size() && IsSpace(DecodeAt(text, from).value)) from += DecodeAt(text, from).length;
  std::size_t to = from, kept = from;
  for (std::size_t chars = 0; to < text.size() && chars < max_chars; ++chars) {
    CodePoint cp = DecodeAt(text, to);
    to += cp.length;
    if (!IsSpace(cp.value)) kept = to;
  }
  AppendClean(out, text.substr(from, kept - from), scratch);
  if (HasNonSpace(text.substr(kept))) out += kEllipsis;
}

}  // namespace

std::string Index::Snippet(const Page& page, std::string_view text, std::size_t max_chars) const {
  return SnippetWithTerms(page, text, max_chars).html;
}

Index::MarkedSnippet Index::SnippetWithTerms(const Page& page, std::string_view text, std::size_t max_chars) const {
  max_chars = std::max<std::size_t>(max_chars, 1);
  const std::vector<TextWord> words = ReadWords(*data_, page.marks, text, max_chars);
  std::string out, scratch;
  auto [begin, end] = ChooseWindow(words, max_chars);
  auto first = std::ranges::find_if(words, [&](const TextWord& w) { return w.char_begin >= begin; });
  auto last = std::ranges::find_if(first, words.end(), [&](const TextWord& w) { return w.char_end > end; });
  if (first == last) {
    AppendPrefix(out, text, max_chars, scratch);
    return {std::move(out), 0};
  }
  --last;
  uint64_t terms = 0;
  for (auto w = first; w <= last; ++w) {
    if (w->mark != kNoMark) terms |= uint64_t{1} << w->mark;
  }

  const std::size_t gap_before = first == words.begin() ? 0 : std::prev(first)->end;
  Cling lead = ClingingEnd(text.substr(gap_before, first->begin - gap_before));
  if (first->char_begin - lead.chars < begin) lead = {};
  const std::size_t gap_after = std::next(last) == words.end() ? text.size() : std::next(last)->begin;
  Cling trail = ClingingStart(text.substr(last->end, gap_after - last->end));
  if (last->char_end + trail.chars > end) trail = {};

  const std::size_t from = first->begin - lead.bytes, to = last->end + trail.bytes;
  if (HasNonSpace(text.substr(0, from))) out += kEllipsis;
  AppendClean(out, text.substr(from, first->begin - from), scratch);
  for (auto w = first;; ++w) {
    std::string_view body = text.substr(w->begin, w->end - w->begin);
    if (w->mark != kNoMark) out += "<mark>";
    AppendClean(out, body, scratch);
    if (w->mark != kNoMark) out += "</mark>";
    if (w == last) break;
    AppendClean(out, text.substr(w->end, std::next(w)->begin - w->end), scratch);
  }
  AppendClean(out, text.substr(last->end, to - last->end), scratch);
  if (HasNonSpace(text.substr(to))) out += kEllipsis;
  return {std::move(out), std::popcount(terms)};
}

}  // namespace search
