#include "internal/services/handler/search/shown_query.h"

namespace handler {
namespace {

// Whether the text holds a Cyrillic letter (two-byte UTF-8 led by D0..D3).
bool HasCyrillic(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xD0 && byte <= 0xD3) return true;
  }
  return false;
}

}  // namespace

std::string ShownQueryLine(const interfaces::SearchOutcome& outcome) {
  if (outcome.shown_query.empty() || outcome.results.empty()) return {};
  std::string line = "Показаны результаты для «" + outcome.shown_query + "»";
  if (outcome.other_layout) {
    // Keys read as Russian letters were typed with the English layout on.
    line += HasCyrillic(outcome.shown_query) ? ": запрос набран в английской раскладке"
                                             : ": запрос набран в русской раскладке";
  }
  line += '.';
  return line;
}

}  // namespace handler
