#include "lib/search/detail/dictionary.h"

namespace search::detail {

std::optional<uint32_t> Dictionary::Find(std::string_view stem) const {
  if (auto number = stems_.Find(stem)) return terms_[*number];
  return std::nullopt;
}

std::optional<uint32_t> Dictionary::Find(const TermKey& key) const {
  if (key.stem.empty()) return std::nullopt;
  if (auto term = Find(key.stem)) return term;
  if (!key.restem.empty()) return Find(key.restem);
  return std::nullopt;
}

}  // namespace search::detail
