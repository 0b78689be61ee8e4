#include "internal/services/federation/addresses.h"

namespace federation {

Addresses AddressesOf(std::string_view site, std::string_view handle) {
  Addresses at;
  at.site = site;
  std::string_view authority = site;
  if (const size_t scheme = authority.find("://"); scheme != std::string_view::npos) {
    authority.remove_prefix(scheme + 3);
  }
  at.host = authority.substr(0, authority.find('/'));
  at.handle = handle;
  at.account = "acct:" + at.handle + "@" + at.host;
  at.actor_path = std::string(kAccountsPath) + at.handle;
  at.actor = at.site + at.actor_path;
  at.key_id = at.actor + "#main-key";
  at.inbox = at.actor + "/inbox";
  at.outbox = at.actor + "/outbox";
  at.followers = at.actor + "/followers";
  at.shared_inbox = at.site + std::string(kSharedInboxPath);
  return at;
}

}  // namespace federation
