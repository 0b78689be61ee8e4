// The blog's fediverse account over HTTP, with FEDERATION=true and its tables:
// its key pair, made once and kept.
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

class FederationAccountTest : public RunningBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RunningBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(DemoContent()).has_value());
    ASSERT_TRUE(database_->Exec(RepoFile("sql/federation.sql")).has_value());
  }

  void StartFederated(std::vector<std::string> more = {}) {
    extra_config_ = {"FEDERATION=true", "SITE_URL=http://127.0.0.1:" + std::to_string(port_)};
    extra_config_.insert(extra_config_.end(), more.begin(), more.end());
    ASSERT_NO_FATAL_FAILURE(StartApp());
    ASSERT_TRUE(app_->StderrShows("federation: on, the account @blog@127.0.0.1:" + std::to_string(port_)))
        << app_->Stderr();
  }

  std::string Scalar(const std::string& query) const {
    auto value = database_->Scalar(query);
    EXPECT_TRUE(value.has_value()) << query << ": " << (value ? "" : value.error().Message());
    return value && *value ? **value : "NULL";
  }
};

// The base64 lines of a PEM, none of which may ever reach the log.
std::vector<std::string> PemLines(const std::string& pem) {
  std::vector<std::string> lines;
  std::istringstream in(pem);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("-----")) lines.push_back(line);
  }
  return lines;
}

TEST_F(FederationAccountTest, KeyPairIsMadeOnceAndItsPrivateHalfNeverShown) {
  ASSERT_NO_FATAL_FAILURE(StartFederated({"FEDERATION_KEY_PASSPHRASE=correct horse battery"}));
  EXPECT_TRUE(app_->StderrShows("made the account's key pair")) << app_->Stderr();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM federation_key"), "1");
  const std::string public_pem = Scalar("SELECT public_pem FROM federation_key");
  const std::string private_pem = Scalar("SELECT private_pem FROM federation_key");
  EXPECT_TRUE(public_pem.starts_with("-----BEGIN PUBLIC KEY-----")) << public_pem;
  EXPECT_TRUE(private_pem.starts_with("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
  const std::string first_log = app_->Stderr();

  ASSERT_NO_FATAL_FAILURE(StartFederated({"FEDERATION_KEY_PASSPHRASE=correct horse battery"}));
  EXPECT_EQ(Scalar("SELECT public_pem FROM federation_key"), public_pem);
  EXPECT_EQ(Scalar("SELECT private_pem FROM federation_key"), private_pem);
  EXPECT_EQ(app_->Stderr().find("made the account's key pair"), std::string::npos) << app_->Stderr();

  // Another passphrase cannot read it: the feature is off, the key kept.
  extra_config_ = {"FEDERATION=true", "SITE_URL=http://127.0.0.1:" + std::to_string(port_),
                   "FEDERATION_KEY_PASSPHRASE=wrong"};
  ASSERT_NO_FATAL_FAILURE(StartApp());
  EXPECT_TRUE(app_->StderrShows("federation: off, the stored private key cannot be read")) << app_->Stderr();
  EXPECT_EQ(Scalar("SELECT private_pem FROM federation_key"), private_pem);

  for (const std::string& log : {first_log, app_->Stderr()}) {
    for (const std::string& line : PemLines(private_pem)) {
      EXPECT_EQ(log.find(line), std::string::npos) << "the log shows the private key";
    }
    EXPECT_EQ(log.find("correct horse"), std::string::npos);
  }
}

TEST_F(FederationAccountTest, UnencryptedKeyIsSaidAndEncryptedOnceAPassphraseIsGiven) {
  ASSERT_NO_FATAL_FAILURE(StartFederated());
  EXPECT_TRUE(app_->StderrShows("the private key is stored unencrypted")) << app_->Stderr();
  const std::string public_pem = Scalar("SELECT public_pem FROM federation_key");
  const std::string clear = Scalar("SELECT private_pem FROM federation_key");
  EXPECT_TRUE(clear.starts_with("-----BEGIN PRIVATE KEY-----"));

  ASSERT_NO_FATAL_FAILURE(StartFederated({"FEDERATION_KEY_PASSPHRASE=now secret"}));
  EXPECT_TRUE(Scalar("SELECT private_pem FROM federation_key").starts_with("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
  EXPECT_EQ(Scalar("SELECT public_pem FROM federation_key"), public_pem);
  EXPECT_EQ(app_->Stderr().find("unencrypted"), std::string::npos) << app_->Stderr();
  for (const std::string& line : PemLines(clear)) EXPECT_EQ(app_->Stderr().find(line), std::string::npos);
}

}  // namespace
}  // namespace apptest
