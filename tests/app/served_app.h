#pragma once

// The blog wired by start-up itself (app::Init), in the test's own process,
// serving on a loopback port from a thread of its own until closed. The
// templates resolve from the working directory, which the test chooses. The
// fixtures derive from it, for the settings they make.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "internal/app/app.h"
#include "internal/interfaces/app.h"
#include "lib/errors/error.h"
#include "lib/http/server.h"

namespace apptest {

class ServedApp : public interfaces::IApp {
 public:
  ~ServedApp() override { Close(); }

  sql::DB& GetDBService() const override { return app_->GetDBService(); }
  const interfaces::IEnv& GetEnvService() const override { return app_->GetEnvService(); }
  interfaces::ICache& GetCacheService() const override { return app_->GetCacheService(); }
  cache::LaterCompression& GetLaterCompression() const override { return app_->GetLaterCompression(); }
  const interfaces::ICacheSync& GetCacheSync() const override { return app_->GetCacheSync(); }
  const interfaces::Clock& GetClock() const override { return app_->GetClock(); }
  const interfaces::IMailer& GetMailerService() const override { return app_->GetMailerService(); }
  const interfaces::IArticleRepository& GetArticleRepository() const override { return app_->GetArticleRepository(); }
  const interfaces::ITagRepository& GetTagRepository() const override { return app_->GetTagRepository(); }
  const interfaces::IArticleTagRepository& GetArticleTagRepository() const override {
    return app_->GetArticleTagRepository();
  }
  const interfaces::IArticleSourceRepository& GetArticleSourceRepository() const override {
    return app_->GetArticleSourceRepository();
  }
  const interfaces::IArticleScheduleRepository& GetArticleScheduleRepository() const override {
    return app_->GetArticleScheduleRepository();
  }
  const interfaces::ISearch& GetSearchService() const override { return app_->GetSearchService(); }
  http::Server& GetServer() const override { return app_->GetServer(); }

  uint16_t Port() const { return port_; }

 protected:
  ServedApp() = default;

  // Builds the blog with `options` and starts serving it.
  errors::Result<> Open(app::Options options) {
    auto made = app::Init({}, std::move(options));
    if (!made) return errors::Fail(made.error());
    app_ = std::move(*made);
    auto port = app_->GetServer().Bind("127.0.0.1:0");
    if (!port) return errors::Fail(port.error());
    port_ = *port;
    serving_ = std::thread([server = &app_->GetServer()] { (void)server->Serve(); });
    return {};
  }

  // Stops serving and takes the blog down, before what the fixture made
  // for it (its database, its working directory) goes.
  void Close() {
    if (serving_.joinable()) {
      app_->GetServer().Stop();
      serving_.join();
    }
    app_.reset();
  }

 private:
  std::unique_ptr<app::App> app_;
  std::thread serving_;  // stopped and joined before the blog goes
  uint16_t port_ = 0;
};

}  // namespace apptest
