#pragma once

#include <string>
#include <string_view>

namespace federation {

// Where the blog's account lives under the site, on this server's routes.
inline constexpr std::string_view kAccountsPath = "/fediverse/";
inline constexpr std::string_view kSharedInboxPath = "/fediverse/inbox";

// The absolute addresses of the blog's account, all under the site's
// address, so that they stay the same whatever Host a request names.
struct Addresses {
  std::string site;          // SITE_URL, no trailing "/"
  std::string host;          // the site's authority: "blog.example" or "127.0.0.1:8080"
  std::string handle;        // "blog"
  std::string account;       // "acct:blog@blog.example", what WebFinger is asked for
  std::string actor;         // site + "/fediverse/blog"
  std::string actor_path;    // "/fediverse/blog"
  std::string key_id;        // actor + "#main-key"
  std::string inbox;         // actor + "/inbox"
  std::string outbox;        // actor + "/outbox"
  std::string followers;     // actor + "/followers"
  std::string shared_inbox;  // site + "/fediverse/inbox"
};

Addresses AddressesOf(std::string_view site, std::string_view handle);

}  // namespace federation
