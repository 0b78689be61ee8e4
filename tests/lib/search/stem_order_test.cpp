// The structure misspelt words are looked up in: the stems within a number
// of edits of a word, and those starting with a prefix.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/search/detail/stem_order.h"
#include "lib/search/detail/text_numbers.h"

namespace search_test {
namespace {

using search::detail::CodePointsOf;
using search::detail::EditDistance;
using search::detail::NearStem;
using search::detail::StemOrder;
using search::detail::TextNumbers;

TEST(SearchEditDistance, CountsInsertionsDeletionsReplacementsAndSwaps) {
  struct Case {
    std::string a, b;
    uint32_t edits;
  } cases[] = {
      {"горутин", "горутин", 0}, {"горутн", "горутин", 1},   {"горутин", "горутн", 1},
      {"горутин", "горутан", 1}, {"гортуин", "горутин", 1},  // neighbours swapped
      {"огрутин", "горутин", 1}, {"горутни", "горутин", 1},  // at either end
      {"грутн", "горутин", 2},   {"гпрутмн", "горутин", 2},  {"", "кот", 3},
      {"кот", "", 3},            {"ab", "ba", 1},            {"abc", "ca", 3},  // restricted: no edit of a swapped pair
      {"explain", "explian", 1}, {"таймаут", "тайм", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(CodePointsOf(c.a), CodePointsOf(c.b)), c.edits) << c.a << " " << c.b;
  }
}

TEST(SearchStemOrder, FindsTheStemsWithinTheEditsAndOnlyThose) {
  TextNumbers stems;
  const std::vector<std::string> vocabulary = {
      "горутин", "горут",  "гора",   "горн",    "канал",   "кана",   "каналь", "индекс", "индекса",
      "индиго",  "explain", "expla", "explicit", "а",      "аб",     "абв",    "я",      "горутиновый"};
  for (const std::string& stem : vocabulary) stems.Add(stem);
  const StemOrder order(stems);
  struct Case {
    std::string word;
    uint32_t edits;
    std::vector<std::pair<std::string, uint32_t>> found;  // in byte order
  } cases[] = {
      {"горутн", 1, {{"горут", 1}, {"горутин", 1}}},
      {"горутн", 0, {}},
      {"гортуин", 1, {{"горутин", 1}}},
      {"горутин", 0, {{"горутин", 0}}},
      {"горутин", 2, {{"горут", 2}, {"горутин", 0}}},
      {"индкс", 1, {{"индекс", 1}}},
      {"индкс", 2, {{"индекс", 1}, {"индекса", 2}}},
      {"каанл", 1, {{"канал", 1}}},
      {"каанл", 2, {{"кана", 2}, {"канал", 1}, {"каналь", 2}}},
      {"explian", 1, {{"explain", 1}}},
      {"б", 1, {{"а", 1}, {"аб", 1}, {"я", 1}}},
      {"зюзюкщ", 2, {}},
  };
  for (const Case& c : cases) {
    std::vector<NearStem> near;
    order.Near(stems, CodePointsOf(c.word), c.edits, near);
    std::vector<std::pair<std::string, uint32_t>> found;
    for (const NearStem& stem : near) found.emplace_back(std::string(stems.Text(stem.stem)), stem.edits);
    EXPECT_EQ(found, c.found) << c.word << " within " << c.edits;
    // The same as measuring every stem.
    std::vector<std::pair<std::string, uint32_t>> measured;
    for (const std::string& stem : vocabulary) {
      const uint32_t edits = EditDistance(CodePointsOf(c.word), CodePointsOf(stem));
      if (edits <= c.edits) measured.emplace_back(stem, edits);
    }
    std::ranges::sort(measured);
    EXPECT_EQ(found, measured) << c.word << " within " << c.edits;
  }
}

TEST(SearchStemOrder, ListsTheStemsStartingWithAPrefix) {
  TextNumbers stems;
  for (std::string_view stem : {"таблиц", "табл", "таб", "тайм", "та", "хеш", "хешир", "х"}) stems.Add(stem);
  const StemOrder order(stems);
  struct Case {
    std::string prefix;
    std::vector<std::string> found;
  } cases[] = {
      {"таб", {"таб", "табл", "таблиц"}},
      {"табл", {"табл", "таблиц"}},
      {"хеш", {"хеш", "хешир"}},
      {"та", {"та", "таб", "табл", "таблиц", "тайм"}},
      {"тайма", {}},
      {"ю", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (uint32_t number : order.StartingWith(stems, c.prefix)) found.emplace_back(stems.Text(number));
    EXPECT_EQ(found, c.found) << c.prefix;
  }
}

}  // namespace
}  // namespace search_test
