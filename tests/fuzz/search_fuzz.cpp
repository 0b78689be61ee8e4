// The search on any query and any text: the first line is the query, the
// rest a document's text, indexed beside a few fixed articles both as it is
// and as HtmlToText reads it. Results must be in order and snippets must be
// valid UTF-8 with no markup of the text's own.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lib/search/html_to_text.h"
#include "lib/search/keyboard_layout.h"
#include "lib/search/search.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    }
    i += n;
  }
  return true;
}

// Outside <mark> and </mark>, only the escapes the snippet writes.
void CheckSnippet(std::string_view snippet) {
  if (!ValidUtf8(snippet)) Fail("a snippet is not UTF-8");
  int open = 0;
  for (size_t i = 0; i < snippet.size();) {
    std::string_view rest = snippet.substr(i);
    if (rest.starts_with("<mark>")) {
      if (open++ != 0) Fail("a mark inside a mark");
      i += 6;
    } else if (rest.starts_with("</mark>")) {
      if (--open != 0) Fail("a mark closed that was not open");
      i += 7;
    } else if (rest[0] == '&') {
      bool known = false;
      for (std::string_view entity : {"&amp;", "&lt;", "&gt;", "&#34;", "&#39;"}) known = known || rest.starts_with(entity);
      if (!known) Fail("a bare '&' in a snippet");
      i += 1;
    } else if (rest[0] == '<' || rest[0] == '>' || rest[0] == '"' || rest[0] == '\'') {
      Fail("markup of the text in a snippet");
    } else {
      ++i;
    }
  }
  if (open != 0) Fail("a mark left open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view query = input.substr(0, newline);
  const std::string_view text = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  const std::string plain = search::HtmlToText(text);

  const std::vector<std::string_view> texts = {
      "Горутина — лёгкий поток. Канал соединяет горутины, «каналы» и ещё раз каналах.",
      "The garbage collector runs concurrently; running goroutines are cheap.",
      text,
      plain,
  };
  std::vector<search::Document> documents;
  for (size_t i = 0; i < texts.size(); ++i) documents.push_back({static_cast<int64_t>(i), {query, texts[i]}});
  auto index = search::Index::Build({{"title", 3}, {"text", 1}}, documents);
  if (!index) Fail("a build failed");

  for (size_t offset : {0, 1}) {
    search::Page page = index->Search(query, offset, 2);
    if (page.hits.size() > 2 || page.total > documents.size() ||
        (!page.hits.empty() && offset + page.hits.size() > page.total)) {
      Fail("a page larger than its total");
    }
    if (page.status != search::QueryStatus::kWords && page.total != 0) Fail("results for a query without words");
    for (size_t i = 0; i < page.hits.size(); ++i) {
      if (!std::isfinite(page.hits[i].score)) Fail("a score that is not a number");
      if (i > 0 && (page.hits[i - 1].score < page.hits[i].score ||
                    (page.hits[i - 1].score == page.hits[i].score && page.hits[i - 1].id >= page.hits[i].id))) {
        Fail("results out of order");
      }
      CheckSnippet(index->Snippet(page, texts[page.hits[i].id]));
      CheckSnippet(index->Snippet(page, texts[page.hits[i].id], 20));
    }
  }
  // Forgiving, and in the other layout: the same rules, ordered by RanksBefore.
  std::vector<std::string> queries = {std::string(query)};
  if (auto other = search::OtherLayout(query)) queries.push_back(*other);
  for (const std::string& forgiving : queries) {
    search::Page page = index->Search(forgiving, 0, 3,
                                      {.hidden = {}, .beside = nullptr, .beside_hidden = 0,
                                       .matching = search::Matching::kForgiving});
    if (page.hits.size() > 3 || page.total > documents.size()) Fail("a forgiving page larger than its total");
    for (size_t i = 1; i < page.hits.size(); ++i) {
      if (!search::RanksBefore(page.hits[i - 1], page.hits[i])) Fail("forgiving results out of order");
    }
    for (const search::Hit& hit : page.hits) CheckSnippet(index->Snippet(page, texts[hit.id]));
  }
  return 0;
}
