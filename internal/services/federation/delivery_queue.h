#pragma once

#include <string>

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

}  // namespace federation
