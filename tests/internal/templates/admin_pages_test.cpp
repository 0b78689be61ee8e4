// The administration pages: lists link to every action, forms show every
// value in the input it is posted from, with each message beside its field.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "internal/dto/view_fields.h"
#include "internal/models/article_form.h"
#include "internal/models/tag_form.h"
#include "tests/internal/templates/html_probe.h"
#include "tests/internal/templates/pages_fixture.h"

namespace templates_test {
namespace {

using AdminTemplates = Pages;
using Errors = std::map<std::string, std::string>;

// The navigation link to `href` of the admin layout, as a start tag.
std::string NavLink(std::string_view html, std::string_view href) {
  std::size_t nav = html.find("<nav");
  std::size_t end = html.find("</nav>", nav);
  for (std::string_view tag : StartTags(html.substr(nav, end - nav), "a")) {
    if (Attr(tag, "href") == href) return std::string(tag);
  }
  return "(no link to " + std::string(href) + ")";
}

TEST_F(AdminTemplates, LayoutHighlightsTheCurrentSection) {
  struct Case {
    const char* section;
    const char* current;
  };
  const Case cases[] = {{"article", "/admin"}, {"tag", "/admin/tag"}, {"metrics", "/admin/metrics"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    view::Map data;
    data.Set("section", c.section).Set("articles", std::vector<dto::ArticleDTO>{}).Set("tags", std::vector<dto::TagDTO>{});
    const std::string html = Render(std::string("admin/") + c.section, data, "admin/_layout");
    for (const Case& link : cases) {
      const std::string tag = NavLink(html, link.current);
      EXPECT_EQ(HasAttr(tag, "aria-current"), &link == &c) << tag;
    }
    EXPECT_NE(html.find("<html lang=\"ru\">"), std::string::npos);
    EXPECT_NE(html.find("href=\"/css/admin.css?v=v7\""), std::string::npos);
    EXPECT_NE(html.find("src=\"/js/admin.js?v=v7\""), std::string::npos);
  }
}

TEST_F(AdminTemplates, AnalyticsNeverInTheAdministration) {
  UseSettings(testenv::Settings().Set("GA_ENABLED", "true"));
  view::Map data;
  data.Set("section", "article").Set("articles", std::vector<dto::ArticleDTO>{});
  EXPECT_EQ(Render("admin/article", data, "admin/_layout").find("googletagmanager"), std::string::npos);
}

TEST_F(AdminTemplates, ArticleListLinksEveryArticle) {
  const std::vector<dto::ArticleDTO> articles{
      {7, "first", "Первая <статья>", "5 марта 2021", "<p>x</p>", "/img/a.svg", "", ""},
      {9, "draft", "Черновик", "1 января 2020", "<p>y</p>", "", "", ""},
  };
  view::Map data;
  data.Set("articles", articles).Set("section", "article");
  const std::string html = Render("admin/article", data, "admin/_layout");

  EXPECT_NE(html.find("href=\"/admin/article/add\""), std::string::npos);
  EXPECT_NE(html.find("href=\"/admin/article/edit/7\">Первая &lt;статья&gt;</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("href=\"/admin/article/edit/9\">Черновик</a>"), std::string::npos);
  EXPECT_NE(html.find("href=\"/article/first\""), std::string::npos);
  EXPECT_NE(html.find("href=\"/article/draft\""), std::string::npos);
  EXPECT_NE(html.find(">5 марта 2021<"), std::string::npos);
  EXPECT_NE(html.find(">1 января 2020<"), std::string::npos);
  EXPECT_NE(html.find("src=\"/img/a.svg\""), std::string::npos);
  EXPECT_EQ(html.find("<p>x</p>"), std::string::npos) << "the list shows no bodies";
}

TEST_F(AdminTemplates, TagListLinksEditAndDelete) {
  view::Map data;
  data.Set("tags", std::vector<dto::TagDTO>{{3, "go", "Go"}, {5, "cpp", "C++ & <STL>"}}).Set("section", "tag");
  const std::string html = Render("admin/tag", data, "admin/_layout");

  EXPECT_NE(html.find("href=\"/admin/tag/add\""), std::string::npos);
  for (const char* id : {"3", "5"}) {
    SCOPED_TRACE(id);
    EXPECT_NE(html.find(std::string("href=\"/admin/tag/edit/") + id + "\""), std::string::npos);
    EXPECT_NE(html.find(std::string("href=\"/admin/tag/delete/") + id + "\""), std::string::npos);
  }
  EXPECT_NE(html.find("href=\"/tag/go\""), std::string::npos);
  EXPECT_NE(html.find(">C++ &amp; &lt;STL&gt;</a>"), std::string::npos);
}

// The table row whose id attribute is `row_id`, from its start tag to its end.
std::string_view Row(std::string_view html, std::string_view row_id) {
  std::size_t at = html.find("id=\"" + std::string(row_id) + "\"");
  if (at == std::string_view::npos) return {};
  std::size_t start = html.rfind("<tr", at);
  std::size_t end = html.find("</tr>", at);
  return html.substr(start, end - start);
}

TEST_F(AdminTemplates, ArticleListShowsEachArticlesStateAndTags) {
  const std::vector<dto::ArticleDTO> articles{
      {7, "first", "Первая", "5 марта 2021", "", "", "", ""},
      {9, "draft", "Черновик <b>", "1 января 2020", "", "", "", ""},
  };
  std::map<int64_t, std::vector<dto::TagDTO>> tags{{7, {{1, "go", "Go"}, {3, "algo", "Алгоритмы & <ко>"}}}};
  view::Map data;
  data.Set("articles", articles)
      .Set("section", "article")
      .Set("published", std::map<int64_t, bool>{{7, true}})
      .Set("articleTags", std::move(tags));
  const std::string html = Render("admin/article", data, "admin/_layout");

  const std::string_view published = Row(html, "article-7");
  const std::string_view draft = Row(html, "article-9");
  ASSERT_FALSE(published.empty()) << html;
  ASSERT_FALSE(draft.empty()) << html;
  EXPECT_NE(published.find(">Опубликована<"), std::string_view::npos) << published;
  EXPECT_EQ(published.find("Черновик<"), std::string_view::npos) << published;
  EXPECT_NE(draft.find(">Черновик</span>"), std::string_view::npos) << draft;
  EXPECT_EQ(draft.find("Опубликована"), std::string_view::npos) << draft;
  EXPECT_NE(published.find(">Go</span>"), std::string_view::npos) << published;
  EXPECT_NE(published.find(">Алгоритмы &amp; &lt;ко&gt;</span>"), std::string_view::npos) << published;
  EXPECT_LT(published.find(">Go<"), published.find(">Алгоритмы"));
  EXPECT_NE(draft.find("без тегов"), std::string_view::npos) << draft;
  EXPECT_EQ(Count(html, "class=\"notice\""), 0u) << "no saved notice without a save";
  EXPECT_EQ(Count(html, "is-saved"), 0u);
}

TEST_F(AdminTemplates, ListsSayOnceWhatWasSavedAndMarkItsRow) {
  struct Case {
    const char* page;
    const char* key;  // of the list in the page data
    bool saved;
    int64_t id;  // 0: the save named no row
    const char* notice;
    const char* marked;  // the row's id attribute; "" for none
  };
  const Case cases[] = {
      {"article", "articles", true, 9, "Статья сохранена", "article-9"},
      {"article", "articles", true, 0, "Статья сохранена", ""},
      {"article", "articles", true, 42, "Статья сохранена", ""},
      {"tag", "tags", true, 5, "Тег сохранён", "tag-5"},
      {"tag", "tags", false, 0, "", ""},
  };
  const std::vector<dto::ArticleDTO> articles{{7, "a", "A", "", "", "", "", ""}, {9, "b", "B", "", "", "", "", ""}};
  const std::vector<dto::TagDTO> tags{{3, "go", "Go"}, {5, "cpp", "C++"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.id));
    view::Map data;
    data.Set("section", c.page);
    if (std::string_view(c.key) == "articles") {
      data.Set("articles", articles);
    } else {
      data.Set("tags", tags);
    }
    if (c.saved) data.Set("saved", true);
    if (c.id > 0) data.Set("savedID", c.id);
    const std::string html = Render(std::string("admin/") + c.page, data, "admin/_layout");

    auto notices = StartTags(html, "p");
    std::erase_if(notices, [](std::string_view tag) { return Attr(tag, "class") != "notice"; });
    ASSERT_EQ(notices.size(), c.saved ? 1u : 0u) << html;
    if (c.saved) {
      EXPECT_EQ(Attr(notices[0], "role"), "status");
      EXPECT_EQ(Attr(notices[0], "data-saved"), c.page) << "the script learns what was saved";
      EXPECT_EQ(Attr(notices[0], "data-saved-id"), c.id > 0 ? std::to_string(c.id) : "");
      EXPECT_NE(html.find(std::string(">") + c.notice + "</p>"), std::string::npos);
    }
    EXPECT_EQ(Count(html, "class=\"is-saved\""), *c.marked ? 1u : 0u);
    if (*c.marked) {
      EXPECT_NE(Row(html, c.marked).find("class=\"is-saved\""), std::string_view::npos);
    }
  }
}

models::ArticleForm FilledForm() {
  models::ArticleForm f;
  f.ID = 12;
  f.Title = "Заголовок \"в кавычках\" <b>";
  f.Image = "/img/articles/x.svg";
  f.URL = "zagolovok";
  f.Text = "<p>Тело & </textarea> статьи</p>";
  f.PreviewText = "Кратко: <i>да</i>";
  f.MetaKeywords = "go, 'php'";
  f.MetaDescription = "Описание & ещё";
  f.IsActive = true;
  f.PublishTime = "2021-03-05";
  f.ActiveTags = {{1, true}, {3, true}};
  return f;
}

const std::vector<dto::TagDTO> kAllTags{{1, "go", "Go"}, {2, "php", "PHP"}, {3, "algo", "Алгоритмы"}};

view::Map ArticleEditPage(const models::ArticleForm& form, Errors errors, bool show_apply) {
  view::Map data;
  data.Set("form", std::cref(form))
      .Set("errors", std::move(errors))
      .Set("tags", kAllTags)
      .Set("section", "article")
      .Set("title", show_apply ? "Редактирование статьи" : "Добавление статьи")
      .Set("show_apply", show_apply);
  return data;
}

TEST_F(AdminTemplates, ArticleFormShowsEveryValueInItsPostedInput) {
  const models::ArticleForm form = FilledForm();
  const std::string html = Render("admin/article_edit", ArticleEditPage(form, {}, true), "admin/_layout");

  auto form_tags = StartTags(html, "form");
  ASSERT_EQ(form_tags.size(), 1u);
  EXPECT_EQ(Attr(form_tags[0], "method"), "post");
  EXPECT_FALSE(Attr(form_tags[0], "action").has_value()) << "the form posts to its own address";

  struct Input {
    const char* name;
    const char* value;
  };
  const Input inputs[] = {
      {"title", "Заголовок &#34;в кавычках&#34; &lt;b&gt;"},
      {"image", "/img/articles/x.svg"},
      {"url", "zagolovok"},
      {"meta_keywords", "go, &#39;php&#39;"},
      {"publish_time", "2021-03-05"},
  };
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.name);
    auto found = Controls(html, "input", in.name);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Attr(found[0], "value"), in.value);
  }
  EXPECT_EQ(Attr(Controls(html, "input", "publish_time")[0], "type"), "date");
  const Input areas[] = {
      {"text", "&lt;p&gt;Тело &amp; &lt;/textarea&gt; статьи&lt;/p&gt;"},
      {"preview_text", "Кратко: &lt;i&gt;да&lt;/i&gt;"},
      {"meta_description", "Описание &amp; ещё"},
  };
  for (const Input& in : areas) {
    SCOPED_TRACE(in.name);
    EXPECT_EQ(ElementText(html, "textarea", in.name), in.value);
  }
  EXPECT_NE(html.find("<title>Редактирование статьи"), std::string::npos);
  EXPECT_NE(html.find(">Редактирование статьи</h1>"), std::string::npos);
  EXPECT_EQ(Count(html, "class=\"field__error\""), 0u) << "no messages without errors";
}

