#include "lib/form/detail/header_value.h"

#include "lib/form/detail/quoted.h"
#include "lib/strings/ascii.h"

namespace form::detail {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

void SkipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
}

std::string_view Token(std::string_view text, std::size_t& at) {
  std::size_t start = at;
  while (at < text.size() && IsTokenChar(text[at])) ++at;
  return text.substr(start, at - start);
}

// A quoted string starting at `at` (on the opening quote): backslash
// escapes one byte; bytes of 0x80 and above pass, so UTF-8 names do.
errors::Result<std::string> QuotedString(std::string_view text, std::size_t& at) {
  std::string out;
  for (++at; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"') {
      ++at;
      return out;
    }
    if (c == '\\') {
      if (++at == text.size()) break;
      out.push_back(text[at]);
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      return errors::Fail(errors::New("form: control character in a quoted header parameter"));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return errors::Fail(errors::New("form: unterminated quoted header parameter"));
}

}  // namespace

std::string_view MainValue(std::string_view text) { return TrimBlanks(text.substr(0, text.find(';'))); }

errors::Result<HeaderValue> ParseHeaderValue(std::string_view text) {
  HeaderValue header;
  header.main = MainValue(text);
  std::size_t at = text.find(';');
  while (at < text.size()) {
    ++at;  // past ";"
    SkipBlanks(text, at);
    // Tolerate empty parameters (";;", a trailing ";").
    if (at == text.size() || text[at] == ';') continue;

    std::string_view name = Token(text, at);
    if (name.empty() || at == text.size() || text[at] != '=') {
      return errors::Fail(errors::New("form: malformed header parameter in " + Quoted(text)));
    }
    ++at;  // past "="
    Parameter parameter{strings::AsciiLower(name), {}};
    if (at < text.size() && text[at] == '"') {
      auto value = QuotedString(text, at);
      if (!value) return errors::Fail(value.error());
      parameter.value = std::move(*value);
    } else {
      parameter.value = std::string(Token(text, at));
      if (parameter.value.empty()) {
        return errors::Fail(errors::New("form: empty header parameter " + parameter.name));
      }
    }
    SkipBlanks(text, at);
    if (at < text.size() && text[at] != ';') {
      return errors::Fail(errors::New("form: malformed header parameter " + parameter.name));
    }
    if (FindParameter(header, parameter.name) != nullptr) {
      return errors::Fail(errors::New("form: header parameter " + parameter.name + " given twice"));
    }
    header.parameters.push_back(std::move(parameter));
  }
  return header;
}

const std::string* FindParameter(const HeaderValue& header, std::string_view name) {
  for (const Parameter& p : header.parameters) {
    if (p.name == name) return &p.value;
  }
  return nullptr;
}

}  // namespace form::detail
