#pragma once

#include "internal/dto/page_data.h"
#include "internal/services/article_edit/article_draft.h"
#include "internal/services/article_edit/article_editor.h"

namespace article_edit {

// What the form shows of the publish choice, the new tags and the blog's
// zone: "publishMode" ("draft", "now" or "schedule"), "newTags" (the field
// as posted), "zoneText" ("по московскому времени (UTC+3)"), "zoneName"
// (the IANA name) and "zoneOffset" (minutes ahead of UTC, now) for the
// browser's notices.
void SetPublishView(dto::PageData& data, const ArticleEditor& editor, const ArticleDraft& draft);

}  // namespace article_edit
