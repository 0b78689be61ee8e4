/*
 * Gives the signing code its view of a request, looking headers up without regard to case and
 * cutting the target into path and query.
 */
#include "lib/httpsig/message.h"

#include "lib/strings/ascii.h"

namespace httpsig {

std::string Message::Header(std::string_view name, bool* found) const {
  std::string joined;
  bool any = false;
  for (const auto& [key, value] : headers) {
    if (!strings::EqualsIgnoreCase(key, name)) continue;
    // Tests `any` and not whether `joined` is empty, so an empty first value keeps its place: ""
    // and "b" give ", b".
    if (any) joined += ", ";
    joined += TrimBlanks(value);
    any = true;
  }
  if (found != nullptr) *found = any;
  return joined;
}

void Message::SetHeader(std::string_view name, std::string value) {
  std::erase_if(headers, [&](const auto& header) { return strings::EqualsIgnoreCase(header.first, name); });
  headers.emplace_back(std::string(name), std::move(value));
}

std::string_view Message::Path() const {
  // Cutting the view, not the string, keeps the result pointing into `target`; it is valid only
  // while `target` is unchanged.
  std::string_view whole = target;
  return whole.substr(0, whole.find('?'));
}

std::string_view Message::Query() const {
  std::string_view whole = target;
  const size_t mark = whole.find('?');
  // The "?" stays in the result: "/inbox?x=1" gives "?x=1".
  return mark == std::string_view::npos ? std::string_view("?") : whole.substr(mark);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace httpsig
