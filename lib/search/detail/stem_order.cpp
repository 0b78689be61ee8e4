#include "lib/search/detail/stem_order.h"

#include <algorithm>
#include <numeric>

#include "lib/search/detail/code_points.h"

namespace search::detail {
namespace {

// Fills row `depth` of the table (the stem's first `depth` letters against
// every prefix of the word) from the two rows before it; returns its
// smallest value.
uint32_t FillRow(std::vector<uint32_t>& rows, std::size_t width, std::size_t depth, std::u32string_view word,
                 const std::u32string& path) {
  uint32_t* row = rows.data() + depth * width;
  const uint32_t* up = row - width;
  const char32_t letter = path[depth - 1];
  row[0] = static_cast<uint32_t>(depth);
  uint32_t smallest = row[0];
  for (std::size_t j = 1; j < width; ++j) {
    uint32_t best = std::min({up[j] + 1, row[j - 1] + 1, up[j - 1] + (word[j - 1] == letter ? 0u : 1u)});
    if (depth > 1 && j > 1 && word[j - 1] == path[depth - 2] && word[j - 2] == letter) {
      best = std::min(best, rows[(depth - 2) * width + j - 2] + 1);
    }
    row[j] = best;
    smallest = std::min(smallest, best);
  }
  return smallest;
}

}  // namespace

std::u32string CodePointsOf(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint cp = DecodeAt(text, at);
    out.push_back(cp.value == kNotUtf8 ? U'\uFFFD' : cp.value);
    at += cp.length;
  }
  return out;
}

StemOrder::StemOrder(const TextNumbers& stems) : order_(stems.size()) {
  std::iota(order_.begin(), order_.end(), 0u);
  std::ranges::sort(order_, {}, [&](uint32_t n) { return stems.Text(n); });
}

void StemOrder::Near(const TextNumbers& stems, std::u32string_view word, uint32_t max_edits,
                     std::vector<NearStem>& out) const {
  const std::size_t width = word.size() + 1;
  std::vector<uint32_t> rows(width);
  std::iota(rows.begin(), rows.end(), 0u);  // row 0: the empty stem against the word's prefixes
  std::u32string path;                      // the letters the valid rows stand for
  std::u32string letters;
  std::vector<std::size_t> ends;  // byte end of each letter of the stem
  std::size_t at = 0;
  while (at < order_.size()) {
    const std::string_view stem = stems.Text(order_[at]);
    letters.clear();
    ends.clear();
    for (std::size_t b = 0; b < stem.size();) {
      const CodePoint cp = DecodeAt(stem, b);
      letters.push_back(cp.value);
      b += cp.length;
      ends.push_back(b);
    }
    std::size_t depth = 0;
    while (depth < path.size() && depth < letters.size() && path[depth] == letters[depth]) ++depth;
    path.resize(depth);
    bool pruned = false;
    while (depth < letters.size()) {
      path.push_back(letters[depth]);
      ++depth;
      if (rows.size() < (depth + 1) * width) rows.resize((depth + 1) * width);
      if (FillRow(rows, width, depth, word, path) > max_edits) {
        pruned = true;
        break;
      }
    }
    if (pruned) {
      // Every stem starting with these letters is as far: skip them,
      // galloping, since most such runs are short.
      const std::string_view prefix = stem.substr(0, ends[depth - 1]);
      auto starts = [&](std::size_t i) { return stems.Text(order_[i]).starts_with(prefix); };
      std::size_t low = at + 1, high = low, step = 1;  // [at, low) start with the prefix
      while (high < order_.size() && starts(high)) {
        low = high + 1;
        high = low + step;
        step *= 2;
      }
      high = std::min(high, order_.size());
      const auto end = std::partition_point(order_.begin() + static_cast<std::ptrdiff_t>(low),
                                            order_.begin() + static_cast<std::ptrdiff_t>(high),
                                            [&](uint32_t n) { return stems.Text(n).starts_with(prefix); });
      at = static_cast<std::size_t>(end - order_.begin());
      continue;
    }
    const uint32_t edits = rows[letters.size() * width + word.size()];
    if (edits <= max_edits && !letters.empty()) out.push_back({order_[at], edits});
    ++at;
  }
}

std::span<const uint32_t> StemOrder::StartingWith(const TextNumbers& stems, std::string_view prefix) const {
  const auto first = std::ranges::lower_bound(order_, prefix, {}, [&](uint32_t n) { return stems.Text(n); });
  const auto last = std::partition_point(first, order_.end(), [&](uint32_t n) { return stems.Text(n).starts_with(prefix); });
  return {first, last};
}

uint32_t EditDistance(std::u32string_view a, std::u32string_view b) {
  const std::size_t width = b.size() + 1;
  std::vector<uint32_t> rows((a.size() + 1) * width);
  std::iota(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(width), 0u);
  const std::u32string path(a);
  for (std::size_t depth = 1; depth <= a.size(); ++depth) FillRow(rows, width, depth, b, path);
  return rows[a.size() * width + b.size()];
}

}  // namespace search::detail
