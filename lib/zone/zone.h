#pragma once

// Time zones by their IANA names ("Europe/Moscow"), from ICU's zone data:
// the offset from UTC at a moment, and the wall clock of a zone turned into
// a moment and back. A Zone is immutable and may be shared between threads.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zone {

using Instant = std::chrono::sys_seconds;    // a moment
using Civil = std::chrono::local_seconds;    // a reading of a zone's wall clock

class Zone {
 public:
  // None when ICU knows no zone of that name.
  static std::optional<Zone> Named(std::string_view iana);
  // The zone the process runs in (TZ, or the host's /etc/localtime).
  static Zone OfProcess();

  // The IANA name, "Europe/Moscow"; the process's zone may be "Etc/UTC" or "UTC".
  const std::string& Name() const { return name_; }

  // How far the wall clock is ahead of UTC at `at` (summer time included).
  std::chrono::seconds OffsetAt(Instant at) const;

  Civil ToCivil(Instant at) const { return Civil((at + OffsetAt(at)).time_since_epoch()); }

  // The moment the wall clock reads `civil`. A reading the clock skips (the
  // hour summer time begins) lands after the skip; one it shows twice, on
  // the first of the two.
  Instant ToInstant(Civil civil) const;

 private:
  struct Data;
  Zone(std::shared_ptr<const Data> data, std::string name) : data_(std::move(data)), name_(std::move(name)) {}

  std::shared_ptr<const Data> data_;
  std::string name_;
};

}  // namespace zone
