#include <ctime>
#include <map>
#include <string>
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
errors::Result<std::map<int64_t, std::string>> ScheduledLines(const interfaces::IApp& app, const zone::Zone& zone,
                                                              http::Context& ctx) {
  auto schedules = app.GetArticleScheduleRepository().GetAll(ctx);
  if (!schedules) return errors::Fail(schedules.error());
  const int this_year = helpers::YearOf(zone, app.GetClock()());
  std::map<int64_t, std::string> lines;
  for (const interfaces::ArticleSchedule& schedule : *schedules) {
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

errors::Result<> ShowList(const interfaces::IApp& app, const zone::Zone& zone, http::Context& ctx) {
  auto articles = app.GetArticleRepository().GetAll(ctx);
  if (!articles) return errors::Fail(articles.error());
  auto shown = mapper::ConvertArticleModelsToDTO(*articles);
  if (!shown) return errors::Fail(shown.error());
  auto tagsByArticle = app.GetTagRepository().GetAllByArticle(ctx);
  if (!tagsByArticle) return errors::Fail(tagsByArticle.error());
  auto scheduled = ScheduledLines(app, zone, ctx);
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
http::Handler ArticleHandler(const interfaces::IApp& app) {
  return [&app, zone = helpers::BlogZone(app.GetEnvService())](http::Context& ctx) -> errors::Result<> {
    // Both reads cost the I/O thread one hand-over to the blocking threads.
    return InOneHandOver(ctx, [&]() -> errors::Result<> { return ShowList(app, zone, ctx); });
  };
}

}  // namespace handler::admin
