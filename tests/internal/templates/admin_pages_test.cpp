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
    const char* other;
  };
  const Case cases[] = {{"article", "/admin", "/admin/tag"}, {"tag", "/admin/tag", "/admin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    view::Map data;
    data.Set("section", c.section).Set("articles", std::vector<dto::ArticleDTO>{}).Set("tags", std::vector<dto::TagDTO>{});
    const std::string html = Render(std::string("admin/") + c.section, data, "admin/_layout");
    EXPECT_TRUE(HasAttr(NavLink(html, c.current), "aria-current")) << NavLink(html, c.current);
    EXPECT_FALSE(HasAttr(NavLink(html, c.other), "aria-current")) << NavLink(html, c.other);
    EXPECT_NE(html.find("href=\"/admin/metrics\""), std::string::npos);
    EXPECT_NE(html.find("<html lang=\"ru\">"), std::string::npos);
    EXPECT_NE(html.find("href=\"/css/admin.css?v=v7\""), std::string::npos);
    EXPECT_NE(html.find("src=\"/js/admin.js?v=v7\""), std::string::npos);
  }
}

TEST_F(AdminTemplates, AnalyticsNeverInTheAdministration) {
  env_.ga = true;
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

TEST_F(AdminTemplates, PublicationBoxFollowsIsActive) {
  for (bool active : {true, false}) {
    SCOPED_TRACE(active);
    models::ArticleForm form = FilledForm();
    form.IsActive = active;
    const std::string html = Render("admin/article_edit", ArticleEditPage(form, {}, false), "admin/_layout");
    auto box = Controls(html, "input", "is_active");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(Attr(box[0], "type"), "checkbox");
    EXPECT_EQ(HasAttr(box[0], "checked"), active) << box[0];
  }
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
  EXPECT_FALSE(HasAttr(Controls(html, "input", "is_active").at(0), "checked"));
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
