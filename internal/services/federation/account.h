#pragma once

#include <memory>
#include <string>

#include "internal/services/federation/addresses.h"
#include "lib/httpsig/keys.h"

namespace interfaces {
class IEnv;
}
namespace sql {
class DB;
}

namespace federation {

// The blog's own fediverse account, made once at start-up: where it lives
// and the key pair it signs with.
struct Account {
  Addresses addresses;
  httpsig::PrivateKey key;
  std::string public_pem;
};

// The account when FEDERATION=true and its tables are there: the stored key
// pair, or, at the first start, a new one stored for every later start and
// every process on the database. With FEDERATION off it runs no statement;
// on but unusable (no tables, an unreadable key) it says why once and the
// feature is off. Neither the key nor its PEM is ever printed.
std::unique_ptr<const Account> OpenAccount(const interfaces::IEnv& env, sql::DB& db);

}  // namespace federation
