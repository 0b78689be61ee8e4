/*
 * Fills the page data of the article form with the publish choice, the typed tag names and the
 * blog zone's text, name and offset. Values flow one way, from the draft and the editor's clock
 * and zone into named fields.
 */
#include "internal/services/article_edit/form_view.h"

#include <chrono>
#include <string>

#include "internal/helpers/datetime/blog_zone.h"
#include "lib/view/value.h"

namespace article_edit {
namespace {

std::string ModeName(PublishMode mode) {
  switch (mode) {
    case PublishMode::Draft: return "draft";
    case PublishMode::Schedule: return "schedule";
    case PublishMode::Posted:
    case PublishMode::Now: break;
  }
  return "now";
}

}  // namespace

void SetPublishView(dto::PageData& data, const ArticleEditor& editor, const ArticleDraft& draft) {
  PublishMode mode = draft.mode;
  // A post of an older form is shown as the choice it meant.
  if (mode == PublishMode::Posted) mode = draft.form.IsActive ? PublishMode::Now : PublishMode::Draft;
  // Read once, so that the zone's text and its offset describe the same moment.
  const auto now = editor.Now();
  const zone::Zone& zone = editor.Zone();
  // The offset goes from seconds to minutes: three hours ahead is 10800 / 60 = 180.
  data.Set("publishMode", ModeName(mode))
      .Set("publishDraft", mode == PublishMode::Draft)
      .Set("publishNow", mode == PublishMode::Now)
      .Set("publishSchedule", mode == PublishMode::Schedule)
      .Set("newTags", draft.new_tags)
      .Set("zoneText", helpers::ZoneText(zone, now))
      .Set("zoneName", zone.Name())
      .Set("zoneOffset", static_cast<int64_t>(zone.OffsetAt(now).count() / 60));
}

}  // namespace article_edit
