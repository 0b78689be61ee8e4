#include "lib/search/detail/query.h"

#include <unicode/uchar.h>

#include "lib/search/detail/code_points.h"
#include "lib/search/detail/stop_words.h"
#include "lib/search/detail/word_reader.h"

namespace search::detail {
namespace {

std::size_t LettersOf(std::string_view folded) {
  std::size_t letters = 0;
  for (char c : folded) letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return letters;
}

bool IsQuote(char32_t c) {
  return c == U'"' || c == U'«' || c == U'»' || c == U'“' || c == U'”' || c == U'„';
}

bool IsSpace(char32_t c) {
  return c <= 0x20 || c == 0x7F || (c != kNotUtf8 && u_isUWhiteSpace(static_cast<UChar32>(c)));
}

// Reads the query piece by piece: a quoted phrase or a run of text up to a
// space or quote, each maybe with a leading "-".
class QueryReader {
 public:
  QueryReader(std::string_view text, Stemmer& stemmer) : text_(text), stemmer_(stemmer) {}

  Query Read() {
    while (at_ < text_.size() && words_ < kMaxQueryWords) ReadPiece();
    Query query;
    bool required = false, excluded = false;
    for (const Clause& clause : clauses_) (clause.excluded ? excluded : required) = true;
    query.status = required              ? QueryStatus::kWords
                   : required_stop_only_ ? QueryStatus::kStopWordsOnly
                   : excluded            ? QueryStatus::kExclusionsOnly
                                         : QueryStatus::kEmpty;
    query.clauses = std::move(clauses_);
    return query;
  }

 private:
  CodePoint Peek() const { return DecodeAt(text_, at_); }

  void ReadPiece() {
    while (at_ < text_.size() && IsSpace(Peek().value)) at_ += Peek().length;
    bool negated = false;
    while (at_ < text_.size() && text_[at_] == '-') {
      negated = true;
      ++at_;
    }
    if (at_ >= text_.size()) return;
    std::size_t begin = at_;
    if (IsQuote(Peek().value)) {
      at_ += Peek().length;
      begin = at_;
      while (at_ < text_.size() && !IsQuote(Peek().value)) at_ += Peek().length;
      AddClause(begin, at_ - begin, negated);
      if (at_ < text_.size()) at_ += Peek().length;
    } else {
      while (at_ < text_.size() && !IsSpace(Peek().value) && !IsQuote(Peek().value)) at_ += Peek().length;
      AddClause(begin, at_ - begin, negated);
    }
  }

  void AddClause(std::size_t from, std::size_t size, bool negated) {
    const std::string_view piece = text_.substr(from, size);
    Clause clause;
    clause.excluded = negated;
    bool stop_words = false;
    uint32_t first = 0;
    WordReader reader(piece);
    Word word;
    while (words_ < kMaxQueryWords && reader.Next(word)) {
      if (!word.too_long && IsStopWord(word.folded)) {
        stop_words = true;
        continue;
      }
      if (clause.words.empty()) first = word.position;
      // A word too long to be indexed keeps an empty key, which finds nothing.
      TermKey key = word.too_long ? TermKey{} : KeyOf(word.folded, word.script, stemmer_);
      clause.words.push_back({.key = std::move(key),
                              .offset = word.position - first,
                              .folded = std::string(word.folded),
                              .script = word.script,
                              .letters = LettersOf(word.folded),
                              .begin = from + word.begin,
                              .end = from + word.end});
      ++words_;
    }
    if (!clause.words.empty()) {
      clauses_.push_back(std::move(clause));
    } else if (stop_words && !negated) {
      required_stop_only_ = true;
    }
  }

  std::string_view text_;
  Stemmer& stemmer_;
  std::size_t at_ = 0;
  std::size_t words_ = 0;
  std::vector<Clause> clauses_;
  bool required_stop_only_ = false;
};

}  // namespace

Query ParseQuery(std::string_view text, Stemmer& stemmer) { return QueryReader(text, stemmer).Read(); }

}  // namespace search::detail
