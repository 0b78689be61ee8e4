#pragma once

#include <string>

#include "internal/interfaces/env.h"

namespace testenv {

// Settings whose texts a test sets, and may change between calls, directly.
class FakeEnv : public interfaces::IEnv {
 public:
  std::string appPort, dbHost, dbPort, dbName, dbUser, dbPassword;
  std::string smtpHost, smtpPort, smtpUser, smtpPassword;
  std::string version;
  bool ga = false;
  std::string adminEmail, adminUser, adminPassword;
  std::string siteURL;
  bool cacheSync = false;
  std::string mediaDir = "../../web/media";

  const std::string& GetAppPort() const override { return appPort; }
  const std::string& GetDBHost() const override { return dbHost; }
  const std::string& GetDBPort() const override { return dbPort; }
  const std::string& GetDBName() const override { return dbName; }
  const std::string& GetDBUser() const override { return dbUser; }
  const std::string& GetDBPassword() const override { return dbPassword; }
  const std::string& GetSMTPHost() const override { return smtpHost; }
  const std::string& GetSMTPPort() const override { return smtpPort; }
  const std::string& GetSMTPUser() const override { return smtpUser; }
  const std::string& GetSMTPPassword() const override { return smtpPassword; }
  const std::string& GetStaticVersion() const override { return version; }
  bool IsGAEnabled() const override { return ga; }
  const std::string& GetAdminEmail() const override { return adminEmail; }
  const std::string& GetAdminUser() const override { return adminUser; }
  const std::string& GetAdminPassword() const override { return adminPassword; }
  const std::string& GetSiteURL() const override { return siteURL; }
  bool IsCacheSyncEnabled() const override { return cacheSync; }
  const std::string& GetMediaDir() const override { return mediaDir; }
};

}  // namespace testenv
