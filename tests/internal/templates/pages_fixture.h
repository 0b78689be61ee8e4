#pragma once

// Renders the blog's own page templates through the engine the server uses:
// config::initEngine, run from cmd/app of the repository as the server is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "internal/services/config/engine.h"
#include "lib/view/engine.h"
#include "lib/view/value.h"
#include "tests/support/env/settings.h"

namespace templates_test {

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("TEST_REPO_ROOT");
    ASSERT_NE(root, nullptr) << "TEST_REPO_ROOT is unset: set it to the repository root (scripts/test does)";
    previous_ = std::filesystem::current_path();
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::path(root) / "cmd" / "app", ec);
    ASSERT_FALSE(ec) << "cannot enter " << root << "/cmd/app: " << ec.message();
    UseSettings({});
  }

  // Makes the engine anew with `settings`, the static version always "v7".
  void UseSettings(testenv::Settings settings) {
    engine_.reset();
    env_ = settings.Set("STATIC_VERSION", "v7").Read();
    engine_ = config::initEngine(*env_);
    auto loaded = engine_->Load();
    ASSERT_TRUE(loaded) << "the page templates do not load: " << loaded.error().Message();
  }

  void TearDown() override {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
  }

  // The page inside its layout; a failed render fails the test and gives "".
  std::string Render(std::string_view name, const view::Map& data, std::string_view layout) {
    std::string out;
    auto r = engine_->Render(out, name, data, layout);
    EXPECT_TRUE(r) << name << " in " << layout << ": " << (r ? "" : r.error().Message());
    return out;
  }

  static std::string CurrentYear() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return std::to_string(local.tm_year + 1900);
  }

  std::unique_ptr<interfaces::IEnv> env_;
  std::unique_ptr<view::Engine> engine_;
  std::filesystem::path previous_;
};

}  // namespace templates_test
