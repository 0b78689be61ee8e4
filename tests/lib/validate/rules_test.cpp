#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/validate/validator.h"

namespace {

struct Sample {
  std::string Name;
  int64_t Count = 0;
  bool Flag = false;
  std::vector<std::string> Items;
  std::string Plain;
  std::string Link;
};

}  // namespace

template <>
struct record::Fields<Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto table = record::FieldTable{
      record::Field{"Name", &Sample::Name, "", "required,max=3"},
      record::Field{"Count", &Sample::Count, "", "required,max=10"},
      record::Field{"Flag", &Sample::Flag, "", "required"},
      record::Field{"Items", &Sample::Items, "", "required,max=2"},
      record::Field{"Plain", &Sample::Plain},
      record::Field{"Link", &Sample::Link, "", "uri,max=12"},
  };
};

namespace {

Sample Valid() {
  Sample s;
  s.Name = "abc";
  s.Count = 5;
  s.Flag = true;
  s.Items = {"a"};
  s.Link = "/a";
  return s;
}

// field, rule and param of each error, in order.
std::vector<std::string> Summary(const validate::ValidationErrors& errors) {
  std::vector<std::string> out;
  for (const auto& e : errors) out.push_back(e.field + " " + e.rule + (e.param.empty() ? "" : "=" + e.param));
  return out;
}

struct RuleCase {
  std::string name;
  std::function<void(Sample&)> change;
  std::vector<std::string> failed;
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class SampleRules : public testing::TestWithParam<RuleCase> {};

TEST_P(SampleRules, ReportTheFirstFailingRuleOfEachField) {
  Sample s = Valid();
  GetParam().change(s);
  EXPECT_EQ(Summary(validate::Validator{}.Struct(s)), GetParam().failed);
}

using Failed = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Validator, SampleRules,
    testing::Values(
        RuleCase{"Valid", [](Sample&) {}, {}},
        RuleCase{"EmptyTextOnlyRequired", [](Sample& s) { s.Name = ""; }, Failed{"Name required"}},
        RuleCase{"BlanksAreNotEmpty", [](Sample& s) { s.Name = "   "; }, {}},
        RuleCase{"CyrillicCountsCodePoints", [](Sample& s) { s.Name = "абв"; }, {}},
        RuleCase{"OneCodePointTooMany", [](Sample& s) { s.Name = "абвг"; }, Failed{"Name max=3"}},
        RuleCase{"BrokenBytesCountOneEach", [](Sample& s) { s.Name = "a\xff\xd0"; }, {}},
        RuleCase{"BrokenBytesOverTheLimit", [](Sample& s) { s.Name = "a\xff\xd0\xd0"; }, Failed{"Name max=3"}},
        RuleCase{"CutSequencesCountEveryByte", [](Sample& s) { s.Name = "\xe2\x82\xe2\x82"; }, Failed{"Name max=3"}},
        RuleCase{"ZeroIntegerIsMissing", [](Sample& s) { s.Count = 0; }, Failed{"Count required"}},
        RuleCase{"IntegerOverMax", [](Sample& s) { s.Count = 11; }, Failed{"Count max=10"}},
        RuleCase{"IntegerAtMax", [](Sample& s) { s.Count = 10; }, {}},
        RuleCase{"NegativeIntegerIsPresent", [](Sample& s) { s.Count = -5; }, {}},
        RuleCase{"FalseIsMissing", [](Sample& s) { s.Flag = false; }, Failed{"Flag required"}},
        RuleCase{"EmptyList", [](Sample& s) { s.Items.clear(); }, Failed{"Items required"}},
        RuleCase{"ListOfOneEmptyText", [](Sample& s) { s.Items = {""}; }, {}},
        RuleCase{"ListOverMax", [](Sample& s) { s.Items = {"a", "b", "c"}; }, Failed{"Items max=2"}},
        RuleCase{"FieldWithoutRulesIsNotChecked", [](Sample& s) { s.Plain = std::string(1000, 'x'); }, {}},
        RuleCase{"EmptyLinkFailsUriNotMax", [](Sample& s) { s.Link = ""; }, Failed{"Link uri"}},
        RuleCase{"LinkPassesUriThenFailsMax", [](Sample& s) { s.Link = "/abcdefghijkl"; }, Failed{"Link max=12"}},
        RuleCase{"BothRulesFailTheFirstIsReported", [](Sample& s) { s.Link = "abcdefghijklm"; }, Failed{"Link uri"}},
        RuleCase{"ErrorsInDeclarationOrder",
                 [](Sample& s) {
                   s.Link = "x";
                   s.Flag = false;
                   s.Name = "";
                 },
                 Failed{"Name required", "Flag required", "Link uri"}}),
    [](const auto& info) { return info.param.name; });

TEST(Validator, NamesTheRecordTheFieldAndItsKind) {
  Sample s = Valid();
  s.Name = "";
  s.Count = 0;
  auto errors = validate::Validator{}.Struct(s);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].record, "Sample");
  EXPECT_EQ(errors[0].Key(), "Sample.Name");
  EXPECT_EQ(errors[0].shown, "Name");  // no field-name function: its own name
  EXPECT_EQ(errors[0].kind, validate::Kind::kText);
  EXPECT_EQ(errors[1].Key(), "Sample.Count");
  EXPECT_EQ(errors[1].kind, validate::Kind::kInt);
}

