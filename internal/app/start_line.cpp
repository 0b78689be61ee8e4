#include "internal/app/start_line.h"

namespace app {
namespace {

std::string Names(const std::vector<std::pair<std::string, bool>>& items, bool on) {
  std::string out;
  for (const auto& [name, state] : items) {
    if (state != on) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out.empty() ? "none" : out;
}

}  // namespace

std::string StartLine(const StartFacts& facts) {
  return "listening on " + facts.address + ", version " + facts.version + "; on: " + Names(facts.features, true) +
         "; off: " + Names(facts.features, false) + "; tables found: " + Names(facts.tables, true) +
         "; missing: " + Names(facts.tables, false);
}

const char* BuildVersion() {
#ifdef BLOG_VERSION
  return BLOG_VERSION;
#else
  return "unknown";
#endif
}

}  // namespace app
