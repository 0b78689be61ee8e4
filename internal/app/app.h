#pragma once

#include <memory>
#include <span>
#include <string>

#include "internal/interfaces/app.h"
#include "lib/errors/error.h"

namespace app {

// The application container: owns every long-lived object of the process.
class App final : public interfaces::IApp {
 public:
  const interfaces::IEnv& GetEnvService() const override { return *env; }
  http::Server& GetServer() const override { return *server; }

  // Listens on ":" + APP_PORT and serves until the process is killed.
  errors::Result<> Run();

  ~App() override;

 private:
  friend errors::Result<std::unique_ptr<App>> Init(std::span<const std::string> args);
  App();

  std::unique_ptr<interfaces::IEnv> env;
  std::unique_ptr<http::Server> server;
};

// Builds the whole application in start-up order; `args` is the command line.
errors::Result<std::unique_ptr<App>> Init(std::span<const std::string> args);

}  // namespace app
