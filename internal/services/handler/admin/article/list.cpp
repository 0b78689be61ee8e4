#include <map>
#include <string>
#include <utility>
#include <vector>

#include "internal/dto/page_data.h"
#include "internal/dto/view_fields.h"
#include "internal/helpers/datetime/blog_zone.h"
#include "internal/helpers/html/tag_balance.h"
#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/article_schedule_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/mapper/article/article_dto.h"
#include "internal/mapper/tag/tag_dto.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/article/schedule_line.h"
#include "internal/services/handler/admin/form_page.h"
#include "internal/services/handler/admin/saved_notice.h"
#include "lib/http/context.h"

namespace handler::admin {
namespace {

// Each scheduled article's line, by its id, from one read of the schedules,
// with the blog's zone it is meant in.
errors::Result<std::map<int64_t, std::string>> ScheduledLines(const interfaces::IArticleScheduleRepository& schedules,
                                                              const interfaces::Clock& clock, const zone::Zone& zone,
                                                              http::Context& ctx) {
  auto all = schedules.GetAll(ctx);
  if (!all) return errors::Fail(all.error());
  const int this_year = helpers::YearOf(zone, clock());
  std::map<int64_t, std::string> lines;
  for (const interfaces::ArticleSchedule& schedule : *all) {
    if (std::string line = ScheduledLine(schedule.PublishAt, this_year); !line.empty()) {
      lines[schedule.ArticleID] = line + " " + helpers::ZoneTextOf(zone, schedule.PublishAt);
    }
  }
  return lines;
}

// What the stored text of the article `id` leaves unbalanced, as its form says it.
std::vector<std::string> TagWarningsOf(const std::vector<models::Article>& articles, int64_t id) {
  for (const models::Article& article : articles) {
    if (article.ID == id) return helpers::TagBalanceMessages(article.Text);
  }
  return {};
}

// What the list reads, and the zone its times are meant in.
struct ListStores {
  const interfaces::IArticleRepository& articles;
  const interfaces::ITagRepository& tags;
  const interfaces::IArticleScheduleRepository& schedules;
  const interfaces::Clock& clock;
  zone::Zone zone;
};

errors::Result<> ShowList(const ListStores& stores, http::Context& ctx) {
  const zone::Zone& zone = stores.zone;
  auto articles = stores.articles.GetAll(ctx);
  if (!articles) return errors::Fail(articles.error());
  auto shown = mapper::ConvertArticleModelsToDTO(*articles);
  if (!shown) return errors::Fail(shown.error());
  auto tagsByArticle = stores.tags.GetAllByArticle(ctx);
  if (!tagsByArticle) return errors::Fail(tagsByArticle.error());
  auto scheduled = ScheduledLines(stores.schedules, stores.clock, zone, ctx);
  if (!scheduled) return errors::Fail(scheduled.error());

  std::map<int64_t, bool> published;
  for (const models::Article& article : *articles) {
    if (article.IsActive) published[article.ID] = true;
  }
  std::map<int64_t, std::vector<dto::TagDTO>> articleTags;
  for (const auto& [id, tags] : *tagsByArticle) articleTags[id] = mapper::ConvertTagModelsToDTO(tags);

  dto::PageData data;
  data.Set("articles", std::move(*shown))
      .Set("section", "article")
      .Set("published", std::move(published))
      .Set("articleTags", std::move(articleTags))
      .Set("scheduled", std::move(*scheduled))
      .Set("zoneName", zone.Name());
  // Taken only once the page can be shown, so a failed read does not use it up.
  if (auto saved = TakeSaved(ctx, SavedKind::Article)) {
    data.Set("saved", true);
    if (saved->id > 0) data.Set("savedID", saved->id).Set("savedWarnings", TagWarningsOf(*articles, saved->id));
  }
  return ctx.Render("admin/article", data, "admin/_layout");
}

}  // namespace

// Besides the articles: "published", the set of ids of the published ones;
// "articleTags", each article's tags by its id (read for all at once);
// "scheduled", the line of each scheduled article by its id; and,
// once after a save, "saved" with the saved article's id as "savedID" and
// what its text leaves unbalanced as "savedWarnings".
http::Handler ArticleHandler(const interfaces::IArticleRepository& articles, const interfaces::ITagRepository& tags,
                             const interfaces::IArticleScheduleRepository& schedules, const interfaces::Clock& clock,
                             zone::Zone zone) {
  return [stores = ListStores{articles, tags, schedules, clock, std::move(zone)}](http::Context& ctx) -> errors::Result<> {
    // Both reads cost the I/O thread one hand-over to the blocking threads.
    return InOneHandOver(ctx, [&]() -> errors::Result<> { return ShowList(stores, ctx); });
  };
}

}  // namespace handler::admin
