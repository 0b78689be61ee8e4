// The mail server's replies: the input cut into lines as the client reads
// them, fed to the reply reader, and every complete reply taken apart.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lib/smtp/reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  smtp::ReplyReader reader;
  size_t fed = 0;
  while (!input.empty()) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto complete = reader.Feed(line);
    if (!complete) {
      reader = smtp::ReplyReader();
      fed = 0;
      continue;
    }
    ++fed;
    if (!*complete) continue;
    smtp::Reply reply = reader.Take();
    if (reply.code < 0 || reply.code > 999 || reply.lines.size() != fed) {
      std::fprintf(stderr, "broken: reply %d with %zu lines after %zu fed\n", reply.code, reply.lines.size(), fed);
      std::abort();
    }
    fed = 0;
    (void)reply.Text();
    for (const auto& [keyword, params] : smtp::ParseExtensions(reply)) {
      for (char c : keyword) {
        if (c >= 'a' && c <= 'z') std::abort();  // keywords come upper-cased
      }
    }
  }
  return 0;
}
