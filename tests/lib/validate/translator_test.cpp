#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/validate/locale.h"
#include "lib/validate/russian.h"
#include "lib/validate/translator.h"
#include "lib/validate/validator.h"

namespace {

validate::Locale MustLocale(std::string_view code) {
  auto locale = validate::Locale::ForCode(code);
  if (!locale) ADD_FAILURE() << locale.error().Message();
  return *locale;
}

// A Russian translator with the Russian messages, as an application sets one up.
class RussianMessages : public testing::Test {
 protected:
  void SetUp() override {
    auto registered = validate::RegisterRussianMessages(validator_, trans_);
    ASSERT_TRUE(registered) << registered.error().Message();
  }

  static validate::FieldError Error(std::string rule, std::string param = "",
                                    validate::Kind kind = validate::Kind::kText) {
    return {"Form", "Title", "Название", std::move(rule), std::move(param), kind};
  }

  validate::Validator validator_;
  validate::TranslatorSet set_{MustLocale("ru"), {MustLocale("ru")}};
  validate::Translator trans_ = set_.Get("ru");
};

TEST_F(RussianMessages, WordTheRules) {
  EXPECT_EQ(trans_.Translate(Error("required")), "Название обязательное поле");
  EXPECT_EQ(trans_.Translate(Error("required", "", validate::Kind::kInt)), "Название обязательное поле");
  EXPECT_EQ(trans_.Translate(Error("uri")), "Название должен быть URI");
  EXPECT_EQ(trans_.Translate(Error("max", "255")), "Название должен содержать максимум 255 символов");
}

TEST_F(RussianMessages, CountCharactersInTheRussianPluralForm) {
  const std::pair<int, std::string> cases[] = {
      {1, "1 символ"},      {2, "2 символа"},       {5, "5 символов"},     {11, "11 символов"},
      {21, "21 символ"},    {22, "22 символа"},     {25, "25 символов"},   {111, "111 символов"},
      {255, "255 символов"}, {0, "0 символов"},     {3, "3 символа"},      {4, "4 символа"},
      {12, "12 символов"},  {14, "14 символов"},    {101, "101 символ"},   {104, "104 символа"},
      {1001, "1001 символ"}, {1000000, "1000000 символов"},
  };
  for (const auto& [n, phrase] : cases)
    EXPECT_EQ(trans_.Translate(Error("max", std::to_string(n))), "Название должен содержать максимум " + phrase);
}

TEST_F(RussianMessages, FallBackForRulesAndKindsWithoutAMessage) {
  EXPECT_EQ(trans_.Translate(Error("max", "10", validate::Kind::kInt)), "Form.Title: rule \"max\" failed");
  EXPECT_EQ(trans_.Translate(Error("min", "1")), "Form.Title: rule \"min\" failed");
  EXPECT_EQ(validate::Translator{}.Translate(Error("required")), "Form.Title: rule \"required\" failed");
}

TEST_F(RussianMessages, AreSharedByEveryHandleOfTheTranslator) {
  EXPECT_EQ(set_.Get("RU").Translate(Error("required")), "Название обязательное поле");
  validate::Translator copy = trans_;
  EXPECT_EQ(copy.Translate(Error("uri")), "Название должен быть URI");
}

TEST_F(RussianMessages, FillTheParameterOnceWithoutRereadingTheName) {
  ASSERT_TRUE(validator_.RegisterTranslation(
      trans_, {"max", validate::Kind::kInt, "{0} не больше {1}", validate::ParamText::kAsIs, {}}));
  auto error = Error("max", "10", validate::Kind::kInt);
  error.shown = "{1}";
  EXPECT_EQ(trans_.Translate(error), "{1} не больше 10");
}

struct RegistrationCase {
  std::string name;
  std::function<errors::Result<>()> run;
};
void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.name; }

class FailedRegistration : public testing::TestWithParam<RegistrationCase> {};

TEST_P(FailedRegistration, IsAnError) {
  auto result = GetParam().run();
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().Message().empty());
}

validate::Translator TranslatorFor(std::string_view code) {
  return validate::TranslatorSet(MustLocale(code), {}).Fallback();
}

INSTANTIATE_TEST_SUITE_P(
    Translator, FailedRegistration,
    testing::Values(
        RegistrationCase{"Twice",
                         [] {
                           validate::Validator v;
                           auto trans = TranslatorFor("ru");
                           if (auto first = validate::RegisterRussianMessages(v, trans); !first) return first;
                           return validate::RegisterRussianMessages(v, trans);
                         }},
        RegistrationCase{"RussianOnAnotherLocale",
                         [] {
                           auto trans = TranslatorFor("en");
                           return validate::RegisterRussianMessages(validate::Validator{}, trans);
                         }},
        RegistrationCase{"WithoutACatalogue",
                         [] {
                           validate::Translator trans;
                           return validate::RegisterRussianMessages(validate::Validator{}, trans);
                         }},
        RegistrationCase{"UnknownRule",
                         [] {
                           auto trans = TranslatorFor("ru");
                           return validate::Validator{}.RegisterTranslation(trans, {"min", std::nullopt, "{0}", {}, {}});
                         }},
        RegistrationCase{"RuleOnAKindItDoesNotApplyTo", [] {
                           auto trans = TranslatorFor("ru");
                           return validate::Validator{}.RegisterTranslation(
                               trans, {"uri", validate::Kind::kInt, "{0}", {}, {}});
                         }}),
    [](const auto& info) { return info.param.name; });

TEST(TranslatorSet, GivesTheFallbackForLocalesItLacks) {
  validate::TranslatorSet set(MustLocale("en"), {MustLocale("ru"), MustLocale("RU")});
  EXPECT_EQ(set.Get("ru").LocaleCode(), "ru");
  EXPECT_EQ(set.Get("Ru").LocaleCode(), "ru");
  EXPECT_EQ(set.Get("fr").LocaleCode(), "en");
  EXPECT_EQ(set.Fallback().LocaleCode(), "en");

  // "RU" named the same locale again: both codes reach one catalogue.
  auto trans = set.Get("ru");
  ASSERT_TRUE(validate::RegisterRussianMessages(validate::Validator{}, trans));
  const validate::FieldError error{"F", "X", "X", "required", "", validate::Kind::kText};
  EXPECT_EQ(set.Get("RU").Translate(error), "X обязательное поле");
  EXPECT_EQ(set.Get("fr").Translate(error), "F.X: rule \"required\" failed");
}

}  // namespace
