#pragma once

// Four articles written by raw SQL, and the records the stores should read
// back from them.

#include <string>
#include <string_view>

#include "internal/models/article.h"

namespace articleseed {

using models::Article;
using models::ArticlePreview;
using models::NullString;

const NullString kNull{};
inline NullString Some(std::string s) { return {std::move(s), true}; }

// Four articles written by other means: every optional column NULL in one,
// empty strings in another, one unpublished and newest of all.
constexpr std::string_view kSeed =
    "INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc,"
    " is_active) VALUES"
    " (1, 'old', '2020-01-02 03:04:05', 'Старая', '/img/a.svg', '<p>Текст</p>', 'Превью', 'k1', 'd1', 1),"
    " (2, 'new', '2023-05-06 07:08:09', 'Новая', NULL, 'body2', NULL, NULL, NULL, 1),"
    " (3, 'draft', '2024-01-01 00:00:00', 'Черновик', '', 'body3', '', '', '', 0),"
    " (4, 'mid', '2021-06-07 08:09:10', 'Средняя', NULL, 'body4', 'p4', NULL, 'd4', 1)";

const Article kOld{1, "old", "Старая", "2020-01-02 03:04:05", "<p>Текст</p>", Some("Превью"), true,
                   Some("/img/a.svg"), Some("k1"), Some("d1")};
const Article kNew{2, "new", "Новая", "2023-05-06 07:08:09", "body2", kNull, true, kNull, kNull, kNull};
const Article kDraft{3, "draft", "Черновик", "2024-01-01 00:00:00", "body3", Some(""), false,
                     Some(""), Some(""), Some("")};
const Article kMid{4, "mid", "Средняя", "2021-06-07 08:09:10", "body4", Some("p4"), true, kNull, kNull, Some("d4")};

}  // namespace articleseed
