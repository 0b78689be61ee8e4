#include "lib/metrics/sample_json.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace metrics {
namespace {

TEST(SampleJsonTest, EveryValueInItsPlace) {
  Sample sample;
  sample.pid_cpu = 1.5;
  sample.pid_ram = 111;
  sample.pid_conns = 3;
  sample.os_cpu = 42.25;
  sample.os_ram = 222;
  sample.os_load_avg = 0.75;
  sample.os_conns = 7;
  sample.os_total_ram = uint64_t{64} << 30;  // beyond 32 bits

  boost::system::error_code ec;
  boost::json::value parsed = boost::json::parse(SampleJson(sample), ec);
  ASSERT_FALSE(ec) << SampleJson(sample);
  const boost::json::object& root = parsed.as_object();
  ASSERT_EQ(root.size(), 2u);
  const boost::json::object& pid = root.at("pid").as_object();
  const boost::json::object& os = root.at("os").as_object();
  EXPECT_EQ(pid.size(), 3u);
  EXPECT_EQ(os.size(), 5u);
  EXPECT_DOUBLE_EQ(pid.at("cpu").to_number<double>(), 1.5);
  EXPECT_EQ(pid.at("ram").to_number<uint64_t>(), 111u);
  EXPECT_EQ(pid.at("conns").to_number<uint64_t>(), 3u);
  EXPECT_DOUBLE_EQ(os.at("cpu").to_number<double>(), 42.25);
  EXPECT_EQ(os.at("ram").to_number<uint64_t>(), 222u);
  EXPECT_EQ(os.at("total_ram").to_number<uint64_t>(), uint64_t{64} << 30);
  EXPECT_DOUBLE_EQ(os.at("load_avg").to_number<double>(), 0.75);
  EXPECT_EQ(os.at("conns").to_number<uint64_t>(), 7u);
}

}  // namespace
}  // namespace metrics
