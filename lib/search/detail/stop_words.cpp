#include "lib/search/detail/stop_words.h"

#include <algorithm>
#include <array>

namespace search::detail {
namespace {

// Folded forms ("ё" as "е"), in byte order for the binary search. "еще" is
// not among them: a query for it finds "ещё".
constexpr auto kStopWords = std::to_array<std::string_view>({
    "a", "an", "and", "are", "as", "at", "be", "but", "by", "for", "if", "in", "into", "is", "it",
    "no", "not", "of", "on", "or", "such", "that", "the", "their", "then", "there", "these",
    "they", "this", "to", "was", "will", "with", "а", "без", "бы", "был", "была", "были", "было",
    "быть", "в", "вам", "вас", "во", "вот", "все", "вы", "да", "для", "до", "его", "ее", "ей",
    "ему", "если", "же", "за", "и", "из", "или", "им", "их", "к", "как", "ко", "ли", "меня", "мне",
    "мы", "на", "нам", "нас", "не", "него", "нее", "нет", "ни", "но", "ну", "о", "об", "он", "она",
    "они", "оно", "от", "по", "под", "при", "про", "с", "со", "так", "там", "то", "только", "ты",
    "у", "уж", "чем", "что", "чтобы", "это", "я",
});
static_assert(std::ranges::is_sorted(kStopWords));

constexpr std::size_t kLongest = std::ranges::max(kStopWords, {}, &std::string_view::size).size();

}  // namespace

bool IsStopWord(std::string_view folded) {
  return folded.size() <= kLongest && std::ranges::binary_search(kStopWords, folded);
}

}  // namespace search::detail
