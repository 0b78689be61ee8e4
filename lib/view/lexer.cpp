#include "lib/view/lexer.h"

#include <algorithm>
#include <charconv>

namespace view {
namespace {

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }
bool IsIdentStart(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsIdentChar(char ch) { return IsIdentStart(ch) || IsDigit(ch); }

std::uint32_t Lines(std::string_view s) { return static_cast<std::uint32_t>(std::count(s.begin(), s.end(), '\n')); }

class Lexer {
 public:
  Lexer(std::string_view src, std::string_view left, std::string_view right) : src_(src), left_(left), right_(right) {}

  Lexed Run() {
    bool trim_next = false;
    while (pos_ <= src_.size()) {
      std::size_t open = src_.find(left_, pos_);
      std::string_view text = src_.substr(pos_, open == std::string_view::npos ? std::string_view::npos : open - pos_);
      std::uint32_t text_line = line_;
      line_ += Lines(text);
      if (trim_next) {
        std::size_t skip = 0;
        while (skip < text.size() && IsSpace(text[skip])) ++skip;
        text_line += Lines(text.substr(0, skip));
        text.remove_prefix(skip);
      }
      out_.items.push_back(Item{false, text_line, text, {}});
      if (open == std::string_view::npos) break;
      pos_ = open + left_.size();
      if (!LexAction(trim_next)) break;
    }
    // Drop empty text items.
    std::erase_if(out_.items, [](const Item& it) { return !it.action && it.text.empty(); });
    return std::move(out_);
  }

 private:
  void Fail(std::string message) { out_.errors.push_back(LexError{line_, std::move(message)}); }

  bool StartsWith(std::string_view what) const { return src_.substr(pos_).starts_with(what); }

  void TrimPreviousText() {
    Item& last = out_.items.back();
    while (!last.text.empty() && IsSpace(last.text.back())) last.text.remove_suffix(1);
  }

  // Skips whitespace; true when there was some.
  bool SkipSpace() {
    std::size_t start = pos_;
    while (pos_ < src_.size() && IsSpace(src_[pos_])) {
      if (src_[pos_] == '\n') ++line_;
      ++pos_;
    }
    return pos_ != start;
  }

  // After the left delimiter. Sets trim_next for the following text.
  bool LexAction(bool& trim_next) {
    trim_next = false;
    std::uint32_t action_line = line_;
    if (pos_ + 1 < src_.size() && src_[pos_] == '-' && IsSpace(src_[pos_ + 1])) {
      TrimPreviousText();
      ++pos_;
    }
    const std::size_t after_open = pos_;
    const std::uint32_t open_line = line_;
    SkipSpace();
    if (StartsWith("/*")) return LexComment(trim_next);
    pos_ = after_open;
    line_ = open_line;

    Item item{true, action_line, {}, {}};
    for (;;) {
      bool spaced = SkipSpace();
      if (pos_ >= src_.size()) {
        line_ = action_line;
        Fail("unclosed action");
        return false;
      }
      if (StartsWith(right_)) {
        pos_ += right_.size();
        break;
      }
      if (spaced && src_[pos_] == '-' && src_.substr(pos_ + 1).starts_with(right_)) {
        pos_ += 1 + right_.size();
        trim_next = true;
        break;
      }
      Token tok{TokenKind::Ident, {}, {}, 0, spaced};
      if (!LexToken(tok)) return false;
      item.tokens.push_back(std::move(tok));
    }
    if (item.tokens.empty()) {
      line_ = action_line;
      Fail("empty action");
      return false;
    }
    out_.items.push_back(std::move(item));
    return true;
  }

  bool LexComment(bool& trim_next) {
    std::size_t end = src_.find("*/", pos_ + 2);
    if (end == std::string_view::npos) {
      Fail("unclosed comment");
      return false;
    }
    line_ += Lines(src_.substr(pos_, end - pos_));
    pos_ = end + 2;
    bool spaced = SkipSpace();
    if (StartsWith(right_)) {
      pos_ += right_.size();
      return true;
    }
    if (spaced && src_[pos_] == '-' && src_.substr(pos_ + 1).starts_with(right_)) {
      pos_ += 1 + right_.size();
      trim_next = true;
      return true;
    }
    Fail("comment ends without a closing delimiter");
    return false;
  }

  std::string_view Ident() {
    std::size_t start = pos_;
    while (pos_ < src_.size() && IsIdentChar(src_[pos_])) ++pos_;
    return src_.substr(start, pos_ - start);
  }

  bool LexToken(Token& tok) {
    char ch = src_[pos_];
    char next = pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0';
    if (ch == '.') {
      ++pos_;
      if (IsIdentStart(next)) {
        tok.kind = TokenKind::Field;
        tok.text = Ident();
      } else {
        tok.kind = TokenKind::Dot;
      }
      return true;
    }
    if (ch == '$') {
      ++pos_;
      tok.kind = TokenKind::Var;
      tok.text = Ident();
      return true;
    }
    if (ch == '"') return LexQuoted(tok);
    if (ch == '`') {
      std::size_t end = src_.find('`', pos_ + 1);
      if (end == std::string_view::npos) {
        Fail("unclosed raw string");
        return false;
      }
      tok.kind = TokenKind::String;
      tok.value = std::string(src_.substr(pos_ + 1, end - pos_ - 1));
      line_ += Lines(tok.value);
      pos_ = end + 1;
      return true;
    }
    if (IsDigit(ch) || (ch == '-' && IsDigit(next))) {
      std::size_t start = pos_;
      ++pos_;
      while (pos_ < src_.size() && IsIdentChar(src_[pos_])) ++pos_;
      std::string_view digits = src_.substr(start, pos_ - start);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), tok.number);
      if (ec != std::errc() || end != digits.data() + digits.size()) {
        Fail("bad number " + std::string(digits));
        return false;
      }
      tok.kind = TokenKind::Number;
      tok.text = digits;
      return true;
    }
    if (IsIdentStart(ch)) {
      tok.kind = TokenKind::Ident;
      tok.text = Ident();
      return true;
    }
    ++pos_;
    switch (ch) {
      case '(':
        tok.kind = TokenKind::LParen;
        return true;
      case ')':
        tok.kind = TokenKind::RParen;
        return true;
      case ',':
        tok.kind = TokenKind::Comma;
        return true;
      case ':':
        if (next == '=') {
          ++pos_;
          tok.kind = TokenKind::Declare;
          return true;
        }
        break;
      default:
        break;
    }
    Fail(std::string("unexpected '") + ch + "' in action");
    return false;
  }

  bool LexQuoted(Token& tok) {
    tok.kind = TokenKind::String;
    for (++pos_; pos_ < src_.size(); ++pos_) {
      char ch = src_[pos_];
      if (ch == '"') {
        ++pos_;
        return true;
      }
      if (ch == '\n') break;
      if (ch != '\\') {
        tok.value.push_back(ch);
        continue;
      }
      if (++pos_ >= src_.size()) break;
      switch (src_[pos_]) {
        case 'n':
          tok.value.push_back('\n');
          break;
        case 't':
          tok.value.push_back('\t');
          break;
        case '\\':
          tok.value.push_back('\\');
          break;
        case '"':
          tok.value.push_back('"');
          break;
        default:
          Fail(std::string("unknown escape \\") + src_[pos_] + " in string");
          return false;
      }
    }
    Fail("unclosed string");
    return false;
  }

  std::string_view src_, left_, right_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  Lexed out_;
};

}  // namespace

Lexed Lex(std::string_view source, std::string_view left, std::string_view right) {
  return Lexer(source, left, right).Run();
}

}  // namespace view