// One radio group for the article's state; the schedule only with its table.
TEST_F(AdminTemplates, PublishChoiceChecksTheDraftsMode) {
  const models::ArticleForm form = FilledForm();
  for (const char* mode : {"draft", "now", "schedule"}) {
    SCOPED_TRACE(mode);
    view::Map data = ArticleEditPage(form, {}, false);
    data.Set("scheduleAvailable", true)
        .Set("publishDraft", std::string_view(mode) == "draft")
        .Set("publishNow", std::string_view(mode) == "now")
        .Set("publishSchedule", std::string_view(mode) == "schedule");
    const std::string html = Render("admin/article_edit", data, "admin/_layout");
    std::map<std::string, bool> checked;
    for (std::string_view radio : Controls(html, "input", "publish_mode")) {
      EXPECT_EQ(Attr(radio, "type"), "radio");
      checked[std::string(Attr(radio, "value").value_or("?"))] = HasAttr(radio, "checked");
    }
    EXPECT_EQ(checked, (std::map<std::string, bool>{{"draft", std::string_view(mode) == "draft"},
                                                    {"now", std::string_view(mode) == "now"},
                                                    {"schedule", std::string_view(mode) == "schedule"}}));
    EXPECT_TRUE(Controls(html, "input", "is_active").empty()) << "no second control for the same state";
  }
  const std::string without = Render("admin/article_edit", ArticleEditPage(form, {}, false), "admin/_layout");
  EXPECT_EQ(Controls(without, "input", "publish_mode").size(), 2u) << "draft and now, no schedule without its table";
}

