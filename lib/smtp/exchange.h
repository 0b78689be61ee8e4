#pragma once

#include <string>
#include <vector>

#include "lib/errors/error.h"
#include "lib/smtp/smtp.h"
#include "lib/smtp/task.h"

namespace smtp {

// The whole exchange that sends one message, as a coroutine on `loop`.
Task<errors::Result<>> Exchange(Loop& loop, std::string address, Auth& auth, std::string from,
                                std::vector<std::string> to, std::string message, Options options);

}  // namespace smtp
