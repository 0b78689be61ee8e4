#pragma once

#include "internal/interfaces/app.h"
#include "lib/http/handler.h"

namespace handler::admin {

// GET /admin: every article, published or not.
http::Handler ArticleHandler(const interfaces::IApp& app);

// /admin/article/add: the empty form; a valid post stores the article with
// its tags and goes back to the list.
http::Handler AddArticleHandler(const interfaces::IApp& app);

// /admin/article/edit/:id: the stored article in the form; a valid post
// updates it and its tags, then goes back to the list ("save") or stays.
http::Handler EditArticleHandler(const interfaces::IApp& app);

// /admin/article/preview/:id: the article as readers will see it, with a
// banner; GET shows the stored one, published or not, POST the posted form
// fields (id 0: a new article), storing nothing. Never cached.
http::Handler PreviewArticleHandler(const interfaces::IApp& app);

}  // namespace handler::admin
