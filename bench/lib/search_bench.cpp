// lib/search over generated Russian articles: index build time and memory,
// then query latency on the warm index. Run by bench/search.
//   search_bench [--articles N] [--min-words N] [--max-words N] [--queries N] [--threads N] [--seed N]

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/lib/russian_articles.h"
#include "lib/search/search.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  std::size_t articles = 10000, min_words = 1000, max_words = 3000, queries = 2000, threads = 4;
  uint64_t seed = 1;
};

Settings ReadSettings(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const auto value = std::strtoull(argv[i + 1], nullptr, 10);
    if (name == "--articles") s.articles = value;
    else if (name == "--min-words") s.min_words = value;
    else if (name == "--max-words") s.max_words = value;
    else if (name == "--queries") s.queries = value;
    else if (name == "--threads") s.threads = value;
    else if (name == "--seed") s.seed = value;
    else {
      std::fprintf(stderr, "search_bench: unknown option %s\n", name.c_str());
      std::exit(2);
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "search_bench: option %s needs a value\n", argv[argc - 1]);
    std::exit(2);
  }
  return s;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key) && line[std::strlen(key)] == ':') return std::strtol(line.c_str() + std::strlen(key) + 1, nullptr, 10);
  }
  return -1;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The thread's CPU time: what a query cost, without the time others ran.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Latency {
  double p50, p99, max;   // wall, ms
  double cpu50, cpu99;    // thread CPU time, ms
  double results;         // average total
  std::string slowest;
};

Latency Time(const std::vector<std::string>& queries, const std::function<std::size_t(const std::string&)>& run) {
  for (const std::string& q : queries) run(q);  // warm-up
  std::vector<double> wall, cpu;
  wall.reserve(queries.size());
  cpu.reserve(queries.size());
  double results = 0, slowest_cpu = -1;
  std::string slowest;
  for (const std::string& q : queries) {
    const double cpu_start = ThreadCpuMs();
    const auto start = Clock::now();
    results += static_cast<double>(run(q));
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    cpu.push_back(ThreadCpuMs() - cpu_start);
    if (cpu.back() > slowest_cpu) slowest_cpu = cpu.back(), slowest = q;
  }
  std::ranges::sort(wall);
  std::ranges::sort(cpu);
  const auto at = [](const std::vector<double>& sorted, double q) {
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
  };
  return {at(wall, 0.5), at(wall, 0.99), wall.back(), at(cpu, 0.5), at(cpu, 0.99),
          results / static_cast<double>(queries.size()), slowest};
}

// Two or three neighbouring words of an article's text.
std::string PhraseFrom(const std::string& text, std::mt19937_64& random) {
  for (;;) {
    std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
    at = text.find(' ', at);
    if (at == std::string::npos) continue;
    std::string phrase;
    std::size_t words = std::uniform_int_distribution<std::size_t>(2, 3)(random);
    std::size_t from = at + 1;
    for (std::size_t w = 0; w < words; ++w) {
      std::size_t end = text.find_first_of(" ,.\n", from);
      if (end == std::string::npos || end == from) break;
      if (!phrase.empty()) phrase += ' ';
      phrase += text.substr(from, end - from);
      if (text[end] != ' ') break;  // stay inside one sentence
      from = end + 1;
    }
    if (phrase.find(' ') != std::string::npos) return "\"" + phrase + "\"";
  }
}

