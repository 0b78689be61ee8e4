#pragma once

// The running blog with its administration area: credentials, form posts,
// and the statements the database ran.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/encoding/base64.h"
#include "tests/app/running_blog.h"

namespace apptest {

inline constexpr const char* kAdminUser = "author";
inline constexpr const char* kAdminPassword = "s3cret:with:colons";

// URL-encodes one key or value of a form body.
inline std::string FormEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

using FormFields = std::vector<std::pair<std::string, std::string>>;

inline std::string FormBody(const FormFields& fields) {
  std::string body;
  for (const auto& [key, value] : fields) {
    if (!body.empty()) body += '&';
    body += FormEscape(key) + "=" + FormEscape(value);
  }
  return body;
}

class AdminBlogTest : public RunningBlogTest {
 protected:
  void SetUp() override {
    RunningBlogTest::SetUp();
    extra_config_ = {std::string("ADMIN_USER=") + kAdminUser, std::string("ADMIN_PASSWORD=") + kAdminPassword};
  }

  static std::string Authorization() {
    return "Authorization: Basic " + encoding::Base64Encode(std::string(kAdminUser) + ":" + kAdminPassword);
  }

  testnet::Response AdminGet(const std::string& path, std::vector<std::string> headers = {}) const {
    headers.push_back(Authorization());
    return testnet::Get(port_, path, headers);
  }

  testnet::Response AdminPost(const std::string& path, const FormFields& fields,
                              std::vector<std::string> headers = {}) const {
    headers.push_back(Authorization());
    headers.push_back("Content-Type: application/x-www-form-urlencoded");
    return testnet::Request(port_, "POST", path, headers, FormBody(fields));
  }

  // The texts of the statements the server executed while `work` ran, in order,
  // read from the general query log (the suite runs database tests one at a time).
  template <class F>
  std::vector<std::string> StatementsDuring(F&& work) {
    EXPECT_TRUE(database_->Exec("SET GLOBAL log_output = 'TABLE'; TRUNCATE TABLE mysql.general_log; "
                                "SET GLOBAL general_log = 1").has_value());
    work();
    auto rows = database_->Query(
        "SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE command_type = 'Execute'");
    EXPECT_TRUE(database_->Exec("SET GLOBAL general_log = 0; TRUNCATE TABLE mysql.general_log").has_value());
    std::vector<std::string> statements;
    if (!rows) {
      ADD_FAILURE() << rows.error().Message();
      return statements;
    }
    for (const auto& row : *rows) statements.push_back(row[0].value_or(""));
    return statements;
  }

  // Statements a public page ran: 0 when it came from the page cache.
  int64_t PublicStatements(const std::string& path) {
    auto before = database_->StatusCounter("Com_stmt_execute");
    testnet::Response page = Page(path);
    auto after = database_->StatusCounter("Com_stmt_execute");
    EXPECT_EQ(page.status, 200) << path;
    EXPECT_TRUE(before.has_value() && after.has_value());
    return *after - *before;
  }

  std::string Scalar(const std::string& query) {
    auto value = database_->Scalar(query);
    EXPECT_TRUE(value.has_value()) << query;
    return value && *value ? **value : "NULL";
  }
};

}  // namespace apptest