TEST_F(AdminTemplates, TagBoxesAreCheckedExactlyForActiveTags) {
  struct Case {
    std::map<int64_t, bool> active;
    std::map<std::string, bool> want;  // tag id -> checked
  };
  const Case cases[] = {
      {{{1, true}, {3, true}}, {{"1", true}, {"2", false}, {"3", true}}},
      {{}, {{"1", false}, {"2", false}, {"3", false}}},
      {{{2, true}, {99, true}}, {{"1", false}, {"2", true}, {"3", false}}},
  };
  for (const Case& c : cases) {
    models::ArticleForm form = FilledForm();
    form.ActiveTags = c.active;
    const std::string html = Render("admin/article_edit", ArticleEditPage(form, {}, true), "admin/_layout");
    std::map<std::string, bool> got;
    for (std::string_view box : Controls(html, "input", "tag")) {
      EXPECT_EQ(Attr(box, "type"), "checkbox");
      got[std::string(Attr(box, "value").value_or("?"))] = HasAttr(box, "checked");
    }
    EXPECT_EQ(got, c.want);
    EXPECT_NE(html.find("> Алгоритмы</label>"), std::string::npos);
  }
}

TEST_F(AdminTemplates, SecondSubmitButtonOnlyWithShowApply) {
  for (bool show_apply : {false, true}) {
    SCOPED_TRACE(show_apply);
    const std::string html = Render("admin/article_edit", ArticleEditPage(FilledForm(), {}, show_apply), "admin/_layout");
    auto buttons = Controls(html, "button", "action");
    ASSERT_EQ(buttons.size(), show_apply ? 2u : 1u);
    EXPECT_EQ(Attr(buttons[0], "value"), "save");
    EXPECT_EQ(Attr(buttons[0], "type"), "submit");
    EXPECT_NE(html.find(">Сохранить</button>"), std::string::npos);
    if (show_apply) {
      EXPECT_EQ(Attr(buttons[1], "type"), "submit");
      EXPECT_NE(Attr(buttons[1], "value").value_or("save"), "save");
      EXPECT_NE(Attr(buttons[1], "value").value_or(""), "");
    }
  }
}

