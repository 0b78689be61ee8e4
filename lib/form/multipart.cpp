#include "lib/form/detail/multipart.h"

#include <optional>
#include <string>

#include "lib/encoding/percent.h"
#include "lib/form/detail/header_value.h"
#include "lib/form/detail/quoted.h"
#include "lib/strings/ascii.h"

namespace form::detail {
namespace {

constexpr std::size_t kMaxBoundary = 70;
constexpr std::string_view kCrlf = "\r\n";

errors::Error Malformed(std::string_view what) {
  return errors::New("form: multipart body: " + std::string(what));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsBoundaryChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("'()+_,-./:=? ").find(c) != std::string_view::npos;
}

bool IsValidBoundary(std::string_view boundary) {
  if (boundary.empty() || boundary.size() > kMaxBoundary || boundary.back() == ' ') return false;
  for (char c : boundary) {
    if (!IsBoundaryChar(c)) return false;
  }
  return true;
}

bool IsHeaderNameChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A delimiter line: [begin, end) covers its leading CRLF (none at the very
// start of the body), "--boundary", and either "--" or blanks and CRLF.
struct Delimiter {
  std::size_t begin;
  std::size_t end;
  bool closing;
};

// What follows "--boundary" at `after` decides whether it is a delimiter;
// anything else means the text merely looks like one.
std::optional<Delimiter> DelimiterAt(std::string_view body, std::size_t begin, std::size_t after) {
  if (body.substr(after, 2) == "--") return Delimiter{begin, after + 2, true};
  std::size_t at = after;
  while (at < body.size() && IsBlank(body[at])) ++at;
  if (body.substr(at, 2) == kCrlf) return Delimiter{begin, at + 2, false};
  return std::nullopt;
}

// `crlf_dash_boundary` is "\r\n--boundary".
std::optional<Delimiter> NextDelimiter(std::string_view body, std::string_view crlf_dash_boundary,
                                       std::size_t from) {
  if (from == 0 && body.starts_with(crlf_dash_boundary.substr(2))) {
    if (auto d = DelimiterAt(body, 0, crlf_dash_boundary.size() - 2)) return d;
  }
  for (std::size_t at = body.find(crlf_dash_boundary, from); at != std::string_view::npos;
       at = body.find(crlf_dash_boundary, at + 1)) {
    if (auto d = DelimiterAt(body, at, at + crlf_dash_boundary.size())) return d;
  }
  return std::nullopt;
}

struct PartHeaders {
  std::optional<std::string_view> disposition;
  std::optional<std::string_view> transfer_encoding;
  std::optional<std::string_view> content_type;  // the first one; only files keep it
  std::size_t content_begin = 0;
};

// Reads header lines from `at` up to the empty line that ends them.
errors::Result<PartHeaders> ReadPartHeaders(std::string_view body, std::size_t at,
                                            std::string_view dash_boundary) {
  PartHeaders headers;
  for (;;) {
    std::string_view window = body.substr(at, kMaxPartHeaderLine + kCrlf.size());
    std::size_t eol = window.find(kCrlf);
    if (eol == std::string_view::npos) {
      if (window.size() > kMaxPartHeaderLine) return errors::Fail(Malformed("part header line too long"));
      return errors::Fail(Malformed("part headers not terminated"));
    }
    std::string_view line = window.substr(0, eol);
    at += eol + kCrlf.size();
    if (line.empty()) {
      headers.content_begin = at;
      return headers;
    }
    if (line.starts_with(dash_boundary)) {
      return errors::Fail(Malformed("part headers not terminated before the next boundary"));
    }
    std::size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    if (colon == std::string_view::npos || name.empty()) {
      return errors::Fail(Malformed("malformed part header line " + Quoted(line)));
    }
    for (char c : name) {
      if (!IsHeaderNameChar(c)) return errors::Fail(Malformed("malformed part header line " + Quoted(line)));
    }
    std::string_view value = line.substr(colon + 1);
    for (char c : value) {
      const auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u == 0x7F) {
        return errors::Fail(Malformed("control character in part header " + std::string(name)));
      }
    }
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);

    if (strings::EqualsIgnoreCase(name, "Content-Type") && !headers.content_type) headers.content_type = value;
    std::optional<std::string_view>* slot = nullptr;
    if (strings::EqualsIgnoreCase(name, "Content-Disposition")) slot = &headers.disposition;
    if (strings::EqualsIgnoreCase(name, "Content-Transfer-Encoding")) slot = &headers.transfer_encoding;
    if (slot != nullptr) {
      if (slot->has_value()) return errors::Fail(Malformed("part header " + std::string(name) + " given twice"));
      *slot = value;
    }
  }
}

// A file name given as an extended parameter (filename*=UTF-8''%D1%84.png),
// decoded when its charset is UTF-8; none otherwise.
std::optional<std::string> ExtendedValue(std::string_view text) {
  const std::size_t charset_end = text.find('\'');
  if (charset_end == std::string_view::npos) return std::nullopt;
  const std::size_t language_end = text.find('\'', charset_end + 1);
  if (language_end == std::string_view::npos) return std::nullopt;
  if (!strings::EqualsIgnoreCase(text.substr(0, charset_end), "utf-8")) return std::nullopt;
  return encoding::PercentDecode(text.substr(language_end + 1));
}

std::string FileName(const std::string* filename, const std::string* extended) {
  if (extended != nullptr) {
    if (auto decoded = ExtendedValue(*extended)) return std::move(*decoded);
  }
  if (filename != nullptr) return *filename;
  return extended != nullptr ? *extended : std::string();
}

// Adds what a part holds to `values`, or, for a file upload, to `files`
// (nothing when there is no `files`).
errors::Result<> ReadPart(const PartHeaders& headers, std::string_view content, Values& values,
                          std::vector<File>* files) {
  if (!headers.disposition) return errors::Fail(Malformed("part without Content-Disposition"));
  auto disposition = ParseHeaderValue(*headers.disposition);
  if (!disposition) return errors::Fail(disposition.error());
  if (!strings::EqualsIgnoreCase(disposition->main, "form-data")) {
    return errors::Fail(Malformed("part is not form-data: " + Quoted(disposition->main)));
  }
  const std::string* name = FindParameter(*disposition, "name");
  if (name == nullptr || name->empty()) return errors::Fail(Malformed("part without a name"));
  const std::string* filename = FindParameter(*disposition, "filename");
  const std::string* extended = FindParameter(*disposition, "filename*");
  const bool is_file = filename != nullptr || extended != nullptr;
  if (is_file && files == nullptr) return {};
  if (headers.transfer_encoding) {
    std::string_view encoding = *headers.transfer_encoding;
    if (!strings::EqualsIgnoreCase(encoding, "7bit") && !strings::EqualsIgnoreCase(encoding, "8bit") &&
        !strings::EqualsIgnoreCase(encoding, "binary")) {
      return errors::Fail(Malformed("unsupported Content-Transfer-Encoding " + Quoted(encoding)));
    }
  }
  if (is_file) {
    files->push_back(File{*name, FileName(filename, extended), std::string(headers.content_type.value_or("")),
                          std::string(content)});
  } else {
    values.push_back(Value{*name, std::string(content)});
  }
  return {};
}

}  // namespace

errors::Result<Values> ParseMultipart(std::string_view boundary, std::string_view body, std::vector<File>* files) {
  if (!IsValidBoundary(boundary)) return errors::Fail(Malformed("invalid boundary " + Quoted(boundary)));
  const std::string crlf_dash_boundary = "\r\n--" + std::string(boundary);
  const std::string_view dash_boundary = std::string_view(crlf_dash_boundary).substr(2);

  auto delimiter = NextDelimiter(body, crlf_dash_boundary, 0);
  if (!delimiter) return errors::Fail(Malformed("no boundary line"));
  Values values;
  while (!delimiter->closing) {
    auto headers = ReadPartHeaders(body, delimiter->end, dash_boundary);
    if (!headers) return errors::Fail(headers.error());
    auto next = NextDelimiter(body, crlf_dash_boundary, headers->content_begin);
    if (!next) return errors::Fail(Malformed("no closing boundary"));
    auto part = ReadPart(*headers, body.substr(headers->content_begin, next->begin - headers->content_begin), values,
                         files);
    if (!part) return errors::Fail(part.error());
    delimiter = next;
  }
  return values;
}

}  // namespace form::detail
