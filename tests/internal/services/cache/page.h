#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "internal/dto/page_data.h"
#include "lib/view/value.h"

namespace cache_test {

// A page data map holding one text and one number, enough to tell pages apart.
inline std::shared_ptr<const dto::PageData> Page(std::string title, std::int64_t version = 0) {
  auto page = std::make_shared<dto::PageData>();
  page->Set("pageTitle", std::move(title));
  page->Set("version", version);
  return page;
}

inline std::string TitleOf(const dto::PageData& page) {
  const view::Value* title = page.Find("pageTitle");
  return title && title->AsText() ? std::string(*title->AsText()) : "<no title>";
}

inline std::optional<std::int64_t> VersionOf(const dto::PageData& page) {
  const view::Value* version = page.Find("version");
  return version ? version->AsInt() : std::nullopt;
}

}  // namespace cache_test
