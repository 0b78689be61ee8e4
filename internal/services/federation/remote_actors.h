#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "lib/errors/error.h"
#include "lib/httpsig/keys.h"

namespace federation {

struct Account;

// What the blog needs of another server's account.
struct RemoteActor {
  std::string id;
  std::string inbox;
  std::string shared_inbox;  // empty when it has none
};

// A key another account signs with, as its document publishes it.
struct RemoteKey {
  std::string owner;  // the actor the key belongs to
  httpsig::PublicKey key;
  std::optional<RemoteActor> actor;  // when the key's document was the actor's
};

// Fetches other accounts' documents with GETs signed by the blog's account
// (servers in authorized-fetch mode answer no other), within time and size
// limits, refusing private and loopback addresses unless allowed. A key is
// taken only when its owner lives on the key's own server. Keys are kept
// for an hour; a caller whose signature failed asks again afresh.
class RemoteActors {
 public:
  RemoteActors(const Account& account, bool allow_private) : account_(account), allow_private_(allow_private) {}

  // The key `key_id` names; `fresh` skips the kept copy.
  errors::Result<RemoteKey> Key(const std::string& key_id, bool fresh = false);
  errors::Result<RemoteActor> Actor(const std::string& id);

 private:
  errors::Result<std::string> Get(const std::string& url) const;

  const Account& account_;
  const bool allow_private_;
  std::mutex mutex_;
  struct Kept {
    std::string owner;
    std::string pem;
    std::optional<RemoteActor> actor;
    std::chrono::steady_clock::time_point until;
  };
  std::map<std::string, Kept> keys_;
};

}  // namespace federation
