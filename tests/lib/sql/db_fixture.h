#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "lib/sql/db.h"
#include "tests/support/db/database.h"

// A fresh database without tables and a handle of the blog's client on it.
class SqlDBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = testdb::Database::CreateEmpty();
    ASSERT_TRUE(created) << created.error().Message();
    database_ = std::move(*created);
    auto opened = sql::Open(database_->DataSource());
    ASSERT_TRUE(opened) << opened.error().Message();
    db_ = *opened;
  }

  void Exec(std::string_view statements) {
    auto done = database_->Exec(statements);
    ASSERT_TRUE(done) << done.error().Message();
  }

  int64_t Counter(std::string_view name) {
    auto value = database_->StatusCounter(name);
    EXPECT_TRUE(value) << value.error().Message();
    return value ? *value : -1;
  }

  std::unique_ptr<testdb::Database> database_;
  std::shared_ptr<sql::DB> db_;
};
