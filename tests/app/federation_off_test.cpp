// The fediverse account stays out of sight unless FEDERATION=true finds its
// tables: without the setting, with it off, or with it on but no tables,
// the blog answers and queries exactly as a blog that never had it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/running_blog.h"

namespace apptest {
namespace {

std::string RepoFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(testnet::RequireEnv("TEST_REPO_ROOT")) / path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a client receives, but the Date header, which moves with the clock.
std::string WithoutDate(const std::string& raw) {
  std::string kept;
  std::istringstream lines(raw);
  std::string line;
  bool in_head = true;
  while (std::getline(lines, line)) {
    if (in_head && line.rfind("Date: ", 0) == 0) continue;
    if (line == "\r") in_head = false;
    kept += line + "\n";
  }
  return kept;
}

struct Seen {
  std::string article, article_as_activity, webfinger, nodeinfo;
  std::vector<std::string> statements;  // "command: text", the blog's connections only
};

class FederationOffTest : public RunningBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RunningBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(DemoContent()).has_value());
  }

  // Starts the blog with `lines` added, asks its pages and stops it.
  Seen Run(std::vector<std::string> lines) {
    Seen seen;
    lines.push_back("SITE_URL=http://127.0.0.1:" + std::to_string(port_));
    extra_config_ = lines;
    auto before = database_->Log();
    EXPECT_TRUE(before.has_value()) << before.error().Message();
    StartApp();
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    seen.article = WithoutDate(Page("/article/go-concurrency").raw);
    seen.article_as_activity =
        WithoutDate(testnet::Get(port_, "/article/go-concurrency", {"Accept: application/activity+json"}).raw);
    seen.webfinger = WithoutDate(Page("/.well-known/webfinger?resource=acct:blog@" + host).raw);
    seen.nodeinfo = WithoutDate(Page("/.well-known/nodeinfo").raw);
    app_.reset();
    auto after = database_->Log();
    EXPECT_TRUE(after.has_value()) << after.error().Message();
    if (before && after) {
      for (size_t i = before->size(); i < after->size(); ++i) {
        if ((*after)[i].command == "Connect" || (*after)[i].command == "Quit") continue;
        seen.statements.push_back((*after)[i].command + ": " + (*after)[i].text);
      }
    }
    return seen;
  }
};

TEST_F(FederationOffTest, NothingChangesOnTheWireOrInTheStatements) {
  const Seen absent = Run({});
  EXPECT_NE(absent.article.find("200 OK"), std::string::npos) << absent.article;
  EXPECT_NE(absent.webfinger.find("404 Not Found"), std::string::npos) << absent.webfinger;
  EXPECT_NE(absent.nodeinfo.find("404 Not Found"), std::string::npos) << absent.nodeinfo;
  EXPECT_EQ(absent.article_as_activity, absent.article);
  ASSERT_FALSE(absent.statements.empty());

  // On, but without its tables: off, said once at start.
  const Seen untabled = Run({"FEDERATION=true"});
  EXPECT_EQ(untabled.article, absent.article);
  EXPECT_EQ(untabled.article_as_activity, absent.article);
  EXPECT_EQ(untabled.webfinger, absent.webfinger);
  EXPECT_EQ(untabled.nodeinfo, absent.nodeinfo);

  ASSERT_TRUE(database_->Exec(RepoFile("sql/federation.sql")).has_value());
  const Seen off = Run({"FEDERATION=false", "FEDERATION_HANDLE=blog"});
  EXPECT_EQ(off.article, absent.article);
  EXPECT_EQ(off.article_as_activity, absent.article);
  EXPECT_EQ(off.webfinger, absent.webfinger);
  EXPECT_EQ(off.nodeinfo, absent.nodeinfo);
  EXPECT_EQ(off.statements, absent.statements);
}

TEST_F(FederationOffTest, OnWithoutItsTablesSaysSoOnce) {
  extra_config_ = {"FEDERATION=true", "SITE_URL=http://127.0.0.1:" + std::to_string(port_)};
  ASSERT_NO_FATAL_FAILURE(StartApp());
  const std::string said = "federation: off, the table federation_key cannot be read";
  ASSERT_TRUE(app_->StderrShows(said)) << app_->Stderr();
  EXPECT_EQ(Page("/").status, 200);
  const std::string log = app_->Stderr();
  EXPECT_EQ(log.find(said), log.rfind(said)) << log;
}

TEST_F(FederationOffTest, OnWithoutTheSiteRefusesToStart) {
  extra_config_ = {"FEDERATION=true"};
  testnet::AppProcess app(testnet::AppOptions::WithConfig(Config(servers.plainPort)));
  EXPECT_EQ(app.WaitExit(), 1);
  EXPECT_NE(app.Stderr().find("FEDERATION=true needs SITE_URL"), std::string::npos) << app.Stderr();
}

}  // namespace
}  // namespace apptest
