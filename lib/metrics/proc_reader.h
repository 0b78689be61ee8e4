#pragma once

#include "lib/metrics/usage.h"

namespace metrics {

// Reads this process's and the host's figures from /proc now.
Readings ReadProc();

// The clock tick and page size of this system.
SystemUnits CurrentUnits();

}  // namespace metrics
