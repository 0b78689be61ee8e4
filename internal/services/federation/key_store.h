#pragma once

#include <optional>
#include <string>

#include "lib/errors/error.h"

namespace sql {
class DB;
}

// The account's key pair in the table federation_key, one row.
namespace federation {

struct StoredKey {
  std::string public_pem;
  std::string private_pem;
};

// The stored pair, or none when no row is there yet. Fails when the table
// cannot be read.
errors::Result<std::optional<StoredKey>> ReadKey(sql::DB& db);
// Stores `key` unless a pair is there already (another process made it
// first); then the stored one stands.
errors::Result<> StoreFirstKey(sql::DB& db, const StoredKey& key);
// Replaces the stored private key `was` with `now` (the same key,
// encrypted), unless it has changed meanwhile.
errors::Result<> ReplacePrivatePem(sql::DB& db, const std::string& was, const std::string& now);

}  // namespace federation
