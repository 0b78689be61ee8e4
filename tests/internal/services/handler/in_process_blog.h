#pragma once

// The blog as start-up wires it, here in the test's own process over a test
// database, so that a test can set the clock and reach the page cache.
// Serves on a loopback port until destroyed. Made from cmd/app of the
// repository, where the templates resolve. Publishes no scheduled article:
// a test that wants that makes its own publisher, on its own clock.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "internal/app/app.h"
#include "internal/interfaces/clock.h"
#include "internal/services/cache/cache.h"
#include "lib/errors/error.h"
#include "tests/app/served_app.h"
#include "tests/support/db/database.h"
#include "tests/support/env/settings.h"

namespace handler_test {

class InProcessBlog final : public apptest::ServedApp {
 public:
  // `cache_bytes` bounds the page cache; 0 keeps nothing, so every request
  // builds and renders its page afresh. With `admin`, the administration
  // area is there for kAdminUser and kAdminPassword. `extra` are more
  // KEY=VALUE settings.
  static constexpr const char* kAdminUser = "author";
  static constexpr const char* kAdminPassword = "in-process";
  static errors::Result<std::unique_ptr<InProcessBlog>> Start(
      const testdb::Database& database, interfaces::Clock clock, std::size_t cache_bytes = cache::kDefaultMaxBytes,
      bool admin = false, const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    const testdb::Server server = database.Owner();
    testenv::Settings keys;
    keys.Set("DB_HOST", server.host)
        .Set("DB_PORT", server.port)
        .Set("DB_USER", server.user)
        .Set("DB_PASSWORD", server.password)
        .Set("DB_NAME", database.Name())
        .Set("SITE_URL", "http://blog.test");
    if (admin) keys.Set("ADMIN_USER", kAdminUser).Set("ADMIN_PASSWORD", kAdminPassword);
    for (const auto& [key, value] : extra) keys.Set(key, value);

    std::unique_ptr<InProcessBlog> blog(new InProcessBlog());
    auto opened = blog->Open({.env = keys.Read(),
                              .clock = std::move(clock),
                              .cache_bytes = cache_bytes,
                              .io_threads = 2,
                              .scheduled_publishing = false});
    if (!opened) return errors::Fail(opened.error());
    return blog;
  }

 private:
  InProcessBlog() = default;
};

}  // namespace handler_test
