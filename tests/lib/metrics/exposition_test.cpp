#include "lib/metrics/exposition.h"

#include <gtest/gtest.h>

#include <array>

namespace metrics {
namespace {

TEST(Exposition, EscapesHelpAndLabelValuesAndWritesNumbers) {
  Exposition out;
  out.Family("x_total", "counter", "a \\ b\nc \"d\"");
  out.Sample("x_total", {{"route", "/a\"b\\c\nd"}, {"code", "200"}}, uint64_t{18446744073709551615u});
  out.Sample("x_total", {}, 0.25);
  out.Sample("x_total", 1e21);
  out.Sample("x_total", -1.0 / 0.0);
  EXPECT_EQ(out.Text(),
            "# HELP x_total a \\\\ b\\nc \"d\"\n"
            "# TYPE x_total counter\n"
            "x_total{route=\"/a\\\"b\\\\c\\nd\",code=\"200\"} 18446744073709551615\n"
            "x_total 0.25\n"
            "x_total 1e+21\n"
            "x_total -Inf\n");
}

TEST(Exposition, HistogramBucketsAreCumulativeWithInfLast) {
  Exposition out;
  const std::array<double, 2> bounds = {0.001, 0.5};
  const std::array<uint64_t, 3> counts = {2, 0, 3};
  out.Histogram("t_seconds", "time", bounds, counts, 1.5);
  EXPECT_EQ(out.Text(),
            "# HELP t_seconds time\n"
            "# TYPE t_seconds histogram\n"
            "t_seconds_bucket{le=\"0.001\"} 2\n"
            "t_seconds_bucket{le=\"0.5\"} 2\n"
            "t_seconds_bucket{le=\"+Inf\"} 5\n"
            "t_seconds_sum 1.5\n"
            "t_seconds_count 5\n");
}

}  // namespace
}  // namespace metrics
