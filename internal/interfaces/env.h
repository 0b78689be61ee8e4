#pragma once

#include <string>
#include <vector>

namespace interfaces {

// The settings of the configuration file, read once at start-up.
class IEnv {
 public:
  virtual ~IEnv() = default;
  virtual const std::string& GetAppPort() const = 0;
  virtual const std::string& GetDBHost() const = 0;
  virtual const std::string& GetDBPort() const = 0;
  virtual const std::string& GetDBName() const = 0;
  virtual const std::string& GetDBUser() const = 0;
  virtual const std::string& GetDBPassword() const = 0;
  virtual const std::string& GetSMTPHost() const = 0;
  virtual const std::string& GetSMTPPort() const = 0;
  virtual const std::string& GetSMTPUser() const = 0;
  virtual const std::string& GetSMTPPassword() const = 0;
  virtual const std::string& GetStaticVersion() const = 0;
  virtual bool IsGAEnabled() const = 0;
  virtual const std::string& GetAdminEmail() const = 0;
  virtual const std::string& GetAdminUser() const = 0;
  virtual const std::string& GetAdminPassword() const = 0;
  // The site's absolute address without a trailing "/", for links that leave
  // the page (feeds, sitemap, canonical and share links): SITE_URL, or
  // "https://" and the site's domain when the file gives none.
  virtual const std::string& GetSiteURL() const = 0;
  // CACHE_SYNC is exactly "true": the page caches of every blog process on
  // one database are emptied together.
  virtual bool IsCacheSyncEnabled() const = 0;
  // HTTP_CACHING is exactly "true": cached pages, feeds and static files are
  // sent with entity tags, answered 304 when unchanged, and compressed as
  // the request accepts.
  virtual bool IsHttpCachingEnabled() const = 0;
  // The folder the administration stores uploaded pictures in: MEDIA_DIR,
  // or the "media" folder of the static files when the file gives none.
  virtual const std::string& GetMediaDir() const = 0;
  // LOGIN_FAILURES_PER_MINUTE: wrong credentials a client may send within a
  // minute before the administration area locks it out; 30 when the file
  // gives no number, 0 for no limit.
  virtual int GetLoginFailuresPerMinute() const = 0;
  // TRUSTED_PROXIES: the peer addresses whose X-Forwarded-For names the
  // client (separated by commas or spaces); none by default.
  virtual const std::vector<std::string>& GetTrustedProxies() const = 0;
  // LISTEN_ADDRESS: the IPv4 address the server listens on; empty is every
  // address of the host.
  virtual const std::string& GetListenAddress() const = 0;
  // STOP_GRACE_SECONDS as a whole number: above 0, SIGTERM lets requests in
  // flight finish within that many seconds and the process exits 0; 0 (also
  // for a value that is no whole number) leaves SIGTERM to end the process.
  virtual int GetStopGraceSeconds() const = 0;
  // DB_WAIT_SECONDS as a whole number: how long start-up keeps trying a
  // database that does not answer, waiting 1, 2, 4 ... 30 s between tries;
  // 0 ends the process at the first failure.
  virtual int GetDBWaitSeconds() const = 0;
  // BLOG_TIME_ZONE: the IANA name of the zone the blog's dates and times
  // are meant in ("Europe/Moscow"); empty is the process's own zone.
  virtual const std::string& GetBlogTimeZone() const = 0;
  // FEDERATION is exactly "true": the blog is an account of the fediverse
  // (ActivityPub), with its addresses under SITE_URL, which a file that
  // turns it on must give.
  virtual bool IsFederationEnabled() const = 0;
  // FEDERATION_HANDLE: the account's name, followed as @HANDLE@host;
  // "blog" when the file gives none.
  virtual const std::string& GetFederationHandle() const = 0;
  // FEDERATION_KEY_PASSPHRASE: when given, the account's private key is
  // stored encrypted with it; empty stores it unencrypted.
  virtual const std::string& GetFederationKeyPassphrase() const = 0;
  // FEDERATION_ALLOW_PRIVATE is exactly "true": the account fetches from
  // private and loopback addresses too (for tests on one machine); off, such
  // addresses are refused.
  virtual bool IsFederationPrivateFetchAllowed() const = 0;
  // The file the settings were read from; empty when they came from text.
  virtual const std::string& GetConfigPath() const = 0;
  // What start-up should warn of in the file, one line each: a known key
  // whose line holds a second "=" (the value ends before it), a number
  // setting that is no number. The lines name keys, never values.
  virtual const std::vector<std::string>& GetWarnings() const = 0;
};

}  // namespace interfaces
