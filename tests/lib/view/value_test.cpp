// The page data map and its values.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/view/value.h"

namespace {

TEST(ViewMap, SetReplacesAndFindMisses) {
  view::Map m;
  m.Set("b", 1).Set("a", "x").Set("b", "two");
  ASSERT_NE(m.Find("b"), nullptr);
  EXPECT_EQ(*m.Find("b")->AsText(), "two");
  EXPECT_EQ(*m.Find("a")->AsText(), "x");
  EXPECT_EQ(m.Find("c"), nullptr);
  EXPECT_EQ(m.size(), 2u);
}

TEST(ViewMap, OwnedValuesAreCopiesAndBorrowedOnesAreNot) {
  std::string text = "before";
  std::vector<std::string> list{"one"};
  view::Map m;
  m.Set("copied", text).Set("owned", list).Set("borrowed", std::cref(list));
  text = "after";
  list.push_back("two");
  EXPECT_EQ(*m.Find("copied")->AsText(), "before");
  EXPECT_EQ(*m.Find("owned")->Length(), 1);
  EXPECT_EQ(*m.Find("borrowed")->Length(), 2);
}

TEST(ViewMap, SharedPointersShareAndCopiesOfTheMapKeepDataAlive) {
  auto shared = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"a", "b", "c"});
  std::weak_ptr<const std::vector<std::string>> watch = shared;
  std::unique_ptr<view::Map> copy;
  {
    view::Map m;
    m.Set("list", std::move(shared)).Set("text", std::string(100, 'x'));
    copy = std::make_unique<view::Map>(m);
  }
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(*copy->Find("list")->At(2).AsText(), "c");
  EXPECT_EQ(copy->Find("text")->AsText()->size(), 100u);
  copy.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(ViewValue, OwningAValueKeepsItsOwner) {
  view::Value owned = view::Value::Text(std::string(64, 'z'));
  view::Value again = view::Value::Own(owned);
  owned = view::Value();
  EXPECT_EQ(*again.AsText(), std::string(64, 'z'));
  EXPECT_NE(again.Owner(), nullptr);
}

TEST(ViewValue, EqualityAndKinds) {
  using view::Value;
  EXPECT_TRUE(Value::Text("a") == Value::Borrow(std::string_view("a")));
  const char* chars = "abc";
  EXPECT_EQ(*Value::Borrow(chars).AsText(), "abc");
  EXPECT_TRUE(Value::Text("<b>") == Value::TrustedHtml("<b>"));
  EXPECT_FALSE(Value::Int(1) == Value::Text("1"));
  EXPECT_FALSE(Value::Int(1) == Value::Bool(true));
  EXPECT_TRUE(Value() == Value());
  EXPECT_EQ(Value::Text("x").Trusted().kind(), Value::Kind::Html);
  EXPECT_TRUE(Value::Int(3).Trusted().IsAbsent());
}

}  // namespace
