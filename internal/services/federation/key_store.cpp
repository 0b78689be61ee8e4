/*
 * Reads and writes the account's one key pair, always under id 1. The writes are conditional, so
 * processes starting together can all attempt them and still end up with one pair. Both report
 * success even when they changed nothing: call ReadKey afterwards to learn which pair stands.
 */
#include "internal/services/federation/key_store.h"

#include <string_view>

#include "lib/context/context.h"
#include "lib/sql/db.h"

namespace federation {
namespace {

constexpr std::string_view kRead = "SELECT public_pem, private_pem FROM federation_key WHERE id = 1";
constexpr std::string_view kStoreFirst =
    "INSERT IGNORE INTO federation_key (id, public_pem, private_pem) VALUES (1, ?, ?)";
constexpr std::string_view kReplacePrivate =
    "UPDATE federation_key SET private_pem = ? WHERE id = 1 AND private_pem = ?";

}  // namespace

errors::Result<std::optional<StoredKey>> ReadKey(sql::DB& db) {
  StoredKey key;
  auto read = db.QueryRow(context::Background(), kRead, {},
                          [&](const sql::Row& row) { return row.Scan({key.public_pem, key.private_pem}); });
  if (!read) {
    // A missing row is an answer, not a failure. Keeping the two apart matters: a caller that took
    // a failed read for "no key yet" would go on as if the account had none.
    if (read.error() == sql::ErrNoRows) return std::nullopt;
    return errors::Fail(read.error());
  }
  return key;
}

errors::Result<> StoreFirstKey(sql::DB& db, const StoredKey& key) {
  auto stored = db.Exec(context::Background(), kStoreFirst, {sql::Text(key.public_pem), sql::Text(key.private_pem)});
  if (!stored) return errors::Fail(stored.error());
  return {};
}

errors::Result<> ReplacePrivatePem(sql::DB& db, const std::string& was, const std::string& now) {
  // The new text comes first, then the one expected in the row. If the row no longer holds `was`,
  // nothing is updated.
  auto replaced = db.Exec(context::Background(), kReplacePrivate, {sql::Text(now), sql::Text(was)});
  if (!replaced) return errors::Fail(replaced.error());
  return {};
}

}  // namespace federation
