#pragma once

#include "internal/interfaces/clock.h"

namespace cache {
class LaterCompression;
}
namespace http {
class Server;
}
namespace sql {
class DB;
}
namespace federation {
struct Account;
}

namespace interfaces {

class IArticleRepository;
class IArticleScheduleRepository;
class IArticleSourceRepository;
class IArticleTagRepository;
class ICache;
class ICacheSync;
class IEnv;
class IMailer;
class ISearch;
class ITagRepository;

// What every handler reaches the application through. Each getter returns an
// object made once at start-up that lives as long as the process. The
// interfaces are only named here: a file includes those it uses, so a change
// to one rebuilds its users alone.
class IApp {
 public:
  virtual ~IApp() = default;
  virtual sql::DB& GetDBService() const = 0;
  virtual const IEnv& GetEnvService() const = 0;
  virtual ICache& GetCacheService() const = 0;
  // Makes the compressed forms of kept pages once clients ask for them.
  virtual cache::LaterCompression& GetLaterCompression() const = 0;
  // How the page caches of several processes on one database keep in step.
  virtual const ICacheSync& GetCacheSync() const = 0;
  // The clock of the pages' printed time and of their cached renderings.
  virtual const Clock& GetClock() const = 0;
  virtual const IMailer& GetMailerService() const = 0;
  virtual const IArticleRepository& GetArticleRepository() const = 0;
  virtual const ITagRepository& GetTagRepository() const = 0;
  virtual const IArticleTagRepository& GetArticleTagRepository() const = 0;
  // The stores of the additive tables; each says whether its table is there.
  virtual const IArticleSourceRepository& GetArticleSourceRepository() const = 0;
  virtual const IArticleScheduleRepository& GetArticleScheduleRepository() const = 0;
  // Full-text search over the published articles.
  virtual const ISearch& GetSearchService() const = 0;
  virtual http::Server& GetServer() const = 0;
  // The blog's fediverse account; none when FEDERATION is off or its tables
  // are absent.
  virtual const federation::Account* GetFederationAccount() const { return nullptr; }
};

}  // namespace interfaces
