#pragma once

// The running blog with its administration area: credentials, form posts,
// and the statements the database ran.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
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
    ASSERT_NO_FATAL_FAILURE(RunningBlogTest::SetUp());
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

  // The texts of the prepared statements the blog ran while `work` ran, in
  // order, read from the general query log.
  template <class F>
  std::vector<std::string> StatementsDuring(F&& work) {
    std::vector<std::string> statements;
    for (const testdb::LoggedStatement& s : LoggedAround(work).during) {
      if (s.command == "Execute") statements.push_back(s.text);
    }
    return statements;
  }

  // Statements a public page ran: 0 when it came from the page cache. The
  // scheduled publishing pass, which runs once a second on its own clock
  // while the schedule table exists, is no statement of the page's: it takes
  // the change lock on one connection, reads the due articles, gives the lock
  // back and reads the next moment from the schedule.
  int64_t PublicStatements(const std::string& path) {
    testnet::Response page;
    const Logged logged = LoggedAround([&] { page = Page(path); });
    EXPECT_EQ(page.status, 200) << path;
    std::set<std::string> inChange;  // connections between the lock's taking and giving back
    int64_t count = 0;
    auto look = [&](const testdb::LoggedStatement& s) {
      if (s.command != "Execute") return false;
      const bool lock = s.text.find("'blog-admin-change'") != std::string::npos;
      if (lock && s.text.find("GET_LOCK") != std::string::npos) inChange.insert(s.thread);
      const bool passes = inChange.contains(s.thread) || s.text.find("article_schedule") != std::string::npos;
      if (lock && s.text.find("RELEASE_LOCK") != std::string::npos) inChange.erase(s.thread);
      return !passes;
    };
    for (const testdb::LoggedStatement& s : logged.before) look(s);
    for (const testdb::LoggedStatement& s : logged.during) count += look(s) ? 1 : 0;
    return count;
  }

  // The owner's log entries before `work` and while it ran.
  struct Logged {
    std::vector<testdb::LoggedStatement> before, during;
  };
  template <class F>
  Logged LoggedAround(F&& work) {
    auto before = database_->Log();
    EXPECT_TRUE(before.has_value()) << (before ? "" : before.error().Message());
    work();
    auto after = database_->Log();
    if (!before || !after) {
      ADD_FAILURE() << (after ? "" : after.error().Message());
      return {};
    }
    const auto split = after->begin() + static_cast<std::ptrdiff_t>(std::min(before->size(), after->size()));
    return {{after->begin(), split}, {split, after->end()}};
  }

  std::string Scalar(const std::string& query) {
    auto value = database_->Scalar(query);
    EXPECT_TRUE(value.has_value()) << query;
    return value && *value ? **value : "NULL";
  }
};

}  // namespace apptest