// The code points of a word and back.
std::u32string Letters(const std::string& word) {
  std::u32string out;
  for (std::size_t at = 0; at < word.size();) {
    const auto lead = static_cast<unsigned char>(word[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length && at + k < word.size(); ++k) c = c << 6 | (word[at + k] & 0x3F);
    out.push_back(c);
    at += length;
  }
  return out;
}
std::string Utf8(const std::u32string& letters) {
  std::string out;
  for (char32_t c : letters) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A word of at least `min_letters` letters, drawn the way the texts draw them.
std::u32string LongWord(bench::ArticleWriter& writer, std::size_t min_letters) {
  for (;;) {
    std::u32string letters = Letters(writer.AnyWord());
    if (letters.size() >= min_letters) return letters;
  }
}

// The word with one slip: a letter dropped, doubled, replaced by a
// neighbour in the alphabet or swapped with the next (two slips from 9
// letters on).
std::string Misspelt(bench::ArticleWriter& writer) {
  std::u32string word = LongWord(writer, 5);
  auto& random = writer.random();
  const int slips = word.size() >= 9 ? 2 : 1;
  for (int s = 0; s < slips; ++s) {
    const std::size_t at = std::uniform_int_distribution<std::size_t>(1, word.size() - 2)(random);
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0: word.erase(at, 1); break;
      case 1: word.insert(at, 1, word[at]); break;
      case 2: word[at] = word[at] == U'я' || word[at] == U'z' ? word[at] - 1 : word[at] + 1; break;
      default: std::swap(word[at], word[at + 1]); break;
    }
  }
  return Utf8(word);
}

// The start of a word, as one types it: 3 letters to all but one.
std::string Halfway(bench::ArticleWriter& writer) {
  std::u32string word = LongWord(writer, 5);
  const std::size_t keep = std::uniform_int_distribution<std::size_t>(3, word.size() - 1)(writer.random());
  return Utf8(word.substr(0, keep));
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = ReadSettings(argc, argv);
  if (settings.articles == 0 || settings.min_words == 0 || settings.max_words < settings.min_words) {
    std::fprintf(stderr, "search_bench: need articles > 0 and 0 < min-words <= max-words\n");
    return 2;
  }
  bench::ArticleWriter writer(settings.seed);
  std::vector<bench::Article> articles;
  articles.reserve(settings.articles);
  std::size_t text_bytes = 0;
  for (std::size_t i = 0; i < settings.articles; ++i) {
    articles.push_back(writer.Write(static_cast<int64_t>(i + 1), settings.min_words, settings.max_words));
    const auto& a = articles.back();
    text_bytes += a.title.size() + a.tags.size() + a.preview.size() + a.text.size();
  }
  std::vector<search::Document> documents;
  documents.reserve(articles.size());
  for (const auto& a : articles) documents.push_back({a.id, {a.title, a.tags, a.preview, a.text}});

  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM starts again from VmRSS
  const long rss_before = StatusKb("VmRSS");
  const std::vector<search::Field> fields = {{"title", 3.0}, {"tags", 2.0}, {"preview", 1.5}, {"text", 1.0}};
  const auto build_start = Clock::now();
  auto built = search::Index::Build(fields, documents);
  const double build_seconds = Seconds(Clock::now() - build_start);
  if (!built) {
    std::fprintf(stderr, "search_bench: %s\n", built.error().Message().c_str());
    return 1;
  }
  search::Index index = std::move(*built);
  const long peak_after = StatusKb("VmHWM");
  malloc_trim(0);
  const long rss_after = StatusKb("VmRSS");
  // The same index again on several threads: only its time counts.
  const auto threaded_start = Clock::now();
  index = *search::Index::Build(fields, documents, static_cast<unsigned>(settings.threads));
  const double threaded_seconds = Seconds(Clock::now() - threaded_start);
  malloc_trim(0);

  std::size_t words = 0;
  for (const auto& a : articles) {
    bool in_word = false;
    for (char c : a.text) {
      bool space = c == ' ' || c == '\n';
      if (!space && !in_word) ++words;
      in_word = !space;
    }
  }

  std::printf("articles          %zu, %zu–%zu words of text each, %.1f M words, %.1f MB of text\n", articles.size(),
              settings.min_words, settings.max_words, static_cast<double>(words) / 1e6,
              static_cast<double>(text_bytes) / 1e6);
  std::printf("terms             %zu (generator: %zu distinct word forms)\n", index.TermCount(), writer.FormCount());
  std::printf("build             %.2f s on one thread, %.2f s on %zu\n", build_seconds, threaded_seconds,
              settings.threads);
  std::printf("index memory      %.1f MB counted; RSS %+.1f MB after build (%.1f → %.1f MB); peak during build %+.1f MB\n",
              static_cast<double>(index.MemoryBytes()) / 1e6, static_cast<double>(rss_after - rss_before) / 1e3,
              static_cast<double>(rss_before) / 1e3, static_cast<double>(rss_after) / 1e3,
              static_cast<double>(std::max(peak_after, rss_before) - rss_before) / 1e3);

  auto& random = writer.random();
  std::vector<std::string> one, two, common_two, phrases, misspelt, halfway, two_halfway;
  for (std::size_t i = 0; i < settings.queries; ++i) {
    one.push_back(writer.AnyWord());
    two.push_back(writer.AnyWord() + " " + writer.AnyWord());
    common_two.push_back(writer.CommonNoun() + " " + writer.CommonNoun());
    const auto& article = articles[std::uniform_int_distribution<std::size_t>(0, articles.size() - 1)(random)];
    phrases.push_back(PhraseFrom(article.text, random));
  }
  // Drawn after the others, so that those stay the queries they always were.
  for (std::size_t i = 0; i < settings.queries; ++i) {
    misspelt.push_back(Misspelt(writer));
    halfway.push_back(Halfway(writer));
    two_halfway.push_back(writer.AnyWord() + " " + Halfway(writer));
  }

  const auto search = [&](const std::string& q) { return index.Search(q, 0, 10).total; };
  const search::Scope forgiving{.hidden = {}, .beside = nullptr, .beside_hidden = 0,
                                .matching = search::Matching::kForgiving};
  const auto forgive = [&](const std::string& q) { return index.Search(q, 0, 10, forgiving).total; };
  const auto search_with_snippets = [&](const std::string& q) {
    search::Page page = index.Search(q, 0, 10);
    std::size_t bytes = 0;
    for (const search::Hit& hit : page.hits) bytes += index.Snippet(page, articles[hit.id - 1].text).size();
    return bytes > 0 || page.hits.empty() ? page.total : 0;
  };
  struct Row {
    const char* name;
    const std::vector<std::string>* queries;
    std::function<std::size_t(const std::string&)> run;
  } rows[] = {
      {"one word", &one, search},
      {"two words", &two, search},
      {"two common nouns", &common_two, search},
      {"phrase (2-3 words)", &phrases, search},
      {"two words + 10 snippets", &two, search_with_snippets},
      {"forgiving: one word", &one, forgive},
      {"forgiving: two words", &two, forgive},
      {"forgiving: common nouns", &common_two, forgive},
      {"forgiving: misspelt word", &misspelt, forgive},
      {"forgiving: word halfway", &halfway, forgive},
      {"forgiving: word + halfway", &two_halfway, forgive},
  };
  std::printf("\n%zu queries of each kind, warm index, one thread, first page of 10\n", settings.queries);
  std::printf("%-26s %9s %9s %9s %9s %9s %11s\n", "query", "p50 ms", "p99 ms", "max ms", "cpu p50", "cpu p99",
              "avg. total");
  std::string slowest;
  for (const Row& row : rows) {
    Latency l = Time(*row.queries, row.run);
    std::printf("%-26s %9.3f %9.3f %9.3f %9.3f %9.3f %11.0f\n", row.name, l.p50, l.p99, l.max, l.cpu50, l.cpu99,
                l.results);
    slowest += (slowest.empty() ? "" : " | ") + l.slowest;
  }
  std::printf("\nexamples: %s | %s | %s | %s | %s | %s | %s\n", one[0].c_str(), two[0].c_str(), common_two[0].c_str(),
              phrases[0].c_str(), misspelt[0].c_str(), halfway[0].c_str(), two_halfway[0].c_str());
  std::printf("slowest:  %s\n", slowest.c_str());
  return 0;
}
