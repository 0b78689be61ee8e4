#pragma once

#include <cstdint>

namespace sql {

// What an executed statement reports back.
struct ExecResult {
  int64_t lastInsertId = 0;
  int64_t rowsAffected = 0;
};

}  // namespace sql