TEST_F(AdminTemplates, EachArticleMessageStandsBesideItsField) {
  const std::map<std::string, std::string> field_of_key{
      {"ArticleForm.Title", "title"},
      {"ArticleForm.Image", "image"},
      {"ArticleForm.URL", "url"},
      {"ArticleForm.Text", "text"},
      {"ArticleForm.PreviewText", "preview_text"},
      {"ArticleForm.MetaKeywords", "meta_keywords"},
      {"ArticleForm.MetaDescription", "meta_description"},
      {"ArticleForm.PublishTime", "publish_time"},
      {"ArticleForm.NewTags", "new_tags"},
  };
  Errors errors;
  for (const auto& [key, field] : field_of_key) errors[key] = "Сообщение <для> " + field;
  const std::string html = Render("admin/article_edit", ArticleEditPage(FilledForm(), errors, false), "admin/_layout");

  EXPECT_EQ(Count(html, "class=\"field__error\""), field_of_key.size());
  for (const auto& [key, field] : field_of_key) {
    SCOPED_TRACE(key);
    EXPECT_NE(AfterControl(html, field).find("Сообщение &lt;для&gt; " + field + "</p>"), std::string::npos);
  }
}

TEST_F(AdminTemplates, SavingAndStayingShowsTheSavedNotice) {
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    const models::ArticleForm form = FilledForm();
    view::Map data = ArticleEditPage(form, {}, true);
    if (saved) data.Set("saved", true);
    const std::string html = Render("admin/article_edit", data, "admin/_layout");
    EXPECT_EQ(Count(html, ">Статья сохранена</p>"), saved ? 1u : 0u);
    if (saved) {
      EXPECT_NE(html.find("data-saved=\"article\" data-saved-id=\"12\""), std::string::npos)
          << "the notice names the form's article, so the script clears that draft";
    }
    auto forms = StartTags(html, "form");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(Attr(forms[0], "data-draft"), "article");
    EXPECT_EQ(Attr(forms[0], "data-draft-id"), "12");
  }
}

