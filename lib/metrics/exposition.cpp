#include "lib/metrics/exposition.h"

#include <charconv>
#include <cmath>

namespace metrics {
namespace {

void AppendNumber(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value > 0 ? "+Inf" : "-Inf";
  } else {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc() ? end : buffer);
  }
}

// In help texts a backslash and a line feed are escaped; in label values
// the double quote too.
void AppendEscaped(std::string& out, std::string_view text, bool quote) {
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (quote && c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
}

}  // namespace

void Exposition::Family(std::string_view name, std::string_view type, std::string_view help) {
  out_.append("# HELP ").append(name).append(" ");
  AppendEscaped(out_, help, false);
  out_.append("\n# TYPE ").append(name).append(" ").append(type).append("\n");
}

void Exposition::Labels(std::initializer_list<Label> labels, std::string_view le) {
  if (labels.size() == 0 && le.empty()) return;
  out_ += '{';
  bool first = true;
  for (const Label& label : labels) {
    if (!first) out_ += ',';
    first = false;
    out_.append(label.name).append("=\"");
    AppendEscaped(out_, label.value, true);
    out_ += '"';
  }
  if (!le.empty()) out_.append(first ? "" : ",").append("le=\"").append(le).append("\"");
  out_ += '}';
}

void Exposition::Sample(std::string_view name, std::initializer_list<Label> labels, double value) {
  out_.append(name);
  Labels(labels, {});
  out_ += ' ';
  AppendNumber(out_, value);
  out_ += '\n';
}

void Exposition::Sample(std::string_view name, std::initializer_list<Label> labels, uint64_t value) {
  out_.append(name);
  Labels(labels, {});
  out_.append(" ").append(std::to_string(value)).append("\n");
}

void Exposition::Histogram(std::string_view name, std::string_view help, std::span<const double> bounds,
                           std::span<const uint64_t> counts, double sum) {
  Family(name, "histogram", help);
  const std::string bucket = std::string(name) + "_bucket";
  uint64_t cumulative = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    cumulative += counts[i];
    std::string le;
    if (i < bounds.size()) {
      AppendNumber(le, bounds[i]);
    } else {
      le = "+Inf";
    }
    out_.append(bucket);
    Labels({}, le);
    out_.append(" ").append(std::to_string(cumulative)).append("\n");
  }
  Sample(std::string(name) + "_sum", sum);
  Sample(std::string(name) + "_count", cumulative);
}

}  // namespace metrics
