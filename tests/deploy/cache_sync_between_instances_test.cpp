// Two instances on one database, each with its own page cache: with
// CACHE_SYNC=true in both configurations (and the table of
// sql/cache_sync.sql), a change made through one shows on both within 2 s.
// Without that setting the other instance keeps serving the old page.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "lib/encoding/base64.h"
#include "tests/deploy/blog_pair.h"
#include "tests/support/net/http_client.h"

namespace deploytest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class FrontCacheSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pair = BlogPair::Start({"CACHE_SYNC=true"}, {"sql/cache_sync.sql"});
    ASSERT_TRUE(pair.has_value()) << pair.error().Message();
    pair_ = std::move(*pair);
  }

  bool Shows(size_t instance, const std::string& path, const std::string& text) const {
    const testnet::Response page = testnet::Get(pair_->Port(instance), path);
    return page.status == 200 && page.body.find(text) != std::string::npos;
  }

  // How long after `since` `instance` first shows `text` on `path`; none within `limit` of it.
  std::optional<milliseconds> TimeUntilShown(size_t instance, const std::string& path, const std::string& text,
                                             Clock::time_point since, milliseconds limit) const {
    while (Clock::now() - since < limit) {
      if (Shows(instance, path, text)) return std::chrono::duration_cast<milliseconds>(Clock::now() - since);
      std::this_thread::sleep_for(milliseconds(25));
    }
    return std::nullopt;
  }

  std::unique_ptr<BlogPair> pair_;
};

TEST_F(FrontCacheSyncTest, AChangeThroughOneInstanceShowsOnBothWithinTwoSeconds) {
  const std::string page = "/tag/webassembly";
  // Both have the page in their caches before the change.
  for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(Shows(i, page, "WebAssembly")) << pair_->Stderr(i);

  const std::string renamed = "WasmRenamed";
  const testnet::Response saved = testnet::Request(
      pair_->Port(0), "POST", "/admin/tag/edit/6",
      {"Authorization: Basic " + encoding::Base64Encode(std::string(kAdminUser) + ":" + kAdminPassword),
       "Content-Type: application/x-www-form-urlencoded"},
      "tag=" + renamed + "&url=webassembly");
  ASSERT_EQ(saved.status, 302) << saved.body;
  const auto changed = Clock::now();

  const auto on_first = TimeUntilShown(0, page, renamed, changed, milliseconds(2000));
  const auto on_second = TimeUntilShown(1, page, renamed, changed, milliseconds(2000));
  EXPECT_TRUE(on_first.has_value()) << "the instance that made the change";
  ASSERT_TRUE(on_second.has_value()) << "the other instance still shows the old page 2 s after the change; "
                                        "its log: " << pair_->Stderr(1);
  std::printf("the other instance showed the change after %lld ms\n", static_cast<long long>(on_second->count()));
}

}  // namespace
}  // namespace deploytest