TEST_F(AdminTemplates, EmptyFormOfTheNewArticlePage) {
  const models::ArticleForm empty;
  view::Map data;
  data.Set("form", empty)
      .Set("errors", Errors{})
      .Set("tags", kAllTags)
      .Set("section", "article")
      .Set("title", "Добавление статьи")
      .Set("show_apply", false);
  const std::string html = Render("admin/article_edit", data, "admin/_layout");
  EXPECT_EQ(Attr(Controls(html, "input", "title").at(0), "value"), "");
  EXPECT_EQ(ElementText(html, "textarea", "text"), "");
  EXPECT_EQ(Attr(Controls(html, "input", "publish_time").at(0), "value"), "");
  for (std::string_view box : Controls(html, "input", "tag")) EXPECT_FALSE(HasAttr(box, "checked")) << box;
  EXPECT_EQ(Controls(html, "input", "tag").size(), kAllTags.size());
}

// Another method than GET or POST renders the edit page without a form.
TEST_F(AdminTemplates, ArticleEditPageWithoutForm) {
  view::Map data;
  data.Set("errors", Errors{})
      .Set("tags", kAllTags)
      .Set("section", "article")
      .Set("title", "Редактирование статьи")
      .Set("show_apply", true);
  const std::string html = Render("admin/article_edit", data, "admin/_layout");
  EXPECT_EQ(StartTags(html, "form").size(), 0u);
  EXPECT_NE(html.find(">Редактирование статьи</h1>"), std::string::npos);
}

view::Map TagEditPage(const models::TagForm& form, Errors errors, const char* title) {
  view::Map data;
  data.Set("form", form).Set("errors", std::move(errors)).Set("section", "tag").Set("title", title);
  return data;
}

TEST_F(AdminTemplates, TagFormShowsValuesAndMessages) {
  const models::TagForm form{4, "C++ \"modern\"", "cpp"};
  const std::string clean = Render("admin/tag_edit", TagEditPage(form, {}, "Редактирование тега"), "admin/_layout");
  ASSERT_EQ(StartTags(clean, "form").size(), 1u);
  EXPECT_EQ(Attr(StartTags(clean, "form")[0], "method"), "post");
  EXPECT_FALSE(Attr(StartTags(clean, "form")[0], "action").has_value());
  EXPECT_EQ(Attr(Controls(clean, "input", "tag").at(0), "value"), "C++ &#34;modern&#34;");
  EXPECT_EQ(Attr(Controls(clean, "input", "url").at(0), "value"), "cpp");
  EXPECT_EQ(Attr(Controls(clean, "button", "action").at(0), "value"), "save");
  EXPECT_NE(clean.find(">Редактирование тега</h1>"), std::string::npos);
  EXPECT_NE(clean.find("<title>Редактирование тега"), std::string::npos);
  EXPECT_EQ(Count(clean, "class=\"field__error\""), 0u);

  const Errors errors{{"TagForm.Tag", "Тег обязательное поле"}, {"TagForm.URL", "Тег с данным URL уже существует"}};
  const std::string html = Render("admin/tag_edit", TagEditPage({}, errors, "Добавление тега"), "admin/_layout");
  EXPECT_NE(AfterControl(html, "tag").find(">Тег обязательное поле</p>"), std::string::npos);
  EXPECT_NE(AfterControl(html, "url").find(">Тег с данным URL уже существует</p>"), std::string::npos);
  EXPECT_NE(html.find(">Добавление тега</h1>"), std::string::npos);
}

