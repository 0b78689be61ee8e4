#include "internal/services/cache/cache.h"

#include <functional>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace cache {
namespace {

// Lets the maps be searched with a string_view key without building a string.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

template <class V>
using KeyMap = std::unordered_map<std::string, V, KeyHash, std::equal_to<>>;

// What one key costs besides its characters: the map node, the block that
// holds a long key, a bucket or two, and the allocator's headers (measured:
// 130 to 150 bytes of resident memory per spelling of a 30-byte key).
constexpr std::size_t kEntryBytes = 112;

std::size_t KeyBytes(std::string_view key) { return kEntryBytes + key.size(); }

// One distinct page, stored under its own key.
struct Page {
  std::shared_ptr<const dto::PageData> data;
  std::size_t bytes = 0;  // the data's estimate and the own key's entry
  // False while only other spellings of the address asked for the page: a
  // first request by the own key still reads the database.
  bool own_key_requested = false;
};

// Entries taken out under the lock and released after it.
struct Dropped {
  KeyMap<const Page*> aliases;
  KeyMap<Page> pages;
};

class cache final : public interfaces::ICache {
 public:
  explicit cache(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  interfaces::CacheLookup Get(std::string_view key) const override {
    std::shared_lock lock(mutex_);
    const Page* page = Find(key);
    if (page == nullptr) return {.value = nullptr, .found = false, .generation = generation_};
    return {.value = page->data, .found = true, .generation = generation_};
  }

  void Set(std::string key, interfaces::CachePage page, uint64_t generation) override {
    Dropped dropped;
    std::unique_lock lock(mutex_);
    if (generation != generation_) return;
    auto [it, added] = pages_.try_emplace(std::move(page.own_key));
    Page& stored = it->second;
    bytes_ -= stored.bytes;
    stored.bytes = KeyBytes(it->first) + page.bytes;
    bytes_ += stored.bytes;
    // The replaced data leaves with the parameter, after the lock is released.
    stored.data.swap(page.data);

    if (key == it->first) {
      stored.own_key_requested = true;
      if (auto alias = aliases_.find(key); alias != aliases_.end()) {
        bytes_ -= KeyBytes(key);
        aliases_.erase(alias);
      }
    } else {
      if (auto other = pages_.find(key); other != pages_.end()) other->second.own_key_requested = false;
      std::size_t cost = KeyBytes(key);
      auto [alias, new_alias] = aliases_.try_emplace(std::move(key), &stored);
      if (new_alias) {
        bytes_ += cost;
      } else {
        alias->second = &stored;
      }
    }
    if (bytes_ > max_bytes_) Trim(dropped);
  }

  void FlushAll() override {
    Dropped dropped;
    {
      std::unique_lock lock(mutex_);
      dropped.aliases.swap(aliases_);
      dropped.pages.swap(pages_);
      bytes_ = 0;
      ++generation_;
    }
    // The old entries are released here, outside the lock.
  }

 private:
  const Page* Find(std::string_view key) const {
    if (auto it = pages_.find(key); it != pages_.end() && it->second.own_key_requested) return &it->second;
    if (auto it = aliases_.find(key); it != aliases_.end()) return it->second;
    return nullptr;
  }

  // Over the bound. There is one page per stored row, but no limit to the
  // spellings that reach it: those go first, with the pages that only they
  // reached. If the pages asked for by their own keys still outgrow the
  // bound, the cache starts afresh. Neither makes data stale, so the
  // generation stays.
  void Trim(Dropped& dropped) {
    dropped.aliases.swap(aliases_);
    bytes_ = 0;
    for (auto it = pages_.begin(); it != pages_.end();) {
      auto next = std::next(it);
      if (it->second.own_key_requested) {
        bytes_ += it->second.bytes;
      } else {
        dropped.pages.insert(pages_.extract(it));
      }
      it = next;
    }
    if (bytes_ > max_bytes_) {
      dropped.pages.merge(pages_);
      bytes_ = 0;
    }
  }

  const std::size_t max_bytes_;
  mutable std::shared_mutex mutex_;
  KeyMap<Page> pages_;           // by own key
  KeyMap<const Page*> aliases_;  // other spellings, pointing into pages_
  std::size_t bytes_ = 0;        // estimate of both maps and the data
  uint64_t generation_ = 0;
};

}  // namespace

std::unique_ptr<interfaces::ICache> Init(std::size_t max_bytes) { return std::make_unique<cache>(max_bytes); }

}  // namespace cache
