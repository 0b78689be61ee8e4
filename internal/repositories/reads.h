#pragma once

#include <string_view>
#include <vector>

#include "internal/models/null_string.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/sql/db.h"

namespace repositories {

// Whether `probe` runs here: the stores of an additive table ask once, at
// start, whether the script that makes it was loaded.
inline bool Answers(sql::DB& db, std::string_view probe) {
  return db.QueryRow(context::Background(), probe, {}, [](const sql::Row&) -> errors::Result<> { return {}; })
      .has_value();
}

// An optional text column read into a NullString.
inline sql::Dest Nullable(models::NullString& s) { return sql::Nullable(s.String, s.Valid); }

// A NullString bound as its text, or as NULL when not valid.
inline sql::Param Optional(const models::NullString& s) { return sql::OptionalText(s.String, s.Valid); }

// Every row read into a new record by `scan(row, record)`; any failure
// gives no list at all.
template <class Record, class Scan>
errors::Result<std::vector<Record>> ReadList(const context::Context& ctx, sql::DB& db, std::string_view query,
                                             sql::Params params, Scan scan) {
  std::vector<Record> list;
  auto read = db.Query(ctx, query, params, [&](const sql::Row& row) -> errors::Result<> {
    Record record;
    if (auto scanned = scan(row, record); !scanned) return scanned;
    list.push_back(std::move(record));
    return {};
  });
  if (!read) return errors::Fail(read.error());
  return list;
}

// The first row read into a new record; no row is sql::ErrNoRows.
template <class Record, class Scan>
errors::Result<Record> ReadOne(const context::Context& ctx, sql::DB& db, std::string_view query, sql::Params params,
                               Scan scan) {
  Record record;
  auto read = db.QueryRow(ctx, query, params, [&](const sql::Row& row) { return scan(row, record); });
  if (!read) return errors::Fail(read.error());
  return record;
}

}  // namespace repositories
