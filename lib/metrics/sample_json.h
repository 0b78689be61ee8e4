#pragma once

#include <string>

#include "lib/metrics/sample.h"

namespace metrics {

// {"pid":{"cpu","ram","conns"},"os":{"cpu","ram","total_ram","load_avg","conns"}}
std::string SampleJson(const Sample& sample);

}  // namespace metrics
