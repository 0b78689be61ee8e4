#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace interfaces {

// An unpublished article and the moment it is to be published,
// "YYYY-MM-DD HH:MM:SS" in the database server's time.
struct ArticleSchedule {
  int64_t ArticleID = 0;
  std::string PublishAt;
};

// The earliest scheduled moment: as stored, and how far ahead of the
// database's clock it lies (negative when it is overdue).
struct NextMoment {
  std::string At;
  std::chrono::milliseconds Until{0};
};

// The table article_schedule (sql/article_schedule.sql).
class IArticleScheduleRepository {
 public:
  virtual ~IArticleScheduleRepository() = default;
  // Whether the table was there at start-up; without it nothing is scheduled.
  virtual bool Available() const = 0;
  virtual errors::Result<std::vector<ArticleSchedule>> GetAll(const context::Context& ctx) const = 0;
  virtual errors::Result<std::optional<std::string>> GetByArticleID(const context::Context& ctx,
                                                                    int64_t articleID) const = 0;
  // Schedules the article for that moment, or drops its schedule (none).
  virtual errors::Result<> Set(const context::Context& ctx, int64_t articleID,
                               const std::optional<std::string>& publishAt) const = 0;
  // Publishes every article scheduled for `upTo` ("YYYY-MM-DD HH:MM:SS") or
  // earlier and drops their schedules; gives how many. Meant for a change
  // (one transaction).
  virtual errors::Result<std::size_t> PublishDue(const context::Context& ctx, const std::string& upTo) const = 0;
  // The next scheduled moment; none when nothing waits.
  virtual errors::Result<std::optional<NextMoment>> Next(const context::Context& ctx) const = 0;
};

}  // namespace interfaces
