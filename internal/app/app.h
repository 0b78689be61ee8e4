#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "internal/interfaces/app.h"
#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/article_schedule_repository.h"
#include "internal/interfaces/article_source_repository.h"
#include "internal/interfaces/article_tag_repository.h"
#include "internal/interfaces/cache.h"
#include "internal/interfaces/cache_sync.h"
#include "internal/interfaces/clock.h"
#include "internal/interfaces/env.h"
#include "internal/interfaces/mailer.h"
#include "internal/interfaces/search.h"
#include "internal/interfaces/search_document_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/services/cache/cache.h"
#include "internal/services/cache/later_compression.h"
#include "internal/services/config/config.h"
#include "internal/services/federation/account.h"
#include "internal/services/federation/sender.h"
#include "internal/services/scheduler/publisher.h"
#include "lib/errors/error.h"
#include "lib/http/server.h"
#include "lib/smtp/smtp.h"

namespace app {

// What start-up may be given instead of what it reads or chooses itself; the
// defaults are the process's own. Tests set them to run the blog in their
// own process, on their clocks.
struct Options {
  // The settings, when they are not to be read from the command line and
  // the file it names.
  std::unique_ptr<interfaces::IEnv> env{};
  // The wall clock of pages, templates and the static files' settling.
  interfaces::Clock clock = interfaces::SystemTime;
  // The moments of scheduled publishing.
  interfaces::FineClock fine_clock = interfaces::SystemTimePoint;
  // Spans: the error reports' window and the cache-sync poll.
  interfaces::SteadyClock steady_clock = interfaces::SteadyTime;
  std::size_t cache_bytes = cache::kDefaultMaxBytes;
  std::chrono::steady_clock::duration report_window = config::kReportWindow;
  int io_threads = 0;  // 0: one per core
  smtp::Options mail_limits{};
  // Off, the scheduled articles wait for a publisher the caller makes.
  bool scheduled_publishing = true;
  // Adds routes after the blog's own and before the static files.
  std::function<void(http::Server&)> routes{};
};

// The application container: owns every long-lived object of the process,
// each made once by Init and never replaced.
class App final : public interfaces::IApp {
 public:
  sql::DB& GetDBService() const override { return *db; }
  const interfaces::IEnv& GetEnvService() const override { return *env; }
  interfaces::ICache& GetCacheService() const override { return *cache; }
  cache::LaterCompression& GetLaterCompression() const override { return *laterCompression; }
  const interfaces::ICacheSync& GetCacheSync() const override { return *cacheSync; }
  const interfaces::Clock& GetClock() const override { return clock; }
  const interfaces::IMailer& GetMailerService() const override { return *mailer; }
  const interfaces::IArticleRepository& GetArticleRepository() const override { return *articleRepository; }
  const interfaces::ITagRepository& GetTagRepository() const override { return *tagRepository; }
  const interfaces::IArticleTagRepository& GetArticleTagRepository() const override { return *articleTagRepository; }
  const interfaces::IArticleSourceRepository& GetArticleSourceRepository() const override {
    return *articleSourceRepository;
  }
  const interfaces::IArticleScheduleRepository& GetArticleScheduleRepository() const override {
    return *articleScheduleRepository;
  }
  const interfaces::ISearch& GetSearchService() const override { return *search; }
  http::Server& GetServer() const override { return *server; }
  const federation::Account* GetFederationAccount() const override { return federationAccount.get(); }

  // Listens on LISTEN_ADDRESS:APP_PORT, logs the start line and serves until
  // the process is killed, or until a graceful stop (STOP_GRACE_SECONDS) ends.
  errors::Result<> Run();

  ~App() override;

 private:
  friend errors::Result<std::unique_ptr<App>> Init(std::span<const std::string> args, Options options);
  App();

  interfaces::Clock clock;
  std::shared_ptr<sql::DB> db;
  std::unique_ptr<interfaces::IEnv> env;
  std::unique_ptr<interfaces::ICache> cache;
  std::unique_ptr<cache::LaterCompression> laterCompression;  // after the cache it fills
  std::unique_ptr<interfaces::IMailer> mailer;
  std::unique_ptr<interfaces::IArticleRepository> articleRepository;
  std::unique_ptr<interfaces::ITagRepository> tagRepository;
  std::unique_ptr<interfaces::IArticleTagRepository> articleTagRepository;
  std::unique_ptr<interfaces::IArticleSourceRepository> articleSourceRepository;
  std::unique_ptr<interfaces::IArticleScheduleRepository> articleScheduleRepository;
  std::unique_ptr<interfaces::ISearchDocumentRepository> searchDocumentRepository;
  std::unique_ptr<interfaces::ISearch> search;  // after the cache and the store it reads
  std::unique_ptr<interfaces::ICacheSync> cacheSync;  // before the server, which uses it
  std::unique_ptr<const federation::Account> federationAccount;  // before the routes, which use it
  std::unique_ptr<http::Server> server;
  std::unique_ptr<federation::Sender> federationSender;  // its thread uses the database and the account
  // Last: its thread uses the rest, so it goes first.
  std::unique_ptr<scheduler::Publisher> publisher;
};

// Builds the whole application in start-up order; `args` is the command
// line, program name first, read unless `options` give the settings.
errors::Result<std::unique_ptr<App>> Init(std::span<const std::string> args, Options options = {});

}  // namespace app
