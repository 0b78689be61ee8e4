#include "internal/services/handler/admin/article/article_extras.h"

#include "internal/helpers/html/tag_balance.h"
#include "internal/interfaces/article_schedule_repository.h"
#include "internal/interfaces/article_source_repository.h"
#include "internal/mapper/article/article_form_mapping.h"
#include "lib/markdown/markdown.h"

namespace handler::admin {
namespace {

constexpr std::string_view kMarkdown = "markdown";

bool Digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "HH:MM" of a real time of day.
bool ValidClock(std::string_view clock) {
  if (clock.size() != 5 || clock[2] != ':' || !Digits(clock.substr(0, 2)) || !Digits(clock.substr(3))) return false;
  return (clock[0] - '0') * 10 + (clock[1] - '0') < 24 && clock[3] < '6';
}

// "YYYY-MM-DD" in form; the database refuses a day that does not exist.
bool DateShaped(std::string_view date) {
  return date.size() == 10 && date[4] == '-' && date[7] == '-' && Digits(date.substr(0, 4)) &&
         Digits(date.substr(5, 2)) && Digits(date.substr(8));
}

std::string Moment(const models::ArticleForm& form, const ArticleExtras& extras) {
  return form.PublishTime + " " + extras.clock + ":00";
}

}  // namespace

ArticleExtras ReadArticleExtras(const interfaces::IApp& app, const form::Values& posted) {
  ArticleExtras extras;
  if (app.GetArticleSourceRepository().Available()) extras.markdown = form::First(posted, "format") == kMarkdown;
  if (app.GetArticleScheduleRepository().Available()) {
    extras.scheduled = form::First(posted, "publish_mode") == "schedule";
    extras.clock = std::string(form::First(posted, "publish_clock").value_or(""));
  }
  return extras;
}

void CheckArticleExtras(const ArticleExtras& extras, const models::ArticleForm& form, ErrorMap& errors) {
  if (!extras.scheduled) return;
  if (!ValidClock(extras.clock)) errors["ArticleForm.PublishClock"] = "Время публикации должно быть в виде ЧЧ:ММ";
  if (!form.PublishTime.empty() && !DateShaped(form.PublishTime)) {
    errors.try_emplace("ArticleForm.PublishTime", "Дата публикации должна быть в виде ГГГГ-ММ-ДД");
  }
}

std::vector<std::string> TagWarnings(const models::ArticleForm& form, const ArticleExtras& extras) {
  return helpers::TagBalanceMessages(extras.markdown ? markdown::ToHtml(form.Text) : form.Text);
}

models::Article ArticleToStore(const models::ArticleForm& form, const ArticleExtras& extras) {
  models::Article article = mapper::ConvertArticleFormToModel(form);
  if (extras.markdown) article.Text = markdown::ToHtml(form.Text);
  if (extras.scheduled) {
    article.IsActive = false;
    article.PublishTime = Moment(form, extras);
  }
  return article;
}

errors::Result<> SaveArticleExtras(const interfaces::IApp& app, const context::Context& tx, int64_t id,
                                   const models::ArticleForm& form, const ArticleExtras& extras, bool is_new) {
  const auto& sources = app.GetArticleSourceRepository();
  if (extras.markdown || (!is_new && sources.Available())) {
    std::optional<interfaces::ArticleSource> source;
    if (extras.markdown) source = interfaces::ArticleSource{std::string(kMarkdown), form.Text};
    if (auto stored = sources.Set(tx, id, source); !stored) return stored;
  }
  const auto& schedules = app.GetArticleScheduleRepository();
  if (extras.scheduled || (!is_new && schedules.Available())) {
    std::optional<std::string> at;
    if (extras.scheduled) at = Moment(form, extras);
    if (auto stored = schedules.Set(tx, id, at); !stored) return stored;
  }
  return {};
}

errors::Result<ArticleExtras> LoadArticleExtras(const interfaces::IApp& app, const context::Context& ctx, int64_t id,
                                                models::ArticleForm& form) {
  ArticleExtras extras;
  extras.tag_warnings = helpers::TagBalanceMessages(form.Text);
  auto source = app.GetArticleSourceRepository().GetByArticleID(ctx, id);
  if (!source) return errors::Fail(source.error());
  if (*source && (*source)->format == kMarkdown) {
    extras.markdown = true;
    form.Text = std::move((*source)->source);
  }
  auto at = app.GetArticleScheduleRepository().GetByArticleID(ctx, id);
  if (!at) return errors::Fail(at.error());
  if (*at && at->value().size() >= 16) {
    extras.scheduled = true;
    extras.clock = at->value().substr(11, 5);
  }
  return extras;
}

void ShowArticleExtras(const interfaces::IApp& app, const ArticleExtras& extras, dto::PageData& data) {
  data.Set("markdownAvailable", app.GetArticleSourceRepository().Available())
      .Set("markdown", extras.markdown)
      .Set("scheduleAvailable", app.GetArticleScheduleRepository().Available())
      .Set("scheduled", extras.scheduled)
      .Set("publishClock", extras.clock.empty() ? std::string("09:00") : extras.clock)
      .Set("tagWarnings", extras.tag_warnings);
}

}  // namespace handler::admin
