#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "internal/helpers/trans/trans.h"
#include "internal/helpers/validate/validate.h"
#include "internal/models/article_form.h"
#include "internal/models/tag_form.h"
#include "lib/validate/validator.h"

namespace {

using Messages = std::map<std::string, std::string>;

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

models::ArticleForm ValidArticle() {
  models::ArticleForm f;
  f.Title = "Введение в Go";
  f.Image = "/img/go.png";
  f.URL = "go-intro";
  f.Text = "Текст статьи";
  f.PublishTime = "2021-03-05";
  return f;
}

models::TagForm ValidTag() {
  models::TagForm f;
  f.Tag = "Go";
  f.URL = "go";
  return f;
}

// What a form page shows for `form`: validated and worded as a handler does.
template <class Form>
Messages MessagesFor(const Form& form) {
  validate::Validator v;
  auto trans = helpers::GetDefaultTranslator(v);
  if (!trans) {
    ADD_FAILURE() << trans.error().Message();
    return {};
  }
  return helpers::FormatValidateErrors(v.Struct(form), *trans);
}

const std::string kLong = Repeat("я", 256);
const std::string kLongest = Repeat("я", 255);

struct ArticleCase {
  std::string name;
  std::function<void(models::ArticleForm&)> change;
  Messages expected;
};
void PrintTo(const ArticleCase& c, std::ostream* os) { *os << c.name; }

class ArticleFormMessages : public testing::TestWithParam<ArticleCase> {};

TEST_P(ArticleFormMessages, AreTheOnesShownBesideTheFields) {
  models::ArticleForm form = ValidArticle();
  GetParam().change(form);
  EXPECT_EQ(MessagesFor(form), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, ArticleFormMessages,
    testing::Values(
        ArticleCase{"Valid", [](auto&) {}, {}},
        ArticleCase{"TitleEmpty", [](auto& f) { f.Title = ""; },
                    {{"ArticleForm.Title", "Название обязательное поле"}}},
        ArticleCase{"TitleOfBlanks", [](auto& f) { f.Title = "   "; }, {}},
        ArticleCase{"TitleOf255Cyrillic", [](auto& f) { f.Title = kLongest; }, {}},
        ArticleCase{"TitleOf256Cyrillic", [](auto& f) { f.Title = kLong; },
                    {{"ArticleForm.Title", "Название должен содержать максимум 255 символов"}}},
        ArticleCase{"ImageEmpty", [](auto& f) { f.Image = ""; },
                    {{"ArticleForm.Image", "Картинка должен быть URI"}}},
        ArticleCase{"ImageOnlyFragment", [](auto& f) { f.Image = "#frag"; },
                    {{"ArticleForm.Image", "Картинка должен быть URI"}}},
        ArticleCase{"ImageWithoutLeadingSlash", [](auto& f) { f.Image = "img/go.png"; },
                    {{"ArticleForm.Image", "Картинка должен быть URI"}}},
        ArticleCase{"ImageOfAnotherHostWithoutScheme", [](auto& f) { f.Image = "//cdn.example/a.png"; },
                    {{"ArticleForm.Image", "Картинка должен быть URI"}}},
        ArticleCase{"ImageAbsolute", [](auto& f) { f.Image = "https://x.ru/a.png"; }, {}},
        ArticleCase{"ImagePathWithFragment", [](auto& f) { f.Image = "/img/a.png#x"; }, {}},
        ArticleCase{"ImageTooLong", [](auto& f) { f.Image = "/" + Repeat("a", 255); },
                    {{"ArticleForm.Image", "Картинка должен содержать максимум 255 символов"}}},
        ArticleCase{"URLEmpty", [](auto& f) { f.URL = ""; }, {{"ArticleForm.URL", "URL обязательное поле"}}},
        ArticleCase{"URLTooLong", [](auto& f) { f.URL = Repeat("u", 256); },
                    {{"ArticleForm.URL", "URL должен содержать максимум 255 символов"}}},
        ArticleCase{"TextEmpty", [](auto& f) { f.Text = ""; }, {{"ArticleForm.Text", "Текст обязательное поле"}}},
        ArticleCase{"TextHasNoLimit", [](auto& f) { f.Text = Repeat("я", 10000); }, {}},
        ArticleCase{"PreviewTextOf255Cyrillic", [](auto& f) { f.PreviewText = kLongest; }, {}},
        ArticleCase{"PreviewTextOf256Cyrillic", [](auto& f) { f.PreviewText = kLong; },
                    {{"ArticleForm.PreviewText", "PreviewText должен содержать максимум 255 символов"}}},
        ArticleCase{"MetaKeywordsTooLong", [](auto& f) { f.MetaKeywords = kLong; },
                    {{"ArticleForm.MetaKeywords", "MetaKeywords должен содержать максимум 255 символов"}}},
        ArticleCase{"MetaDescriptionTooLong", [](auto& f) { f.MetaDescription = kLong; },
                    {{"ArticleForm.MetaDescription", "MetaDescription должен содержать максимум 255 символов"}}},
        ArticleCase{"PublishTimeEmpty", [](auto& f) { f.PublishTime = ""; },
                    {{"ArticleForm.PublishTime", "Дата публикации обязательное поле"}}},
        ArticleCase{"FieldsWithoutRulesAreNotChecked",
                    [](auto& f) {
                      f.ID = 0;
                      f.IsActive = false;
                      f.Tags = {"", "x"};
                    },
                    {}},
        ArticleCase{"EverythingEmpty", [](auto& f) { f = models::ArticleForm{}; },
                    {{"ArticleForm.Title", "Название обязательное поле"},
                     {"ArticleForm.Image", "Картинка должен быть URI"},
                     {"ArticleForm.URL", "URL обязательное поле"},
                     {"ArticleForm.Text", "Текст обязательное поле"},
                     {"ArticleForm.PublishTime", "Дата публикации обязательное поле"}}}),
    [](const auto& info) { return info.param.name; });

struct TagCase {
  std::string name;
  std::function<void(models::TagForm&)> change;
  Messages expected;
};
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class TagFormMessages : public testing::TestWithParam<TagCase> {};

TEST_P(TagFormMessages, AreTheOnesShownBesideTheFields) {
  models::TagForm form = ValidTag();
  GetParam().change(form);
  EXPECT_EQ(MessagesFor(form), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, TagFormMessages,
    testing::Values(TagCase{"Valid", [](auto&) {}, {}},
                    TagCase{"TagEmpty", [](auto& f) { f.Tag = ""; }, {{"TagForm.Tag", "Тег обязательное поле"}}},
                    TagCase{"TagOf255Cyrillic", [](auto& f) { f.Tag = kLongest; }, {}},
                    TagCase{"TagOf256Cyrillic", [](auto& f) { f.Tag = kLong; },
                            {{"TagForm.Tag", "Тег должен содержать максимум 255 символов"}}},
                    TagCase{"URLEmpty", [](auto& f) { f.URL = ""; }, {{"TagForm.URL", "URL обязательное поле"}}},
                    TagCase{"URLTooLong", [](auto& f) { f.URL = Repeat("u", 256); },
                            {{"TagForm.URL", "URL должен содержать максимум 255 символов"}}},
                    TagCase{"BothEmpty", [](auto& f) { f = models::TagForm{}; },
                            {{"TagForm.Tag", "Тег обязательное поле"}, {"TagForm.URL", "URL обязательное поле"}}}),
    [](const auto& info) { return info.param.name; });

// A handler keeps the validator and translator together and moves them.
TEST(GetDefaultTranslator, KeepsWorkingAfterTheValidatorMoves) {
  validate::Validator made;
  auto trans = helpers::GetDefaultTranslator(made);
  ASSERT_TRUE(trans) << trans.error().Message();
  validate::Validator moved = std::move(made);
  validate::Translator kept = std::move(*trans);
  models::TagForm form = ValidTag();
  form.Tag = "";
  EXPECT_EQ(helpers::FormatValidateErrors(moved.Struct(form), kept), (Messages{{"TagForm.Tag", "Тег обязательное поле"}}));
}

class FormatValidateErrors : public testing::Test {
 protected:
  void SetUp() override {
    auto made = helpers::GetDefaultTranslator(validator_);
    ASSERT_TRUE(made) << made.error().Message();
    trans_ = *made;
  }
  static validate::FieldError Error(std::string shown, std::string rule, std::string param = "") {
    return {"TagForm", "Tag", std::move(shown), std::move(rule), std::move(param), validate::Kind::kText};
  }
  validate::Validator validator_;
  validate::Translator trans_;
};

TEST_F(FormatValidateErrors, GivesAnEmptyMapForNoErrors) {
  EXPECT_TRUE(helpers::FormatValidateErrors({}, trans_).empty());
}

TEST_F(FormatValidateErrors, UpperCasesTheFirstLetter) {
  EXPECT_EQ(helpers::FormatValidateErrors({Error("тег", "required")}, trans_),
            (Messages{{"TagForm.Tag", "Тег обязательное поле"}}));
}

TEST_F(FormatValidateErrors, KeepsTheLaterOfTwoErrorsUnderOneKey) {
  EXPECT_EQ(helpers::FormatValidateErrors({Error("Тег", "required"), Error("Тег", "max", "255")}, trans_),
            (Messages{{"TagForm.Tag", "Тег должен содержать максимум 255 символов"}}));
}

}  // namespace
