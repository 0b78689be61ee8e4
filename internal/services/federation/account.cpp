#include "internal/services/federation/account.h"

#include "internal/interfaces/env.h"
#include "internal/services/federation/key_store.h"
#include "lib/log/log.h"

namespace federation {
namespace {

constexpr std::string_view kClearPem = "-----BEGIN PRIVATE KEY-----";

// The stored pair, made and stored first when there is none.
errors::Result<StoredKey> StoredOrNewKey(sql::DB& db, const std::string& passphrase) {
  auto stored = ReadKey(db);
  if (!stored) return errors::Fail(stored.error());
  if (*stored) return std::move(**stored);
  auto made = httpsig::PrivateKey::Generate(2048);
  if (!made) return errors::Fail(made.error());
  auto pem = made->ToPem(passphrase);
  if (!pem) return errors::Fail(pem.error());
  if (auto kept = StoreFirstKey(db, {made->PublicPem(), *pem}); !kept) return errors::Fail(kept.error());
  logging::Print("federation: made the account's key pair");
  // Another process may have stored its own first: that one stands.
  auto again = ReadKey(db);
  if (!again) return errors::Fail(again.error());
  if (!*again) return errors::Fail(errors::New("the stored key pair is gone"));
  return std::move(**again);
}

}  // namespace

std::unique_ptr<const Account> OpenAccount(const interfaces::IEnv& env, sql::DB& db) {
  if (!env.IsFederationEnabled()) return nullptr;
  const std::string& passphrase = env.GetFederationKeyPassphrase();
  auto stored = StoredOrNewKey(db, passphrase);
  if (!stored) {
    logging::Print("federation: off, the table federation_key cannot be read (sql/federation.sql makes it): " +
                   stored.error().Message());
    return nullptr;
  }
  auto key = httpsig::PrivateKey::FromPem(stored->private_pem, passphrase);
  if (!key) {
    logging::Print("federation: off, the stored private key cannot be read with FEDERATION_KEY_PASSPHRASE: " +
                   key.error().Message());
    return nullptr;
  }
  const bool clear = stored->private_pem.starts_with(kClearPem);
  if (clear && !passphrase.empty()) {
    // A passphrase given after the key was made: the key is encrypted now.
    auto encrypted = key->ToPem(passphrase);
    auto replaced = encrypted ? ReplacePrivatePem(db, stored->private_pem, *encrypted) : errors::Result<>{};
    if (!encrypted || !replaced) {
      logging::Print("federation: encrypting the stored private key failed: " +
                     (encrypted ? replaced.error() : encrypted.error()).Message());
    }
  } else if (clear) {
    logging::Print("federation: the private key is stored unencrypted; FEDERATION_KEY_PASSPHRASE encrypts it");
  }
  std::string public_pem = key->PublicPem();
  auto account = std::make_unique<Account>(Account{.addresses = AddressesOf(env.GetSiteURL(), env.GetFederationHandle()),
                                                   .key = std::move(*key),
                                                   .public_pem = std::move(public_pem)});
  logging::Print("federation: on, the account @" + account->addresses.handle + "@" + account->addresses.host);
  return account;
}

}  // namespace federation
