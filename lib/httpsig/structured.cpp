/*
 * Parses the dictionary form of HTTP structured fields into members, and writes quoted strings.
 * Reader is a cursor that moves forward over the field's text; its methods take one piece each,
 * and ParseDictionary calls them in the order of the grammar. A syntax error anywhere gives no
 * value for the whole field, never a partial dictionary. Reader keeps a view and not a copy, so
 * the field's text must live until parsing ends.
 */
#include "lib/httpsig/structured.h"

#include "lib/encoding/base64.h"

namespace httpsig {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerAlpha(char c) { return c >= 'a' && c <= 'z'; }
bool IsAlpha(char c) { return IsLowerAlpha(c) || (c >= 'A' && c <= 'Z'); }
bool IsKeyChar(char c) { return IsLowerAlpha(c) || IsDigit(c) || c == '_' || c == '-' || c == '.' || c == '*'; }
bool IsTokenChar(char c) {
  return IsAlpha(c) || IsDigit(c) || std::string_view("!#$%&'*+-.^_`|~:/").find(c) != std::string_view::npos;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ >= text_.size(); }
  size_t Position() const { return at_; }
  // Gives the text from an earlier Position up to the cursor, so it must be called before the
  // cursor moves past the wanted end.
  std::string_view Between(size_t from) const { return text_.substr(from, at_ - from); }
  bool Peek(char c) const { return !AtEnd() && text_[at_] == c; }
  bool Take(char c) {
    if (AtEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  void SkipSpaces() {
    while (!AtEnd() && text_[at_] == ' ') ++at_;
  }
  void SkipBlanks() {
    while (!AtEnd() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  std::optional<std::string> Key() {
    // A key starts with a lowercase letter or "*"; digits, "_", "-" and "." may only follow.
    if (AtEnd() || !(IsLowerAlpha(text_[at_]) || text_[at_] == '*')) return std::nullopt;
    const size_t from = at_;
    while (!AtEnd() && IsKeyChar(text_[at_])) ++at_;
    return std::string(Between(from));
  }

  // The first character decides the type, and the cursor ends just after the item. After a failure
  // the cursor may stand anywhere, so the caller has to give up.
  std::optional<Item> BareItem() {
    if (AtEnd()) return std::nullopt;
    const char c = text_[at_];
    Item item;
    if (c == '"') {
      ++at_;
      item.kind = Item::kString;
      while (!AtEnd()) {
        char next = text_[at_++];
        if (next == '\\') {
          // Only a quote or a backslash may be escaped; "\n" written as two characters makes the
          // string invalid.
          if (AtEnd() || (text_[at_] != '"' && text_[at_] != '\\')) return std::nullopt;
          item.text.push_back(text_[at_++]);
        } else if (next == '"') {
          return item;
        } else if (next < 0x20 || next == 0x7f) {
          return std::nullopt;
        } else {
          item.text.push_back(next);
        }
      }
      return std::nullopt;
    }
    if (c == ':') {
      ++at_;
      const size_t from = at_;
      while (!AtEnd() && text_[at_] != ':') ++at_;
      if (AtEnd()) return std::nullopt;
      std::optional<std::string> bytes = encoding::Base64Decode(Between(from));
      // Steps over the closing colon, after Between has used the cursor as the end of the base64.
      ++at_;
      if (!bytes) return std::nullopt;
      item.kind = Item::kBytes;
      item.text = std::move(*bytes);
      return item;
    }
    if (c == '?') {
      ++at_;
      // True is what a new Item already holds, so only "?0" has to set anything.
      if (Take('1')) return item;
      if (!Take('0')) return std::nullopt;
      item.boolean = false;
      return item;
    }
    if (IsDigit(c) || c == '-') {
      const bool negative = Take('-');
      const size_t from = at_;
      // Stops after 15 digits, which fit easily in 64 bits; a sixteenth digit is then caught by
      // the check below.
      while (!AtEnd() && IsDigit(text_[at_]) && at_ - from < 15) {
        item.integer = item.integer * 10 + (text_[at_] - '0');
        ++at_;
      }
      // Refuses a lone "-", a number that is too long and a decimal such as "1.5".
      if (at_ == from || (!AtEnd() && (IsDigit(text_[at_]) || text_[at_] == '.'))) return std::nullopt;
      if (negative) item.integer = -item.integer;
      item.kind = Item::kInteger;
      return item;
    }
    if (IsAlpha(c) || c == '*') {
      const size_t from = at_;
      while (!AtEnd() && IsTokenChar(text_[at_])) ++at_;
      item.kind = Item::kToken;
      item.text = std::string(Between(from));
      return item;
    }
    return std::nullopt;
  }

  std::optional<Parameters> Params() {
    Parameters parameters;
    while (Take(';')) {
      SkipSpaces();
      std::optional<std::string> key = Key();
      if (!key) return std::nullopt;
      // A parameter without "=" keeps this untouched Item, the same one that "?1" gives.
      Item value;
      if (Take('=')) {
        std::optional<Item> given = BareItem();
        if (!given) return std::nullopt;
        value = std::move(*given);
      }
      parameters.emplace_back(std::move(*key), std::move(value));
    }
    return parameters;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<Dictionary> ParseDictionary(std::string_view field) {
  Reader reader(field);
  Dictionary members;
  reader.SkipSpaces();
  // An empty field is a valid dictionary without members, not an error.
  if (reader.AtEnd()) return members;
  for (;;) {
    DictionaryMember member;
    std::optional<std::string> name = reader.Key();
    if (!name) return std::nullopt;
    member.name = std::move(*name);
    if (reader.Take('=')) {
      // Marks the start of the value just after "=", so `written` can later copy it together with
      // its parameters.
      const size_t from = reader.Position();
      if (reader.Take('(')) {
        member.is_list = true;
        for (;;) {
          reader.SkipSpaces();
          if (reader.Take(')')) break;
          std::optional<Item> item = reader.BareItem();
          if (!item) return std::nullopt;
          std::optional<Parameters> own = reader.Params();
          if (!own) return std::nullopt;
          if (!own->empty()) member.list_items_have_parameters = true;
          member.list.push_back(std::move(*item));
          // Items need a space between them: ("a" "b") is read, ("a""b") is not.
          if (!reader.Peek(' ') && !reader.Peek(')')) return std::nullopt;
        }
      } else {
        std::optional<Item> item = reader.BareItem();
        if (!item) return std::nullopt;
        member.value = std::move(*item);
      }
      std::optional<Parameters> parameters = reader.Params();
      if (!parameters) return std::nullopt;
      member.parameters = std::move(*parameters);
      // For sig1=("date");created=5 this keeps ("date");created=5, without the label or the "=".
      member.written = std::string(reader.Between(from));
    } else {
      std::optional<Parameters> parameters = reader.Params();
      if (!parameters) return std::nullopt;
      member.parameters = std::move(*parameters);
    }
    // A later member of the same name replaces the earlier one.
    std::erase_if(members, [&](const DictionaryMember& m) { return m.name == member.name; });
    // A replaced member also loses its old place, since the new one goes to the end.
    members.push_back(std::move(member));
    reader.SkipBlanks();
    if (reader.AtEnd()) return members;
    if (!reader.Take(',')) return std::nullopt;
    reader.SkipBlanks();
    // A comma promises another member, so one at the end of the field is an error.
    if (reader.AtEnd()) return std::nullopt;
  }
}

// Escapes the two characters that BareItem unescapes: a"b becomes "a\"b".
std::string QuotedString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace httpsig
