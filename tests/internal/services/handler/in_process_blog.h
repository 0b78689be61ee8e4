#pragma once

// The blog's parts wired as start-up wires them, here in the test's own
// process over a test database, so that a test can set the clock and reach
// the page cache. Serves on a loopback port until destroyed. Made from
// cmd/app of the repository, where the templates resolve.

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "internal/interfaces/app.h"
#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/article_schedule_repository.h"
#include "internal/interfaces/article_source_repository.h"
#include "internal/interfaces/article_tag_repository.h"
#include "internal/interfaces/cache.h"
#include "internal/interfaces/cache_sync.h"
#include "internal/interfaces/env.h"
#include "internal/interfaces/mailer.h"
#include "internal/interfaces/search.h"
#include "internal/interfaces/search_document_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/repositories/article/article_repository.h"
#include "internal/repositories/article_schedule/article_schedule_repository.h"
#include "internal/repositories/article_source/article_source_repository.h"
#include "internal/repositories/article_tag/article_tag_repository.h"
#include "internal/repositories/search_document/search_document_repository.h"
#include "internal/repositories/tag/tag_repository.h"
#include "internal/services/article_search/article_search.h"
#include "internal/services/cache/cache.h"
#include "internal/services/cache/later_compression.h"
#include "internal/services/config/config.h"
#include "internal/services/db/db.h"
#include "internal/services/mailer/mailer.h"
#include "internal/services/router/router.h"
#include "lib/errors/error.h"
#include "lib/http/server.h"
#include "lib/sql/db.h"
#include "tests/support/db/database.h"
#include "tests/support/env/settings.h"

namespace handler_test {

class InProcessBlog final : public interfaces::IApp {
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
    std::unique_ptr<InProcessBlog> blog(new InProcessBlog());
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
    blog->env_ = keys.Read();
    blog->clock_ = std::move(clock);
    auto db = db::Init(*blog->env_);
    if (!db) return errors::Fail(db.error());
    blog->db_ = std::move(*db);
    blog->articles_ = repositories::NewArticleRepository(blog->db_);
    blog->tags_ = repositories::NewTagRepository(blog->db_);
    blog->links_ = repositories::NewArticleTagRepository(blog->db_);
    blog->sources_ = repositories::NewArticleSourceRepository(blog->db_);
    blog->schedules_ = repositories::NewArticleScheduleRepository(blog->db_);
    blog->cache_ = cache::Init(cache_bytes);
    blog->later_compression_ = std::make_unique<cache::LaterCompression>(*blog->cache_);
    blog->search_documents_ = repositories::NewSearchDocumentRepository(blog->db_);
    blog->search_ = article_search::Init(*blog->search_documents_, *blog->cache_);
    blog->mailer_ = mailer::Init(*blog->env_);  // no SMTP settings: sends nothing

    http::Settings settings = config::Init(*blog);
    settings.io_threads = 2;
    blog->server_ = std::make_unique<http::Server>(std::move(settings));
    router::ApplyRoutes(*blog);
    blog->server_->UseRecovery();
    auto port = blog->server_->Bind("127.0.0.1:0");
    if (!port) return errors::Fail(port.error());
    blog->port_ = *port;
    blog->serving_ = std::thread([server = blog->server_.get()] { (void)server->Serve(); });
    return blog;
  }

  ~InProcessBlog() override {
    if (serving_.joinable()) {
      server_->Stop();
      serving_.join();
    }
  }

  sql::DB& GetDBService() const override { return *db_; }
  const interfaces::IEnv& GetEnvService() const override { return *env_; }
  interfaces::ICache& GetCacheService() const override { return *cache_; }
  cache::LaterCompression& GetLaterCompression() const override { return *later_compression_; }
  const interfaces::ICacheSync& GetCacheSync() const override { return cache_sync_; }
  const interfaces::Clock& GetClock() const override { return clock_; }
  const interfaces::IMailer& GetMailerService() const override { return *mailer_; }
  const interfaces::IArticleRepository& GetArticleRepository() const override { return *articles_; }
  const interfaces::ITagRepository& GetTagRepository() const override { return *tags_; }
  const interfaces::IArticleTagRepository& GetArticleTagRepository() const override { return *links_; }
  const interfaces::IArticleSourceRepository& GetArticleSourceRepository() const override { return *sources_; }
  const interfaces::IArticleScheduleRepository& GetArticleScheduleRepository() const override { return *schedules_; }
  const interfaces::ISearch& GetSearchService() const override { return *search_; }
  http::Server& GetServer() const override { return *server_; }

  uint16_t Port() const { return port_; }

 private:
  InProcessBlog() = default;

  std::unique_ptr<interfaces::IEnv> env_;
  interfaces::Clock clock_;
  interfaces::NoCacheSync cache_sync_;
  std::shared_ptr<sql::DB> db_;
  std::unique_ptr<interfaces::ICache> cache_;
  std::unique_ptr<cache::LaterCompression> later_compression_;
  std::unique_ptr<interfaces::IMailer> mailer_;
  std::unique_ptr<interfaces::IArticleRepository> articles_;
  std::unique_ptr<interfaces::ITagRepository> tags_;
  std::unique_ptr<interfaces::IArticleTagRepository> links_;
  std::unique_ptr<interfaces::IArticleSourceRepository> sources_;
  std::unique_ptr<interfaces::IArticleScheduleRepository> schedules_;
  std::unique_ptr<interfaces::ISearchDocumentRepository> search_documents_;
  std::unique_ptr<interfaces::ISearch> search_;
  std::unique_ptr<http::Server> server_;  // after what its handlers use: it goes first
  std::thread serving_;
  uint16_t port_ = 0;
};

}  // namespace handler_test
