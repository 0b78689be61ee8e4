#include "internal/services/cache/cache.h"

#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace cache {
namespace {

// Lets the map be searched with a string_view key without building a string.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

using Entries = std::unordered_map<std::string, std::shared_ptr<const dto::PageData>, KeyHash, std::equal_to<>>;

class cache final : public interfaces::ICache {
 public:
  interfaces::CacheLookup Get(std::string_view key) const override {
    std::shared_lock lock(mutex_);
    auto it = data_.find(key);
    if (it == data_.end()) return {.value = nullptr, .found = false, .generation = generation_};
    return {.value = it->second, .found = true, .generation = generation_};
  }

  void Set(std::string key, std::shared_ptr<const dto::PageData> value, uint64_t generation) override {
    std::unique_lock lock(mutex_);
    if (generation != generation_) return;
    // A replaced value leaves with the parameter, after the lock is released.
    data_.try_emplace(std::move(key)).first->second.swap(value);
  }

  void FlushAll() override {
    Entries dropped;
    {
      std::unique_lock lock(mutex_);
      dropped.swap(data_);
      ++generation_;
    }
    // The old entries are released here, outside the lock.
  }

 private:
  mutable std::shared_mutex mutex_;
  Entries data_;
  uint64_t generation_ = 0;
};

}  // namespace

std::unique_ptr<interfaces::ICache> Init() { return std::make_unique<cache>(); }

}  // namespace cache
