#include "internal/services/handler/search/search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "internal/dto/search_fields.h"
#include "internal/interfaces/search.h"
#include "internal/services/handler/cached_page.h"
#include "internal/services/handler/search/query_text.h"
#include "internal/services/handler/search/shown_query.h"
#include "internal/site.h"
#include "lib/form/form.h"

namespace handler {
namespace {

constexpr std::string_view kKeyPrefix = "search";
constexpr std::size_t kMaxPage = 100000;  // further pages read as the first
constexpr int64_t kPageLinksAround = 4;   // numbered links on each side of the current page

constexpr std::array<std::pair<search::QueryStatus, std::string_view>, 3> kStatusMessages = {{
    {search::QueryStatus::kEmpty, "В запросе нет ни одного слова. Наберите, что найти."},
    {search::QueryStatus::kStopWordsOnly,
     "Запрос состоит только из слишком частых слов (вроде «и», «на», «the»), по ним не ищут. "
     "Добавьте слово поточнее."},
    {search::QueryStatus::kExclusionsOnly,
     "В запросе только слова, которые нужно исключить. Добавьте слово, которое нужно найти."},
}};
constexpr std::string_view kNothingFound = "Ничего не найдено. Попробуйте другие слова.";
constexpr std::string_view kPastLastPage = "На этой странице результатов нет.";

struct SearchRequest {
  QueryText query;
  std::size_t page = 1;
  // exact=1 (the link under corrected results): the words as typed only.
  search::Matching matching = search::Matching::kForgiving;
};

std::size_t ReadPage(std::optional<std::string_view> text) {
  std::size_t page = 0;
  if (!text || text->empty()) return 1;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), page);
  if (error != std::errc() || end != text->data() + text->size() || page == 0 || page > kMaxPage) return 1;
  return page;
}

SearchRequest ReadRequest(std::string_view query_string) {
  auto values = form::ParseUrlEncoded(query_string);
  if (!values) return {.query = {.text = {}, .fault = QueryFault::kUnreadable}, .page = 1};
  return {.query = ReadQueryText(form::First(*values, "q").value_or("")),
          .page = ReadPage(form::First(*values, "page")),
          .matching = form::First(*values, "exact") == "1" ? search::Matching::kExact : search::Matching::kForgiving};
}

template <class Data>
void SetPageHead(Data& data, std::string_view site_url, std::string_view query) {
  data.Set("headTitle", site::kHeadTitle)
      .Set("headDescription", "поиск по статьям")
      .Set("headKeywords", "программирование, статьи, блог, поиск")
      .Set("pageTitle", "Поиск")
      .Set("title", query.empty() ? std::string("Поиск") : "Поиск: " + std::string(query))
      .Set("siteURL", site_url)
      .Set("noindex", true)
      .Set("searchQuery", query);
}

std::string_view OutcomeMessage(const interfaces::SearchOutcome& outcome) {
  for (const auto& [status, message] : kStatusMessages) {
    if (status == outcome.status) return message;
  }
  if (outcome.total == 0) return kNothingFound;
  if (outcome.results.empty()) return kPastLastPage;
  return {};
}

// Numbered links to the pages around the current one (around the last one
// for a page past it); none when all results fit on the page shown.
std::vector<dto::ResultPageLinkDTO> PageLinks(std::size_t total, std::size_t page) {
  const auto per_page = static_cast<int64_t>(interfaces::kSearchResultsPerPage);
  const int64_t last = (static_cast<int64_t>(total) + per_page - 1) / per_page;
  const auto current = static_cast<int64_t>(page);
  std::vector<dto::ResultPageLinkDTO> links;
  if (last == 0 || (last == 1 && current == 1)) return links;
  const int64_t middle = std::min(current, last);
  for (int64_t n = std::max<int64_t>(1, middle - kPageLinksAround); n <= std::min(last, middle + kPageLinksAround);
       ++n) {
    links.push_back({.Number = n, .Current = n == current});
  }
  return links;
}

// A page for a query the search is not asked about: the form and, for a
// faulty one, what is wrong with it.
errors::Result<> RenderUnsearched(http::Context& ctx, std::string_view site_url, QueryFault fault) {
  dto::PageData data;
  SetPageHead(data, site_url, {});
  if (fault != QueryFault::kNone) data.Set("message", QueryFaultMessage(fault));
  return ctx.Render("search", data, "_layout");
}

}  // namespace

http::Handler SearchHandler(const interfaces::ISearch& search, const interfaces::Clock& clock, std::string site_url) {
  return [&search, &clock, site_url = std::move(site_url)](http::Context& ctx) -> errors::Result<> {
    SearchRequest request = ReadRequest(ctx.Query());
    if (request.query.fault != QueryFault::kNone || request.query.text.empty()) {
      return RenderUnsearched(ctx, site_url, request.query.fault);
    }
    const std::string& query = request.query.text;
    // Result pages live in the search's own cache, keyed by the generation
    // of the articles they show, and are not compressed ahead of time: a
    // flood of distinct queries costs neither the page cache's room nor the
    // CPU of compressing pages that are seldom asked for again.
    std::string param = std::to_string(search.Generation());
    param += '\n';
    param += query;
    param += '\n';
    param += std::to_string(request.page);
    if (request.matching == search::Matching::kExact) param += "\nexact";
    PageKey key(kKeyPrefix, param);
    auto build = [&]() -> errors::Result<cache::NewPage> {
      // Not blocking work: the search waits on its own threads.
      auto outcome = search.Find(ctx, query, request.page, request.matching);
      if (!outcome) return errors::Fail(outcome.error());
      const int64_t page = static_cast<int64_t>(request.page);
      const int64_t pages = static_cast<int64_t>(
          (outcome->total + interfaces::kSearchResultsPerPage - 1) / interfaces::kSearchResultsPerPage);
      cache::NewPage data{std::string(key.View())};
      SetPageHead(data, site_url, query);
      if (std::string_view message = OutcomeMessage(*outcome); !message.empty()) data.Set("message", message);
      if (std::string shown = ShownQueryLine(*outcome); !shown.empty()) data.Set("resultsFor", std::move(shown));
      data.Set("total", static_cast<int64_t>(outcome->total))
          .Set("results", std::move(outcome->results))
          .Set("pages", PageLinks(outcome->total, request.page))
          .Set("previousPage", page > 1 ? std::min(page - 1, pages) : 0)
          .Set("nextPage", page < pages ? page + 1 : 0);
      return data;
    };
    return ServeCached(search.ResultPages(), clock, ctx.GetResponse(), key, build,
                       [&](const dto::PageData& data) { return ctx.Render("search", data, "_layout"); });
  };
}

}  // namespace handler
