#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"

namespace smtp {

// One reply of the server: its code and the text of each of its lines.
struct Reply {
  int code = 0;
  std::vector<std::string> lines;

  // The lines joined by spaces, for error texts and for AUTH.
  std::string Text() const;
};

// Assembles a reply from the lines the server sends ("250-a", "250 b"), each
// given without its line end.
class ReplyReader {
 public:
  // True once the last line of the reply has been fed; an error for a line
  // that is not a reply line or whose code differs from the first line's.
  errors::Result<bool> Feed(std::string_view line);
  Reply Take();

 private:
  Reply reply_;
};

// The service extensions of an EHLO reply: keyword in upper case to its
// parameters ("AUTH" -> "LOGIN PLAIN"). The first line (the server's name)
// is not an extension.
using Extensions = std::map<std::string, std::string, std::less<>>;
Extensions ParseExtensions(const Reply& ehlo);

}  // namespace smtp
