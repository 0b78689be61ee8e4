// Writes SQL that fills the blog's tables with generated articles (the
// generator of bench/search, bench/lib/russian_articles.h): the tags, the
// published articles with their paragraphs as HTML, and their tag links.
//
//   search_articles_sql ARTICLES [MIN_WORDS MAX_WORDS SEED] > articles.sql
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "bench/lib/russian_articles.h"

namespace {

std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// "a\n\nb\n\n" as "<p>a</p>\n<p>b</p>".
std::string Html(std::string_view text) {
  std::string html;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\n\n", at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) html.append("<p>").append(text.substr(at, end - at)).append("</p>\n");
    at = end + 2;
  }
  return html;
}

// At most `limit` characters of UTF-8 `text`: what a VARCHAR(limit) takes.
std::string_view Cut(std::string_view text, std::size_t limit) {
  std::size_t at = 0, characters = 0;
  while (at < text.size() && characters < limit) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    ++characters;
  }
  return text.substr(0, at);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: search_articles_sql ARTICLES [MIN_WORDS MAX_WORDS SEED]\n");
    return 2;
  }
  const long articles = std::atol(argv[1]);
  const std::size_t min_words = argc > 3 ? std::strtoul(argv[2], nullptr, 10) : 1000;
  const std::size_t max_words = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 3000;
  const uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
  bench::ArticleWriter writer(seed);
  std::map<std::string, int> tags;
  std::string links;
  std::printf("SET autocommit = 0;\n");
  for (long id = 1; id <= articles; ++id) {
    bench::Article article = writer.Write(id, min_words, max_words);
    // Newest first by id, one a day back from 2026.
    char time[64];
    std::snprintf(time, sizeof time, "'2026-01-01 00:00:00' - INTERVAL %ld DAY", id);
    std::printf("INSERT INTO article (id, url, publish_time, title, text, preview_text, is_active) VALUES "
                "(%ld, 'article-%ld', %s, %s, %s, %s, 1);\n",
                id, id, time, Quoted(Cut(article.title, 255)).c_str(), Quoted(Html(article.text)).c_str(),
                Quoted(Cut(article.preview, 255)).c_str());
    std::string_view names = article.tags;
    while (!names.empty()) {
      const std::size_t comma = names.find(", ");
      const std::string name(names.substr(0, comma));
      names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 2);
      auto [tag, added] = tags.emplace(name, static_cast<int>(tags.size()) + 1);
      if (added) std::printf("INSERT INTO tag (id, url, tag) VALUES (%d, 'tag-%d', %s);\n", tag->second, tag->second, Quoted(name).c_str());
      std::printf("INSERT IGNORE INTO article_tag (article_id, tag_id) VALUES (%ld, %d);\n", id, tag->second);
    }
    if (id % 500 == 0) std::printf("COMMIT;\n");
  }
  std::printf("COMMIT;\n");
  return 0;
}
