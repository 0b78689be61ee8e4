// The template language: values, fields, conditions, loops, calls,
// includes, comments and whitespace trimming.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/lib/view/template_dir.h"

namespace {

using view_test::RenderText;
using view_test::TemplateDir;

struct Post {
  int64_t ID = 0;
  std::string Title;
  bool Active = false;
  int Views = 0;
  std::vector<std::string> Labels;
  std::map<int64_t, bool> Checked;
};

}  // namespace

template <>
struct record::Fields<Post> {
  static constexpr auto table = record::FieldTable{
      record::Field{"ID", &Post::ID},         record::Field{"Title", &Post::Title},
      record::Field{"Active", &Post::Active}, record::Field{"Views", &Post::Views},
      record::Field{"Labels", &Post::Labels}, record::Field{"Checked", &Post::Checked},
  };
};

namespace {

const Post kKept{7, "Kept <by> reference", true, 3, {"c++", "go"}, {{2, true}, {5, true}}};

view::Map Data() {
  view::Map m;
  m.Set("s", "text")
      .Set("empty", "")
      .Set("zero", 0)
      .Set("one", int64_t{1})
      .Set("no", false)
      .Set("yes", true)
      .Set("post", Post{1, "Owned", false, 0, {}, {}})
      .Set("ref", std::cref(kKept))
      .Set("none", static_cast<const Post*>(nullptr))
      .Set("posts", std::vector<Post>{{1, "A", true, 0, {}, {}}, {2, "B", false, 0, {}, {}}, {3, "C", true, 0, {}, {}}})
      .Set("nolist", std::vector<Post>{})
      .Set("words", std::vector<std::string>{"x", "y"})
      .Set("errors", std::map<std::string, std::string>{{"ArticleForm.URL", "Неверный адрес"}})
      .Set("noerrors", std::map<std::string, std::string>{})
      .Set("section", "tag");
  return m;
}

struct Case {
  const char* name;
  const char* source;
  const char* expected;  // "ERROR: ..." for a failed render (message prefix)
};

class ViewLanguage : public ::testing::TestWithParam<Case> {};

TEST_P(ViewLanguage, Renders) {
  const Case& c = GetParam();
  TemplateDir dir;
  dir.Add("t.html", c.source).Add("part.html", "[{{ .Title }}|{{ $.Title }}]");
  view::Engine engine(dir.path().string(), ".html");
  engine.AddFunc("add", [](std::span<const view::Value> a) -> errors::Result<view::Value> {
    return view::Value::Int(*a[0].AsInt() + *a[1].AsInt());
  });
  engine.AddFunc("upper", [](std::span<const view::Value> a) -> errors::Result<view::Value> {
    std::string s(*a[0].AsText());
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return view::Value::Text(std::move(s));
  });
  engine.AddFunc("boom", [](std::span<const view::Value>) -> errors::Result<view::Value> {
    throw std::runtime_error("it broke");
  });
  auto loaded = engine.Load();
  ASSERT_TRUE(loaded) << loaded.error().Message();
  std::string got = RenderText(engine, "t", Data());
  std::string want = c.expected;
  if (want.starts_with("ERROR: ")) {
    EXPECT_TRUE(got.starts_with(want)) << got;
  } else {
    EXPECT_EQ(got, want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ViewLanguage,
    ::testing::Values(
        Case{"Key", "{{ .s }}", "text"},
        Case{"AbsentKeyPrintsNothing", "[{{ .missing }}]", "[]"},
        Case{"RecordByValue", "{{ .post.ID }} {{ .post.Title }} {{ .post.Active }}", "1 Owned false"},
        Case{"RecordByReference", "{{ .ref.ID }} {{ .ref.Title }} {{ .ref.Views }}", "7 Kept &lt;by&gt; reference 3"},
        Case{"FieldThroughAbsentKey", "x{{ .missing.Title }}",
             "ERROR: template: t:1: field Title read through an absent reference"},
        Case{"FieldThroughNullPointer", "{{ .none.Title }}",
             "ERROR: template: t:1: field Title read through an absent reference"},
        Case{"UnknownField", "{{ .ref.Nope }}", "ERROR: template: t:1: the record has no field Nope"},
        Case{"FieldOfText", "{{ .s.Length }}", "ERROR: template: t:1: field Length read from a text"},
        Case{"PrintRecord", "{{ .ref }}", "ERROR: template: t:1: cannot print a record"},
        Case{"RootInsideRange", "{{ range .words }}{{ . }}{{ $.s }} {{ end }}", "xtext ytext "}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Conditions, ViewLanguage,
    ::testing::Values(
        Case{"Truthiness",
             "{{ if .s }}1{{ end }}{{ if .empty }}2{{ end }}{{ if .zero }}3{{ end }}{{ if .one }}4{{ end }}"
             "{{ if .no }}5{{ end }}{{ if .yes }}6{{ end }}{{ if .missing }}7{{ end }}{{ if .posts }}8{{ end }}"
             "{{ if .nolist }}9{{ end }}{{ if .errors }}A{{ end }}{{ if .noerrors }}B{{ end }}"
             "{{ if .ref }}C{{ end }}{{ if .none }}D{{ end }}",
             "1468AC"},
        Case{"ElseIfChain",
             "{{ if .no }}a{{ else if .zero }}b{{ else if .one }}c{{ else }}d{{ end }}"
             "{{ if .no }}a{{ else if .zero }}b{{ else }}d{{ end }}",
             "cd"},
        Case{"EqAndNot",
             "{{ if eq .section \"tag\" }}T{{ end }}{{ if eq .section \"article\" }}A{{ end }}"
             "{{ if not .no }}N{{ end }}{{ if eq .one 1 }}1{{ end }}{{ if eq .one \"1\" }}S{{ end }}",
             "TN1"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Loops, ViewLanguage,
    ::testing::Values(
        Case{"IndexAndValue", "{{ range $i, $p := .posts }}{{ $i }}:{{ $p.Title }}/{{ .ID }} {{ end }}",
             "0:A/1 1:B/2 2:C/3 "},
        Case{"ValueOnly", "{{ range $p := .posts }}{{ $p.ID }}{{ end }}", "123"},
        Case{"DotIsElement", "{{ range .posts }}{{ if .Active }}{{ .Title }}{{ end }}{{ end }}", "AC"},
        Case{"ElseWhenEmpty", "{{ range .nolist }}x{{ else }}none{{ end }}{{ range .missing }}x{{ else }}-{{ end }}",
             "none-"},
        Case{"DotRestoredAfterLoop", "{{ range .words }}{{ . }}{{ end }}{{ .s }}", "xytext"},
        Case{"Nested",
             "{{ range $i, $w := .words }}{{ range $j, $v := $.words }}{{ $i }}{{ $j }}{{ $w }}{{ $v }} {{ end }}{{ end }}",
             "00xx 01xy 10yx 11yy "},
        Case{"TextListField", "{{ range .ref.Labels }}({{ . }}){{ end }}", "(c++)(go)"},
        Case{"RangeOverText", "{{ range .s }}x{{ end }}", "ERROR: template: t:1: cannot range over a text"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Calls, ViewLanguage,
    ::testing::Values(
        Case{"Len", "{{ len .posts }} {{ len .words }} {{ len .s }} {{ len .errors }}", "3 2 4 1"},
        Case{"NestedCalls", "{{ add (len .posts) (add 1 2) }}", "6"},
        Case{"CallInCondition", "{{ range $i, $p := .posts }}{{ if eq (add $i 1) (len $.posts) }}last{{ end }}{{ end }}",
             "last"},
        Case{"FieldOfCallResult", "{{ (index .posts 1).Title }}", "B"},
        Case{"OwnedResult", "{{ upper .s }}", "TEXT"},
        Case{"IndexTextMap", "{{ index .errors \"ArticleForm.URL\" }}|{{ index .errors \"ArticleForm.Title\" }}|",
             "Неверный адрес||"},
        Case{"IndexIdSet", "{{ if index .ref.Checked 5 }}5{{ end }}"
                           "{{ if index .ref.Checked 3 }}3{{ end }}",
             "5"},
        Case{"IndexIdSetWithText", "{{ index .ref.Checked \"5\" }}",
             "ERROR: template: t:1: index: the key of this map must be an integer"},
        Case{"IndexOutOfRange", "{{ index .posts 3 }}", "ERROR: template: t:1: index: index 3 out of range"},
        Case{"ThrowingFunction", "ok{{ boom }}",
             "ERROR: template: t:1: error calling boom: it broke"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Structure, ViewLanguage,
    ::testing::Values(
        Case{"Include", "{{ template \"part\" .ref }}{{ range .posts }}{{ template \"part\" . }}{{ end }}",
             "[Kept &lt;by&gt; reference|Kept &lt;by&gt; reference][A|A][B|B][C|C]"},
        Case{"IncludeWithoutData", "{{ template \"part\" }}",
             "ERROR: template: part:1: field Title read through an absent reference"},
        Case{"IncludeMissing", "{{ template \"nope\" . }}", "ERROR: template: t:1: no such template \"nope\""},
        Case{"Comment", "a{{/* a comment with }} inside */}}b", "ab"},
        Case{"SpacedComment", "a{{ /* spaced */ }}b", "ab"},
        Case{"TrimBoth", "a  \n {{- .s -}} \n  b", "atextb"},
        Case{"TrimComment", "a \n{{- /* gone */ -}}\n b", "ab"},
        Case{"NoTrimWithoutSpace", "{{ .one }} - {{ .one }}", "1 - 1"},
        Case{"StringLiteralEscapes", "{{ eq \"a\\\"b\" `a\"b` }}", "true"},
        Case{"ErrorLine", "line1\nline2\n{{ .none.ID }}", "ERROR: template: t:3: field ID read through an absent"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A function's own error comes back unchanged, so callers can recognise it.
TEST(ViewFunctions, ErrorIsReturnedAsItIs) {
  TemplateDir dir;
  dir.Add("t.html", "{{ fail }}");
  const errors::Error failure = errors::New("the store is down");
  view::Engine engine(dir.path().string(), ".html");
  engine.AddFunc("fail", [&](std::span<const view::Value>) -> errors::Result<view::Value> {
    return errors::Fail(failure);
  });
  std::string out;
  auto r = engine.Render(out, "t", view::Map{});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error() == failure);
}

// A value borrowed from a function's argument keeps that argument's owner.
TEST(ViewFunctions, ResultsDerivedFromOwnedValuesStayAlive) {
  TemplateDir dir;
  dir.Add("t.html", "{{ (make).Title }}{{ range (make).Labels }}{{ . }}{{ end }}");
  view::Engine engine(dir.path().string(), ".html");
  engine.AddFunc("make", [](std::span<const view::Value>) -> errors::Result<view::Value> {
    return view::Value::Own(Post{9, std::string(40, 'T'), true, 0, {std::string(30, 'a'), std::string(30, 'b')}, {}});
  });
  EXPECT_EQ(RenderText(engine, "t", view::Map{}), std::string(40, 'T') + std::string(30, 'a') + std::string(30, 'b'));
}

}  // namespace
