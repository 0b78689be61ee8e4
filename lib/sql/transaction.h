#pragma once

#include "lib/context/context.h"

namespace sql {

class Connection;
class DB;

// The context a change runs with (DB::Change): every call of its database
// made with it goes to the change's one connection. The change already runs
// where blocking is harmless, so blocking work runs where it is asked for;
// waiting goes through the context the change was started with.
class Transaction final : public context::Context {
 public:
  Transaction(const context::Context& outer, const DB& db, Connection& connection)
      : outer_(outer), db_(db), connection_(connection) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // The connection of `ctx` when it is a change of `db`, or none.
  static Connection* HeldFor(const context::Context& ctx, const DB& db) {
    const auto* change = dynamic_cast<const Transaction*>(&ctx);
    return change != nullptr && &change->db_ == &db ? &change->connection_ : nullptr;
  }

 protected:
  void RunBlocking(void (*fn)(void*), void* arg) const override { fn(arg); }
  void RunAsync(void (*start)(void*, context::Wake), void* arg) const override {
    outer_.Await([start, arg](context::Wake wake) { start(arg, wake); });
  }

 private:
  const context::Context& outer_;
  const DB& db_;
  Connection& connection_;
};

}  // namespace sql
