#include "lib/sql/db.h"

#include <mysql.h>

#include <limits>
#include <mutex>

#include "lib/sql/data_source.h"
#include "lib/sql/pool.h"

namespace sql {

const errors::Error ErrNoRows = errors::New("sql: no rows in result set");

errors::Result<std::shared_ptr<DB>> Open(std::string_view dataSource, Options options) {
  auto source = ParseDataSource(dataSource);
  if (!source) return errors::Fail(source.error());
  // The client library must be set up once, before threads use it.
  static std::once_flag libraryReady;
  std::call_once(libraryReady, [] { mysql_library_init(0, nullptr, nullptr); });
  return std::shared_ptr<DB>(new DB(std::make_unique<Pool>(std::move(*source), options)));
}

DB::DB(std::unique_ptr<Pool> pool) : pool_(std::move(pool)) {}

DB::~DB() = default;

errors::Result<> DB::Ping(const context::Context& ctx) {
  errors::Result<> result;
  ctx.Blocking([&] { result = pool_->With([](Connection& c) { return c.Ping(); }); });
  return result;
}

errors::Result<ExecResult> DB::Exec(const context::Context& ctx, std::string_view query, Params params) {
  errors::Result<ExecResult> result;
  ctx.Blocking([&] { result = pool_->With([&](Connection& c) { return c.Exec(query, params); }); });
  return result;
}

errors::Result<> DB::Query(const context::Context& ctx, std::string_view query, Params params, RowHandler onRow) {
  errors::Result<> result;
  ctx.Blocking([&] {
    auto read = pool_->With([&](Connection& c) {
      return c.Query(query, params, onRow, std::numeric_limits<std::size_t>::max());
    });
    if (!read) result = errors::Fail(read.error());
  });
  return result;
}

errors::Result<> DB::QueryRow(const context::Context& ctx, std::string_view query, Params params,
                              RowHandler onRow) {
  errors::Result<> result;
  ctx.Blocking([&] {
    auto read = pool_->With([&](Connection& c) { return c.Query(query, params, onRow, 1); });
    if (!read) {
      result = errors::Fail(read.error());
    } else if (*read == 0) {
      result = errors::Fail(ErrNoRows);
    }
  });
  return result;
}

}  // namespace sql
