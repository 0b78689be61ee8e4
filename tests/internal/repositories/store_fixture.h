#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "internal/repositories/article/article_repository.h"
#include "internal/repositories/article_tag/article_tag_repository.h"
#include "internal/repositories/tag/tag_repository.h"
#include "lib/sql/db.h"
#include "tests/support/db/database.h"

namespace models {

inline void PrintTo(const NullString& s, std::ostream* os) {
  if (s.Valid) {
    *os << '"' << s.String << '"';
  } else {
    *os << "NULL" << (s.String.empty() ? "" : "(" + s.String + ")");
  }
}

inline void PrintTo(const Article& a, std::ostream* os) {
  *os << "{" << a.ID << ", " << a.URL << ", " << a.Title << ", " << a.PublishTime << ", text " << a.Text.size()
      << " bytes, preview ";
  PrintTo(a.PreviewText, os);
  *os << ", active " << a.IsActive << ", image ";
  PrintTo(a.Image, os);
  *os << ", keywords ";
  PrintTo(a.MetaKeywords, os);
  *os << ", desc ";
  PrintTo(a.MetaDescription, os);
  *os << "}";
}

inline void PrintTo(const ArticlePreview& p, std::ostream* os) {
  *os << "{" << p.ID << ", " << p.URL << ", " << p.Title << ", " << p.PublishTime << ", preview ";
  PrintTo(p.PreviewText, os);
  *os << ", image ";
  PrintTo(p.Image, os);
  *os << "}";
}

inline void PrintTo(const Tag& t, std::ostream* os) { *os << "{" << t.ID << ", " << t.Tag << ", " << t.URL << "}"; }

}  // namespace models

// A fresh database with the blog's schema and the three stores over it.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = testdb::Database::Create();
    ASSERT_TRUE(created) << created.error().Message();
    database_ = std::move(*created);
    auto opened = sql::Open(database_->DataSource());
    ASSERT_TRUE(opened) << opened.error().Message();
    db_ = *opened;
    articles_ = repositories::NewArticleRepository(db_);
    tags_ = repositories::NewTagRepository(db_);
    links_ = repositories::NewArticleTagRepository(db_);
  }

  // Raw SQL, for rows the stores would never write.
  void Exec(std::string_view statements) {
    auto done = database_->Exec(statements);
    ASSERT_TRUE(done) << done.error().Message();
  }

  testdb::Rows Query(std::string_view query) {
    auto rows = database_->Query(query);
    EXPECT_TRUE(rows) << rows.error().Message();
    return rows ? *rows : testdb::Rows{};
  }

  int64_t Counter(std::string_view name) {
    auto value = database_->StatusCounter(name);
    EXPECT_TRUE(value) << value.error().Message();
    return value ? *value : -1;
  }

  const context::Context& ctx = context::Background();
  std::unique_ptr<testdb::Database> database_;
  std::shared_ptr<sql::DB> db_;
  std::unique_ptr<interfaces::IArticleRepository> articles_;
  std::unique_ptr<interfaces::ITagRepository> tags_;
  std::unique_ptr<interfaces::IArticleTagRepository> links_;
};
