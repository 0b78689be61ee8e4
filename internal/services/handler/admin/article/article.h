#pragma once

#include "internal/interfaces/clock.h"
#include "lib/http/handler.h"
#include "lib/zone/zone.h"

namespace interfaces {
class IArticleRepository;
class IArticleScheduleRepository;
class ITagRepository;
}  // namespace interfaces
namespace article_edit {
struct ArticleStores;
}
namespace handler {
struct PublicPages;
}

namespace handler::admin {

// GET /admin: every article, published or not; scheduled moments said in
// the blog's `zone`.
http::Handler ArticleHandler(const interfaces::IArticleRepository& articles, const interfaces::ITagRepository& tags,
                             const interfaces::IArticleScheduleRepository& schedules, const interfaces::Clock& clock,
                             zone::Zone zone);

// /admin/article/add: the empty form; a valid post stores the article with
// its tags and goes back to the list.
http::Handler AddArticleHandler(const article_edit::ArticleStores& stores);

// /admin/article/edit/:id: the stored article in the form; a valid post
// updates it and its tags, then goes back to the list ("save") or stays.
http::Handler EditArticleHandler(const article_edit::ArticleStores& stores);

// /admin/article/preview/:id: the article as readers will see it, with a
// banner; GET shows the stored one, published or not, POST the posted form
// fields (id 0: a new article), storing nothing. Never cached. `clock` gives
// the day of a draft that names none.
http::Handler PreviewArticleHandler(const PublicPages& pages, const article_edit::ArticleStores& stores,
                                    const interfaces::Clock& clock);

}  // namespace handler::admin
