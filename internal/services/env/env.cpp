#include "internal/services/env/env.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "internal/site.h"
#include "internal/services/env/command_line.h"
#include "lib/files/unique_fd.h"
#include "lib/strings/int64.h"
#include "lib/strings/trim.h"
#include "lib/zone/zone.h"

namespace env {
namespace {

// The words of a list separated by commas, spaces or both.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    const size_t end = text.find_first_of(", \t");
    if (end != 0) words.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return words;
}

// The settings record, read-only once Init has returned.
class env final : public interfaces::IEnv {
 public:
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
  const std::string& GetStaticVersion() const override { return staticVersion; }
  bool IsGAEnabled() const override { return gaEnabled; }
  const std::string& GetAdminEmail() const override { return adminEmail; }
  const std::string& GetAdminUser() const override { return adminUser; }
  const std::string& GetAdminPassword() const override { return adminPassword; }
  const std::string& GetSiteURL() const override { return siteURL; }
  bool IsCacheSyncEnabled() const override { return cacheSync; }
  bool IsHttpCachingEnabled() const override { return httpCaching; }
  const std::string& GetMediaDir() const override { return mediaDir; }
  int GetLoginFailuresPerMinute() const override { return loginFailuresPerMinute; }
  const std::vector<std::string>& GetTrustedProxies() const override { return trustedProxies; }
  const std::string& GetListenAddress() const override { return listenAddress; }
  int GetStopGraceSeconds() const override { return stopGraceSeconds; }
  int GetDBWaitSeconds() const override { return dbWaitSeconds; }
  const std::string& GetBlogTimeZone() const override { return blogTimeZone; }
  bool IsFederationEnabled() const override { return federation; }
  const std::string& GetFederationHandle() const override { return federationHandle; }
  const std::string& GetFederationKeyPassphrase() const override { return federationKeyPassphrase; }
  bool IsFederationPrivateFetchAllowed() const override { return federationAllowPrivate; }
  const std::string& GetConfigPath() const override { return configPath; }
  const std::vector<std::string>& GetWarnings() const override { return warnings; }

  void setConfigPath(std::string path) { configPath = std::move(path); }

  // Stores one KEY=VALUE pair; unknown keys are ignored. Returns whether
  // the key is known.
  bool set(std::string_view key, std::string_view value) {
    for (const auto& [name, flag] : kFlagKeys) {
      if (key == name) {
        this->*flag = value == "true";
        return true;
      }
    }
    for (const auto& [name, field] : kTextKeys) {
      if (key == name) {
        this->*field = value;
        return true;
      }
    }
    return false;
  }

  void warn(std::string line) { warnings.push_back(std::move(line)); }

  // Once every line is read: SITE_URL loses its trailing "/" so that paths
  // can be appended, and falls back to the site's own address when empty;
  // an empty MEDIA_DIR is the static files' media folder.
  void finish() {
    if (federationHandle.empty()) federationHandle = kDefaultFederationHandle;
    while (!siteURL.empty() && siteURL.back() == '/') siteURL.pop_back();
    siteURLGiven = !siteURL.empty();
    if (siteURL.empty()) siteURL = "https://" + std::string(site::kSiteDomain);
    if (mediaDir.empty()) mediaDir = kDefaultMediaDir;
    // Anything but a number from 0 up keeps the default limit on guessing.
    std::optional<int64_t> failures = strings::ParseInt64(strings::TrimSpace(loginFailuresText));
    if (failures && *failures >= 0) loginFailuresPerMinute = static_cast<int>(std::min<int64_t>(*failures, 1000000));
    trustedProxies = Words(trustedProxiesText);
    if (!blogTimeZone.empty() && !zone::Zone::Named(blogTimeZone)) {
      warn("BLOG_TIME_ZONE names no known time zone: the process's zone is used");
    }
    for (const auto& [name, text, number] : kNumberKeys) {
      this->*number = WholeSeconds(this->*text);
      if (this->*number < 0) {
        warn(std::string(name) + " is not a whole number of seconds: taken as 0");
        this->*number = 0;
      }
    }
  }

 private:
  std::string appPort, dbHost, dbPort, dbName, dbUser, dbPassword;
  std::string smtpHost, smtpPort, smtpUser, smtpPassword;
  std::string staticVersion;
  bool gaEnabled = false;
  std::string adminEmail, adminUser, adminPassword;
  std::string siteURL;
  bool cacheSync = false;
  bool httpCaching = false;
  std::string mediaDir;
  std::string loginFailuresText, trustedProxiesText;
  int loginFailuresPerMinute = kDefaultLoginFailuresPerMinute;
  std::vector<std::string> trustedProxies;
  std::string listenAddress;
  std::string stopGrace, dbWait;  // as written; read into the numbers by finish
  int stopGraceSeconds = 0, dbWaitSeconds = 0;
  std::string blogTimeZone;
  bool federation = false, federationAllowPrivate = false;
  std::string federationHandle, federationKeyPassphrase;
  bool siteURLGiven = false;
  std::string configPath;
  std::vector<std::string> warnings;

 public:
  // What makes the settings unusable as a whole, or empty.
  std::string fault() const {
    if (!federation) return {};
    if (!siteURLGiven) return "FEDERATION=true needs SITE_URL, the base of the blog's fediverse addresses";
    if (federationHandle.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
      return "FEDERATION_HANDLE may hold only lowercase Latin letters, digits and \"_\"";
    }
    return {};
  }

 private:

