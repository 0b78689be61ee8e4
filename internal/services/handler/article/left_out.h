#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "internal/models/article.h"

namespace handler {

// The ways onward from an article page lead only to articles whose stored
// publication time can be read: one that cannot would fail every page that
// links to it, though none of them shows it as its own. Such an article is
// left out, and said once on standard error, not reported by mail: its own
// page, the list pages and the feeds report it when they fail over it.
class LeftOutOnward {
 public:
  // Removes from `published` every preview whose time cannot be read.
  void LeaveOutUnreadable(std::vector<models::ArticlePreview>& published);

 private:
  std::mutex mutex_;
  std::set<std::pair<int64_t, std::string>> said_;  // id and stored time, each said once
};

}  // namespace handler
