#pragma once

#include "internal/interfaces/env.h"

namespace http {
class Server;
}

namespace interfaces {

// What every handler reaches the application through. Each getter returns an
// object made once at start-up that lives as long as the process.
class IApp {
 public:
  virtual ~IApp() = default;
  virtual const IEnv& GetEnvService() const = 0;
  virtual http::Server& GetServer() const = 0;
};

}  // namespace interfaces