  // Digits only, at most a day's worth; the empty text is 0, anything else -1.
  static int WholeSeconds(std::string_view text) {
    if (text.empty()) return 0;
    if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) return -1;
    int seconds = std::stoi(std::string(text));
    return seconds <= 86400 ? seconds : -1;
  }

  static constexpr int kDefaultLoginFailuresPerMinute = 30;
  static constexpr const char* kDefaultMediaDir = "../../web/media";
  static constexpr const char* kDefaultFederationHandle = "blog";

  // Flags are on when their value is exactly "true".
  struct FlagKey {
    std::string_view name;
    bool env::*field;
  };
  static constexpr FlagKey kFlagKeys[] = {{"GA_ENABLED", &env::gaEnabled}, {"CACHE_SYNC", &env::cacheSync},
                                           {"HTTP_CACHING", &env::httpCaching}, {"FEDERATION", &env::federation},
                                           {"FEDERATION_ALLOW_PRIVATE", &env::federationAllowPrivate}};

  struct TextKey {
    std::string_view name;
    std::string env::*field;
  };
  static constexpr TextKey kTextKeys[] = {
      {"APP_PORT", &env::appPort},           {"DB_HOST", &env::dbHost},
      {"DB_PORT", &env::dbPort},             {"DB_NAME", &env::dbName},
      {"DB_USER", &env::dbUser},             {"DB_PASSWORD", &env::dbPassword},
      {"SMTP_HOST", &env::smtpHost},         {"SMTP_PORT", &env::smtpPort},
      {"SMTP_USER", &env::smtpUser},         {"SMTP_PASSWORD", &env::smtpPassword},
      {"STATIC_VERSION", &env::staticVersion}, {"ADMIN_EMAIL", &env::adminEmail},
      {"ADMIN_USER", &env::adminUser},       {"ADMIN_PASSWORD", &env::adminPassword},
      {"SITE_URL", &env::siteURL},           {"MEDIA_DIR", &env::mediaDir},
      {"LOGIN_FAILURES_PER_MINUTE", &env::loginFailuresText}, {"TRUSTED_PROXIES", &env::trustedProxiesText},
      {"LISTEN_ADDRESS", &env::listenAddress}, {"STOP_GRACE_SECONDS", &env::stopGrace},
      {"DB_WAIT_SECONDS", &env::dbWait},     {"BLOG_TIME_ZONE", &env::blogTimeZone},
      {"FEDERATION_HANDLE", &env::federationHandle},
      {"FEDERATION_KEY_PASSPHRASE", &env::federationKeyPassphrase},
  };

  struct NumberKey {
    std::string_view name;
    std::string env::*text;
    int env::*number;
  };
  static constexpr NumberKey kNumberKeys[] = {{"STOP_GRACE_SECONDS", &env::stopGrace, &env::stopGraceSeconds},
                                              {"DB_WAIT_SECONDS", &env::dbWait, &env::dbWaitSeconds}};
};

// A line may hold at most this many bytes before its line feed.
constexpr size_t kMaxLine = 65535;

void ApplyLine(env& settings, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  line = strings::TrimSpace(line);
  if (line.empty() || line.front() == '#') return;
  size_t first = line.find('=');
  if (first == std::string_view::npos) return;
  std::string_view key = line.substr(0, first);
  std::string_view rest = line.substr(first + 1);
  const size_t second = rest.find('=');
  if (settings.set(key, rest.substr(0, second)) && second != std::string_view::npos) {
    settings.warn("the line of " + std::string(key) + " holds a second \"=\": its value is taken up to it");
  }
}


}  // namespace

namespace {

std::unique_ptr<env> ParseFrom(std::string_view text) {
  auto settings = std::make_unique<env>();
  while (!text.empty()) {
    size_t end = text.find('\n');
    ApplyLine(*settings, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  settings->finish();
  return settings;
}

}  // namespace

std::unique_ptr<interfaces::IEnv> Parse(std::string_view text) { return ParseFrom(text); }

errors::Result<std::unique_ptr<interfaces::IEnv>> Load(const std::string& path) {
  files::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    return errors::Fail(errors::New("open " + path + ": " + std::strerror(errno)));
  }
  // Lines are checked against the limit as they arrive, so an endless line
  // fails once it passes the limit instead of filling memory.
  std::string text;
  size_t line_start = 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errors::Fail(errors::New("read " + path + ": " + std::strerror(errno)));
    }
    if (n == 0) break;
    size_t old_size = text.size();
    text.append(buffer, static_cast<size_t>(n));
    for (size_t i = old_size; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      if (i - line_start > kMaxLine) return errors::Fail(errors::New("token too long"));
      line_start = i + 1;
    }
    if (text.size() - line_start > kMaxLine) return errors::Fail(errors::New("token too long"));
  }
  auto settings = ParseFrom(text);
  if (std::string fault = settings->fault(); !fault.empty()) return errors::Fail(errors::New(path + ": " + fault));
  settings->setConfigPath(path);
  return settings;
}

errors::Result<std::unique_ptr<interfaces::IEnv>> Init(std::span<const std::string> args) {
  CommandLine command = ParseCommandLine(args.empty() ? args : args.subspan(1));
  std::string program = args.empty() ? "app" : args.front();
  if (std::holds_alternative<HelpRequested>(command)) {
    std::fputs(Usage(program).c_str(), stderr);
    std::exit(0);
  }
  if (auto* bad = std::get_if<BadCommandLine>(&command)) {
    std::fputs((bad->message + "\n" + Usage(program)).c_str(), stderr);
    std::exit(2);
  }
  return Load(std::get<ConfigPath>(command).path);
}

}  // namespace env