// The browser's own validation is off, so the server's messages show; each
// message is tied to its field, which says it is invalid.
TEST_F(AdminTemplates, MessagesAreTiedToTheFieldsTheyAreAbout) {
  struct Message {
    std::string field;  // the posted name
    std::string key;
    std::string text;
    std::string shown;  // as escaped in the page
  };
  struct Case {
    std::string page;
    std::vector<Message> messages;
    std::vector<std::string> valid;
  };
  const Case cases[] = {
      {"admin/article_edit",
       {{"title", "ArticleForm.Title", "Название обязательное поле", "Название обязательное поле"},
        {"publish_time", "ArticleForm.PublishTime", "Дата <публикации>", "Дата &lt;публикации&gt;"}},
       {"url", "image", "meta_keywords"}},
      {"admin/article_edit",
       {{"text", "ArticleForm.Text", "Текст обязательное поле", "Текст обязательное поле"},
        {"meta_description", "ArticleForm.MetaDescription", "Описание", "Описание"}},
       {"title", "preview_text"}},
      {"admin/article_edit", {}, {"title", "url", "text", "preview_text", "publish_time", "image"}},
      {"admin/tag_edit", {{"url", "TagForm.URL", "Тег с данным URL уже существует", "Тег с данным URL уже существует"}},
       {"tag"}},
  };
  const models::ArticleForm article = FilledForm();
  const models::TagForm tag{4, "Go", "go"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page + " with " + std::to_string(c.messages.size()) + " messages");
    Errors errors;
    for (const Message& m : c.messages) errors[m.key] = m.text;
    const std::string html = Render(c.page, c.page == "admin/tag_edit" ? TagEditPage(tag, errors, "Редактирование тега")
                                                                       : ArticleEditPage(article, errors, true),
                                    "admin/_layout");
    auto forms = StartTags(html, "form");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_TRUE(HasAttr(forms[0], "novalidate"));

    auto control = [&](const std::string& name) {
      auto inputs = Controls(html, "input", name);
      if (!inputs.empty()) return inputs[0];
      auto areas = Controls(html, "textarea", name);
      return areas.empty() ? std::string_view() : areas[0];
    };
    for (const Message& m : c.messages) {
      SCOPED_TRACE(m.field);
      std::string_view field = control(m.field);
      ASSERT_FALSE(field.empty());
      EXPECT_EQ(Attr(field, "aria-invalid"), "true") << field;
      auto described = Attr(field, "aria-describedby");
      ASSERT_TRUE(described.has_value()) << field;
      const std::string id_attr = "id=\"" + std::string(*described) + "\"";
      ASSERT_EQ(Count(html, id_attr), 1u) << "one element carries the message's id";
      const std::size_t message = html.find(id_attr);
      EXPECT_EQ(html.substr(html.find('>', message) + 1, m.shown.size() + 4), m.shown + "</p>");
    }
    for (const std::string& name : c.valid) {
      SCOPED_TRACE(name);
      std::string_view field = control(name);
      ASSERT_FALSE(field.empty());
      EXPECT_FALSE(HasAttr(field, "aria-invalid")) << field;
      EXPECT_FALSE(HasAttr(field, "aria-describedby")) << field;
    }
  }
}

TEST_F(AdminTemplates, TagDeletePageConfirmsAndWarnsWhenUsed) {
  for (bool used : {false, true}) {
    SCOPED_TRACE(used);
    view::Map data;
    data.Set("tag", "Go <1.22>").Set("used", used).Set("section", "tag");
    const std::string html = Render("admin/tag_delete", data, "admin/_layout");
    EXPECT_NE(html.find("«Go &lt;1.22&gt;»"), std::string::npos);
    EXPECT_EQ(html.find("Этот тег стоит у статей") != std::string::npos, used);
    auto forms = StartTags(html, "form");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(Attr(forms[0], "method"), "post");
    EXPECT_FALSE(Attr(forms[0], "action").has_value());
    auto buttons = StartTags(html, "button");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(Attr(buttons[0], "type"), "submit");
  }
}

}  // namespace
}  // namespace templates_test
