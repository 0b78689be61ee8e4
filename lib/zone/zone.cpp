#include "lib/zone/zone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <utility>

namespace zone {

struct Zone::Data {
  std::unique_ptr<const icu::TimeZone> zone;
};

namespace {

std::string IDOf(const icu::TimeZone& zone) {
  icu::UnicodeString id;
  zone.getID(id);
  std::string text;
  id.toUTF8String(text);
  return text;
}

}  // namespace

std::optional<Zone> Zone::Named(std::string_view iana) {
  if (iana.empty()) return std::nullopt;
  std::unique_ptr<icu::TimeZone> found(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(iana.data(), iana.size()))));
  // An unknown name gives ICU's "Etc/Unknown", which behaves as UTC.
  if (!found || *found == icu::TimeZone::getUnknown()) return std::nullopt;
  std::string name = IDOf(*found);
  return Zone(std::make_shared<const Data>(Data{std::move(found)}), std::move(name));
}

Zone Zone::OfProcess() {
  std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  std::string name = IDOf(*host);
  return Zone(std::make_shared<const Data>(Data{std::move(host)}), std::move(name));
}

std::chrono::seconds Zone::OffsetAt(Instant at) const {
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  const UDate ms = static_cast<UDate>(at.time_since_epoch().count()) * 1000.0;
  data_->zone->getOffset(ms, false, raw, dst, status);
  if (U_FAILURE(status)) return std::chrono::seconds(0);
  return std::chrono::seconds((raw + dst) / 1000);
}

Instant Zone::ToInstant(Civil civil) const {
  const Instant as_utc(civil.time_since_epoch());
  auto reads = [&](Instant at) { return at + OffsetAt(at) == as_utc; };
  // The offsets a day either side hold across any one change of the clock.
  const Instant by_earlier = as_utc - OffsetAt(as_utc - std::chrono::hours(24));
  const Instant by_later = as_utc - OffsetAt(as_utc + std::chrono::hours(24));
  const bool earlier_reads = reads(by_earlier), later_reads = reads(by_later);
  if (earlier_reads && later_reads) return std::min(by_earlier, by_later);
  if (later_reads) return by_later;
  // Read by the earlier offset, or skipped: the earlier offset then lands after the skip.
  return by_earlier;
}

}  // namespace zone
