#include "lib/search/detail/stemmer.h"

#include <libstemmer.h>

#include <new>

namespace search::detail {
namespace {

sb_stemmer* NewStemmer(const char* language) {
  sb_stemmer* stemmer = sb_stemmer_new(language, "UTF_8");
  // Both algorithms are built into the library: only memory can be lacking.
  if (stemmer == nullptr) throw std::bad_alloc();
  return stemmer;
}

// The last letter is a Russian consonant (й included).
bool EndsInConsonant(std::string_view stem) {
  if (stem.size() < 2) return false;
  std::string_view last = stem.substr(stem.size() - 2);
  for (std::string_view consonant : {"б", "в", "г", "д", "ж", "з", "й", "к", "л", "м", "н", "п", "р", "с", "т",
                                     "ф", "х", "ц", "ч", "ш", "щ"}) {
    if (last == consonant) return true;
  }
  return false;
}

}  // namespace

void Stemmer::Free::operator()(sb_stemmer* stemmer) const noexcept { sb_stemmer_delete(stemmer); }

Stemmer::Stemmer() : russian_(NewStemmer("russian")), english_(NewStemmer("english")) {}

std::string_view Stemmer::Stem(std::string_view folded, Script script) {
  sb_stemmer* stemmer = script == Script::kCyrillic ? russian_.get()
                        : script == Script::kLatin  ? english_.get()
                                                    : nullptr;
  if (stemmer == nullptr || folded.empty()) return folded;
  const sb_symbol* stem =
      sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(folded.data()), static_cast<int>(folded.size()));
  if (stem == nullptr) throw std::bad_alloc();
  return {reinterpret_cast<const char*>(stem), static_cast<std::size_t>(sb_stemmer_length(stemmer))};
}

TermKey KeyOf(std::string_view folded, Script script, Stemmer& stemmer) {
  TermKey key{std::string(stemmer.Stem(folded, script)), {}};
  if (key.stem.empty()) key.stem = folded;
  if (script == Script::kCyrillic && EndsInConsonant(key.stem)) {
    std::string_view again = stemmer.Stem(key.stem, script);
    if (again != key.stem) key.restem = again;
  }
  return key;
}

}  // namespace search::detail