TEST(Validator, ShowsFieldsUnderTheNamesOfItsFunction) {
  validate::Validator v;
  v.RegisterFieldNameFunc([](std::string_view field) { return field == "Name" ? "Имя" : std::string(field); });
  Sample s = Valid();
  s.Name = "";
  s.Flag = false;
  auto errors = v.Struct(s);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].shown, "Имя");
  EXPECT_EQ(errors[0].Key(), "Sample.Name");  // the key keeps the field's own name
  EXPECT_EQ(errors[1].shown, "Flag");
}

struct ShapeCase {
  std::string rule;
  std::string text;
  bool passes;
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.rule << " \"" << c.text << '"'; }

class ShapeRules : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeRules, AdmitOnlyTheirShape) {
  const validate::detail::FieldValue value{.kind = validate::Kind::kText, .text = GetParam().text};
  EXPECT_EQ(!validate::detail::CheckValue(GetParam().rule, value).has_value(), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Validator, ShapeRules,
                         testing::Values(ShapeCase{"clock", "00:00", true}, ShapeCase{"clock", "23:59", true},
                                         ShapeCase{"clock", "09:05", true}, ShapeCase{"clock", "24:00", false},
                                         ShapeCase{"clock", "12:60", false}, ShapeCase{"clock", "9:05", false},
                                         ShapeCase{"clock", "09-05", false}, ShapeCase{"clock", "09:05:07", true},
                                         ShapeCase{"clock", "09:05:60", false}, ShapeCase{"clock", "09:05:7", false},
                                         ShapeCase{"clock", "09:05-07", false},
                                         ShapeCase{"clock", "0a:05", false}, ShapeCase{"clock", "", false},
                                         ShapeCase{"date", "2031-03-01", true},
                                         // Only the shape: the database refuses a day that does not exist.
                                         ShapeCase{"date", "2031-02-31", true}, ShapeCase{"date", "2031-3-01", false},
                                         ShapeCase{"date", "2031/03/01", false}, ShapeCase{"date", "20310301", false},
                                         ShapeCase{"date", "2031-03-01 09:00", false},
                                         ShapeCase{"date", "2031-0x-01", false}, ShapeCase{"date", "", false}));

struct MisdeclaredCase {
  std::string rules;
  validate::Kind kind;
};
void PrintTo(const MisdeclaredCase& c, std::ostream* os) {
  *os << '"' << c.rules << "\" on " << validate::KindName(c.kind);
}

class MisdeclaredRules : public testing::TestWithParam<MisdeclaredCase> {};

// Records with such rules do not compile; the check itself still refuses them.
TEST_P(MisdeclaredRules, AreRefusedLoudly) {
  const validate::detail::FieldValue value{GetParam().kind, "x", 1, 1};
  EXPECT_THROW(validate::detail::CheckValue(GetParam().rules, value), std::logic_error);
}

INSTANTIATE_TEST_SUITE_P(Validator, MisdeclaredRules,
                         testing::Values(MisdeclaredCase{"maxlen=3", validate::Kind::kText},
                                         MisdeclaredCase{"max", validate::Kind::kText},
                                         MisdeclaredCase{"max=", validate::Kind::kText},
                                         MisdeclaredCase{"max=-1", validate::Kind::kText},
                                         MisdeclaredCase{"max=3x", validate::Kind::kText},
                                         MisdeclaredCase{"required=1", validate::Kind::kText},
                                         MisdeclaredCase{"Required", validate::Kind::kText},
                                         MisdeclaredCase{"required,,max=3", validate::Kind::kText},
                                         MisdeclaredCase{"required,", validate::Kind::kText},
                                         MisdeclaredCase{"required, max=3", validate::Kind::kText},
                                         MisdeclaredCase{"uri", validate::Kind::kInt},
                                         MisdeclaredCase{"clock", validate::Kind::kList},
                                         MisdeclaredCase{"date=1", validate::Kind::kText},
                                         MisdeclaredCase{"max=1", validate::Kind::kBool}));

}  // namespace
