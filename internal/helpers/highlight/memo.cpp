#include "internal/helpers/highlight/memo.h"

#include "internal/helpers/highlight/highlight.h"

namespace helpers {

std::string HighlightMemo::Highlight(std::string_view article_html) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = highlighted_.find(article_html); it != highlighted_.end()) return it->second;
  }
  // Highlighted outside the lock; two requests for the same new text may
  // both do it, and both results are the same.
  std::string highlighted = HighlightCode(article_html);
  const std::size_t bytes = article_html.size() + highlighted.size();
  if (bytes > max_bytes_) return highlighted;
  std::lock_guard lock(mutex_);
  if (bytes_ + bytes > max_bytes_) {
    highlighted_.clear();
    bytes_ = 0;
  }
  if (highlighted_.try_emplace(std::string(article_html), highlighted).second) bytes_ += bytes;
  return highlighted;
}

}  // namespace helpers
