#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace helpers {

// HighlightCode with a memory: the highlighted form of each article body it
// was given, by the body itself. A page built again after the page cache
// was emptied (any change in the administration area) finds its unchanged
// text here instead of running the highlighter's regular expressions again.
// A result depends on nothing but the text, so what is kept is never stale.
// Past `max_bytes` of texts and results it starts afresh. Safe to call from
// many threads.
class HighlightMemo {
 public:
  explicit HighlightMemo(std::size_t max_bytes = kDefaultMaxBytes) : max_bytes_(max_bytes) {}

  std::string Highlight(std::string_view article_html);

  static constexpr std::size_t kDefaultMaxBytes = 8 << 20;

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  const std::size_t max_bytes_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> highlighted_;
  std::size_t bytes_ = 0;
};

}  // namespace helpers
