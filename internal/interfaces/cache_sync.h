#pragma once

#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace interfaces {

// Tells the other blog processes on the same database that their page
// caches are out of date.
class ICacheSync {
 public:
  virtual ~ICacheSync() = default;
  // Called inside a change that empties the cache, with the change's context,
  // so that the others learn of it exactly when it commits.
  virtual errors::Result<> Bump(const context::Context& tx) const = 0;
};

// The sync of a blog that runs alone: there is nobody to tell.
class NoCacheSync final : public ICacheSync {
 public:
  errors::Result<> Bump(const context::Context&) const override { return {}; }
};

}  // namespace interfaces
