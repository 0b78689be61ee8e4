#include "lib/validate/uri.h"

#include <boost/url/parse.hpp>

namespace validate {

bool IsURI(std::string_view text) {
  text = text.substr(0, text.find('#'));
  if (text.empty()) return false;
  if (text.front() == '/') {
    // The request-target form takes "//host/x" as a path whose first segment
    // is empty; in a page's link it is a reference to another host.
    if (text.starts_with("//")) return false;
    return boost::urls::parse_origin_form(text).has_value();
  }
  return boost::urls::parse_absolute_uri(text).has_value();
}

}  // namespace validate
