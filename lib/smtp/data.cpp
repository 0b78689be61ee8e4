/*
 * Rewrites a message for DATA in one pass, with lineStart marking where a leading dot needs
 * doubling.
 */
#include "lib/smtp/data.h"

namespace smtp {

std::string DataBody(std::string_view message) {
  std::string out;
  out.reserve(message.size() + message.size() / 32 + 5);
  bool lineStart = true;
  for (size_t i = 0; i < message.size(); ++i) {
    char c = message[i];
    if (lineStart && c == '.') out += '.';
    if (c == '\n') {
      // A CR already copied serves this LF, so CR LF stays as it is.
      if (out.empty() || out.back() != '\r') out += '\r';
      out += '\n';
      lineStart = true;
      continue;
    }
    out += c;
    lineStart = false;
  }
  if (!lineStart) out += "\r\n";
  out += ".\r\n";
  return out;
}

}  // namespace smtp
