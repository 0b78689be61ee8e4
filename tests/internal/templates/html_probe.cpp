#include "tests/internal/templates/html_probe.h"

#include <cctype>

namespace templates_test {
namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

}  // namespace

std::size_t Count(std::string_view html, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = html.find(needle); at != std::string_view::npos; at = html.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

std::vector<std::string_view> StartTags(std::string_view html, std::string_view name) {
  std::vector<std::string_view> tags;
  const std::string open = std::string("<").append(name);  // not "<" + …: a false -Wrestrict of GCC 12 at -O3
  for (std::size_t at = html.find(open); at != std::string_view::npos; at = html.find(open, at + 1)) {
    std::size_t after = at + open.size();
    if (after < html.size() && IsNameChar(html[after])) continue;  // <input> is not <i>
    std::size_t end = html.find('>', after);
    if (end == std::string_view::npos) break;
    tags.push_back(html.substr(at, end + 1 - at));
  }
  return tags;
}

std::optional<std::string_view> Attr(std::string_view tag, std::string_view attr) {
  const std::string key = std::string(" ").append(attr).append("=\"");
  std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t begin = at + key.size();
  std::size_t end = tag.find('"', begin);
  if (end == std::string_view::npos) return std::nullopt;
  return tag.substr(begin, end - begin);
}

bool HasAttr(std::string_view tag, std::string_view attr) {
  for (std::size_t at = tag.find(attr); at != std::string_view::npos; at = tag.find(attr, at + 1)) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    const std::size_t after = at + attr.size();
    const bool ends = after < tag.size() && (tag[after] == '=' || tag[after] == '>' ||
                                             std::isspace(static_cast<unsigned char>(tag[after])));
    if (starts && ends) return true;
  }
  return false;
}

std::vector<std::string_view> Controls(std::string_view html, std::string_view element, std::string_view name) {
  std::vector<std::string_view> found;
  for (std::string_view tag : StartTags(html, element)) {
    if (Attr(tag, "name") == name) found.push_back(tag);
  }
  return found;
}

std::string_view AfterControl(std::string_view html, std::string_view name) {
  const std::string key = " name=\"" + std::string(name) + "\"";
  std::size_t begin = html.find(key);
  if (begin == std::string_view::npos) return {};
  std::size_t end = html.find(" name=\"", begin + key.size());
  return html.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

std::optional<std::string_view> ElementText(std::string_view html, std::string_view element, std::string_view name) {
  for (std::string_view tag : Controls(html, element, name)) {
    std::size_t begin = static_cast<std::size_t>(tag.data() + tag.size() - html.data());
    std::size_t end = html.find("</" + std::string(element) + ">", begin);
    if (end == std::string_view::npos) return std::nullopt;
    return html.substr(begin, end - begin);
  }
  return std::nullopt;
}

}  // namespace templates_test
