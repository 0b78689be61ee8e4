#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace metrics {

// The content type of the Prometheus text exposition format, version 0.0.4.
inline constexpr std::string_view kExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

struct Label {
  std::string_view name;
  std::string_view value;
};

// Builds a scrape in the Prometheus text format: each family's HELP and
// TYPE lines, then its samples. Names are the caller's (letters, digits,
// "_"); help texts and label values are escaped here.
class Exposition {
 public:
  // "counter", "gauge" or "histogram".
  void Family(std::string_view name, std::string_view type, std::string_view help);
  void Sample(std::string_view name, std::initializer_list<Label> labels, double value);
  void Sample(std::string_view name, std::initializer_list<Label> labels, uint64_t value);
  void Sample(std::string_view name, double value) { Sample(name, {}, value); }
  void Sample(std::string_view name, uint64_t value) { Sample(name, {}, value); }

  // A whole histogram family: `counts` holds one count per bucket, not
  // cumulative, the last for values above every bound.
  void Histogram(std::string_view name, std::string_view help, std::span<const double> bounds,
                 std::span<const uint64_t> counts, double sum);

  const std::string& Text() const { return out_; }

 private:
  void Labels(std::initializer_list<Label> labels, std::string_view le);

  std::string out_;
};

}  // namespace metrics
