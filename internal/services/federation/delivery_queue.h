#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace sql {
class DB;
}

// Activities waiting to be delivered (table federation_delivery), one row
// per inbox; each is signed when it is sent.
namespace federation {

errors::Result<> Enqueue(sql::DB& db, const context::Context& ctx, const std::string& inbox,
                         const std::string& activity);

struct Delivery {
  int64_t id = 0;
  std::string inbox;
  std::string activity;
  int64_t attempts = 0;
};

// Takes up to `limit` rows that are due and that no process holds, for
// `seconds`, under the lease name `owner`, and gives them: one UPDATE, so
// that two processes never take the same row.
errors::Result<std::vector<Delivery>> TakeDue(sql::DB& db, const std::string& owner, int64_t limit, int64_t seconds);
// A delivered row goes; so does one whose inbox answered 410, with the
// followers of that inbox.
errors::Result<> Delivered(sql::DB& db, int64_t id);
errors::Result<> Gone(sql::DB& db, const Delivery& delivery);
// A failed attempt: tried again after `wait_seconds`, lease let go.
errors::Result<> RetryLater(sql::DB& db, int64_t id, int64_t wait_seconds);

}  // namespace federation
