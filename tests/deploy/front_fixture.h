#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/deploy/blog_pair.h"
#include "tests/deploy/front_client.h"
#include "tests/deploy/nginx_front.h"

namespace deploytest {

// Two blog instances on one database behind the shipped nginx front;
// `extra_config_`, set before SetUp, goes into both configurations.
class FrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pair = BlogPair::Start(extra_config_);
    ASSERT_TRUE(pair.has_value()) << pair.error().Message();
    pair_ = std::move(*pair);
    auto front = NginxFront::Start(pair_->Port(0), pair_->Port(1));
    ASSERT_TRUE(front.has_value()) << front.error().Message();
    front_ = std::move(*front);
    client_ = std::make_unique<FrontClient>(front_->HttpsPort(), front_->HttpPort(), front_->Certificate());
  }

  // The Origin a browser sends from the site's own pages.
  std::string OwnOrigin() const { return "https://localhost:" + std::to_string(front_->HttpsPort()); }

  static std::vector<std::string> Credentials(const std::string& password = kAdminPassword) {
    return {"-u", std::string(kAdminUser) + ":" + password};
  }

  std::vector<std::string> extra_config_;
  std::unique_ptr<BlogPair> pair_;
  std::unique_ptr<NginxFront> front_;
  std::unique_ptr<FrontClient> client_;
};

}  // namespace deploytest
