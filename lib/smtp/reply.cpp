/*
 * Builds a Reply from the server's lines and reads the keywords of an EHLO reply. Feed collects
 * lines in reply_ until it returns true; Take then hands them over and empties the reader for the
 * next reply.
 */
#include "lib/smtp/reply.h"

#include <utility>

namespace smtp {

std::string Reply::Text() const {
  std::string text;
  for (const auto& line : lines) {
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

errors::Result<bool> ReplyReader::Feed(std::string_view line) {
  // The size test below runs first, so digit never reads past a short line.
  auto digit = [&](size_t i) { return line[i] >= '0' && line[i] <= '9'; };
  if (line.size() < 3 || !digit(0) || !digit(1) || !digit(2) ||
      (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
    return errors::Fail(errors::New("smtp: malformed reply line: " + std::string(line.substr(0, 100))));
  }
  int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  if (!reply_.lines.empty() && code != reply_.code) {
    return errors::Fail(errors::New("smtp: reply lines with different codes: " + std::to_string(reply_.code) +
                                    " and " + std::to_string(code)));
  }
  reply_.code = code;
  reply_.lines.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
  // "250-a" gives false, as more lines follow; "250 b" and a bare "250" give true.
  return line.size() == 3 || line[3] == ' ';
}

Reply ReplyReader::Take() { return std::exchange(reply_, Reply{}); }

Extensions ParseExtensions(const Reply& ehlo) {
  Extensions extensions;
  for (size_t i = 1; i < ehlo.lines.size(); ++i) {
    std::string_view line = ehlo.lines[i];
    size_t space = line.find(' ');
    // Without a space the whole line is the keyword: "STARTTLS" maps to empty parameters.
    std::string keyword(line.substr(0, space));
    for (char& c : keyword) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (keyword.empty()) continue;
    extensions[keyword] = space == std::string_view::npos ? std::string() : std::string(line.substr(space + 1));
  }
  return extensions;
}

}  // namespace smtp
