#include "internal/services/handler/search/suggest.h"

#include <string>
#include <utility>
#include <vector>

#include <boost/json.hpp>

#include "internal/interfaces/search.h"
#include "internal/services/handler/search/query_text.h"
#include "lib/form/form.h"
#include "lib/http/context.h"

namespace handler {
namespace {

// The query to suggest for; empty when there is none or it cannot be read.
std::string SuggestQuery(std::string_view query_string) {
  auto values = form::ParseUrlEncoded(query_string);
  if (!values) return {};
  QueryText query = ReadQueryText(form::First(*values, "q").value_or(""));
  return query.fault == QueryFault::kNone ? std::move(query.text) : std::string();
}

std::string SuggestionsJson(std::string_view query, const std::vector<dto::SuggestionDTO>& suggestions) {
  boost::json::array list;
  list.reserve(suggestions.size());
  for (const dto::SuggestionDTO& suggestion : suggestions) {
    list.push_back(boost::json::object{{"title", suggestion.Title}, {"url", "/article/" + suggestion.URL}});
  }
  return boost::json::serialize(boost::json::object{{"query", query}, {"suggestions", std::move(list)}});
}

}  // namespace

http::Handler SuggestHandler(const interfaces::ISearch& search) {
  return [&search](http::Context& ctx) -> errors::Result<> {
    const std::string query = SuggestQuery(ctx.Query());
    std::vector<dto::SuggestionDTO> suggestions;
    if (!query.empty()) {
      // Not blocking work: the search waits on its own threads.
      auto found = search.Suggest(ctx, query);
      if (!found) return errors::Fail(found.error());
      suggestions = std::move(*found);
    }
    ctx.Set("Cache-Control", "no-store");
    ctx.GetResponse().content_type = "application/json";
    ctx.SendString(SuggestionsJson(query, suggestions));
    return {};
  };
}

}  // namespace handler
