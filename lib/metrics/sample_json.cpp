#include "lib/metrics/sample_json.h"

#include <boost/json.hpp>

namespace metrics {

std::string SampleJson(const Sample& sample) {
  boost::json::object pid;
  pid["cpu"] = sample.pid_cpu;
  pid["ram"] = sample.pid_ram;
  pid["conns"] = sample.pid_conns;
  boost::json::object os;
  os["cpu"] = sample.os_cpu;
  os["ram"] = sample.os_ram;
  os["total_ram"] = sample.os_total_ram;
  os["load_avg"] = sample.os_load_avg;
  os["conns"] = sample.os_conns;
  boost::json::object root;
  root["pid"] = std::move(pid);
  root["os"] = std::move(os);
  return boost::json::serialize(root);
}

}  // namespace metrics
