#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "internal/helpers/highlight/detail/code_block.h"
#include "internal/helpers/highlight/detail/html_text.h"
#include "internal/helpers/highlight/highlight.h"
#include "internal/helpers/html/tag_balance.h"

namespace {

using helpers::highlight::DecodeHtmlText;
using helpers::highlight::FindCodeBlocks;

// The quoted texts of an SQL file, unquoted ('' and backslash escapes).
std::vector<std::string> SqlStrings(const std::string& sql) {
  std::vector<std::string> strings;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '-' && sql.compare(i, 2, "--") == 0) {
      i = sql.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (sql[i] != '\'') continue;
    std::string s;
    for (++i; i < sql.size(); ++i) {
      if (sql[i] == '\\' && i + 1 < sql.size()) {
        s += sql[++i];
      } else if (sql[i] == '\'' && i + 1 < sql.size() && sql[i + 1] == '\'') {
        s += '\'';
        ++i;
      } else if (sql[i] == '\'') {
        break;
      } else {
        s += sql[i];
      }
    }
    strings.push_back(std::move(s));
  }
  return strings;
}

// Undoes the colouring: spans dropped, the block's <pre> as the author wrote it.
std::string Uncoloured(std::string_view html) {
  std::string out;
  for (std::size_t i = 0; i < html.size();) {
    const std::string_view rest = html.substr(i);
    if (rest.starts_with("<span class=\"") || rest.starts_with("<pre class=\"code\"")) {
      if (rest.starts_with("<pre")) out += "<pre>";
      i = html.find('>', i) + 1;
    } else if (rest.starts_with("</span>")) {
      i += 7;
    } else {
      out += html[i++];
    }
  }
  return out;
}

// Every block is coloured, and with the colours taken off the article reads
// as before: the same text around the blocks, the same code in them.
void ExpectColouredAsBefore(const std::string& article, const std::string& out) {
  const auto before = FindCodeBlocks(article);
  ASSERT_FALSE(before.empty());
  std::size_t coloured = 0;
  for (std::size_t p = out.find("<pre class=\"code\""); p != std::string::npos;
       p = out.find("<pre class=\"code\"", p + 1)) {
    const std::string_view block(out.data() + p, out.find("</pre>", p) - p);
    EXPECT_NE(block.find("<span class=\"k\">"), std::string_view::npos) << block;
    ++coloured;
  }
  EXPECT_EQ(coloured, before.size()) << "a demo block without a language we colour";

  const std::string uncoloured = Uncoloured(out);
  const auto after = FindCodeBlocks(uncoloured);
  ASSERT_EQ(after.size(), before.size());
  std::size_t prev_before = 0, prev_after = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].text.substr(0, 40));
    EXPECT_EQ(uncoloured.substr(prev_after, after[i].begin - prev_after),
              article.substr(prev_before, before[i].begin - prev_before));
    EXPECT_EQ(after[i].code_tag, before[i].code_tag);
    EXPECT_EQ(DecodeHtmlText(after[i].text), DecodeHtmlText(before[i].text));
    prev_before = before[i].end;
    prev_after = after[i].end;
  }
  EXPECT_EQ(uncoloured.substr(prev_after), article.substr(prev_before));
}

std::vector<std::string> DemoArticles() {
  std::ifstream in(std::string(BLOG_SOURCE_DIR) + "/sql/demo.sql");
  EXPECT_TRUE(in) << "cannot read sql/demo.sql";
  std::ostringstream sql;
  sql << in.rdbuf();
  std::vector<std::string> articles;
  for (auto& s : SqlStrings(sql.str())) {
    if (s.find("<pre>") != std::string::npos) articles.push_back(std::move(s));
  }
  return articles;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The demo articles come out coloured. The time for the largest is printed:
// it is paid once per page build.
TEST(HighlightDemo, ColoursEveryArticle) {
  std::vector<std::string> articles = DemoArticles();
  ASSERT_GE(articles.size(), 8u);
  std::sort(articles.begin(), articles.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });

  auto start = std::chrono::steady_clock::now();
  const std::string largest = helpers::HighlightCode(articles[0]);
  std::cout << "largest demo article, " << articles[0].size() << " bytes: " << MillisecondsSince(start)
            << " ms on the first call (definitions loaded), ";
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(helpers::HighlightCode(articles[0]), largest);
  std::cout << MillisecondsSince(start) << " ms on the second\n";

  for (const auto& article : articles) {
    SCOPED_TRACE(article.substr(0, 60));
    ExpectColouredAsBefore(article, helpers::HighlightCode(article));
  }
}

// The demo articles, highlighted as their pages show them, keep their
// markup to themselves: the page prints them byte for byte.
TEST(HighlightDemo, EveryArticleIsBalanced) {
  const std::vector<std::string> articles = DemoArticles();
  ASSERT_GE(articles.size(), 8u);
  for (const auto& article : articles) {
    SCOPED_TRACE(article.substr(0, 60));
    const std::string highlighted = helpers::HighlightCode(article);
    EXPECT_EQ(helpers::TagBalanceMessages(highlighted), std::vector<std::string>{});
    EXPECT_EQ(helpers::CloseOpenTags(highlighted), highlighted);
  }
}

}  // namespace
