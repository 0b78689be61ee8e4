// Stored publication times: any text, and for every text that reads as a
// time, its formatted forms must give back the same moment.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/helpers/datetime/datetime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = helpers::ParseDateTime(text);
  if (!parsed) {
    if (parsed.error().Message().empty()) std::abort();
    return 0;
  }
  std::string rfc3339 = helpers::FormatDateTimeRFC3339(*parsed);
  (void)helpers::FormatDateStr(*parsed);
  // "YYYY-MM-DDTHH:MM:SSZ" back to the stored layout.
  std::string stored = rfc3339.substr(0, 10) + " " + rfc3339.substr(11, 8);
  auto again = helpers::ParseDateTime(stored);
  if (rfc3339.size() != 20 || !again || *again != *parsed || stored != text.substr(0, 19) ||
      helpers::FormatDateForm(*parsed) != text.substr(0, 10)) {
    std::fprintf(stderr, "broken: %.*s read as %s\n", static_cast<int>(text.size()), text.data(), rfc3339.c_str());
    std::abort();
  }
  return 0;
}
