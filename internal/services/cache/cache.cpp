#include "internal/services/cache/cache.h"

#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "internal/services/cache/new_page.h"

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

// The heap a rendered page holds: make_shared's block and its two texts.
std::size_t RenderedBytes(const interfaces::RenderedPage& rendered) {
  return detail::kSharedBlockBytes + sizeof(interfaces::RenderedPage) + HeldBytes(rendered.content_type) +
         HeldBytes(rendered.body);
}

// One distinct page, stored under its own key.
struct Page {
  std::shared_ptr<const dto::PageData> data;
  // Null until a render of `data` is kept.
  std::shared_ptr<const interfaces::RenderedPage> rendered;
  std::size_t data_bytes = 0;      // the data's estimate and the own key's entry
  std::size_t rendered_bytes = 0;  // of `rendered`
  // False while only other spellings of the address asked for the page: a
  // first request by the own key still reads the database.
  bool own_key_requested = false;

  std::size_t Bytes() const { return data_bytes + rendered_bytes; }
};

// Entries taken out under the lock and released after it.
struct Dropped {
  KeyMap<Page*> aliases;
  KeyMap<Page> pages;
  std::shared_ptr<const dto::PageData> data;
  std::shared_ptr<const interfaces::RenderedPage> rendered;
};

// Counts the changes after which the threads' snapshots must go: every
// FlushAll, every trim (so that snapshots hold no pages the bound dropped),
// and every Set that drops a rendering or changes the page a key shows. On a
// line of its own: every hit reads it, only writers write it.
struct alignas(64) Epoch {
  std::atomic<uint64_t> value{0};
};

// A page this thread served from its rendered bytes. `body` has a control
// block of this thread's own, holding one reference to the shared page, so
// the copy each response takes counts on memory no other thread writes.
struct SnapshotEntry {
  std::shared_ptr<const std::string> body;
  std::string_view content_type;
  interfaces::TimeSpan valid;
};

// What one thread served from one cache. Holding `owner` keeps its address
// from being reused by a later cache, so comparing it tells the caches apart.
struct Snapshot {
  std::shared_ptr<const Epoch> owner;
  uint64_t epoch = 0;  // of the owner, when the entries were read
  KeyMap<SnapshotEntry> entries;
};

// Past this many keys (more than the pages of a large blog) a thread starts
// its snapshot afresh, so a flood of spellings cannot grow it.
constexpr std::size_t kMaxSnapshotKeys = 2048;

Snapshot& ThisThreadSnapshot() {
  thread_local Snapshot snapshot;
  return snapshot;
}

interfaces::RenderedLookup Hit(const SnapshotEntry& entry) {
  return {.body = entry.body, .content_type = entry.content_type, .page = {}};
}

class cache final : public interfaces::ICache {
 public:
  explicit cache(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  interfaces::CacheLookup Get(std::string_view key) const override {
    std::shared_lock lock(mutex_);
    const Page* page = Find(*this, key);
    if (page == nullptr) return {.value = nullptr, .found = false, .generation = generation_};
    return {.value = page->data, .found = true, .generation = generation_};
  }

  interfaces::RenderedLookup GetRendered(std::string_view key, std::time_t now) const override {
    Snapshot& snapshot = ThisThreadSnapshot();
    if (snapshot.owner == epoch_) {
      uint64_t epoch = epoch_->value.load(std::memory_order_acquire);
      if (snapshot.epoch != epoch) {
        snapshot.entries.clear();
        snapshot.epoch = epoch;
      } else if (auto it = snapshot.entries.find(key); it != snapshot.entries.end()) {
        const SnapshotEntry& entry = it->second;
        if (entry.valid.Holds(now)) return Hit(entry);
      }
    }
    return GetRenderedLocked(key, now, snapshot);
  }

  void Set(std::string key, interfaces::CachePage page, uint64_t generation) override {
    Dropped dropped;
    std::unique_lock lock(mutex_);
    if (generation != generation_) return;
    const Page* shown_before = Find(*this, key);
    auto [it, added] = pages_.try_emplace(std::move(page.own_key));
    Page& stored = it->second;
    bytes_ -= stored.Bytes();
    stored.data_bytes = KeyBytes(it->first) + page.bytes;
    stored.rendered_bytes = 0;
    bytes_ += stored.Bytes();
    // The replaced data and rendering leave after the lock is released.
    dropped.data = std::exchange(stored.data, std::move(page.data));
    dropped.rendered = std::move(stored.rendered);
    // Threads may hold a rendering of what the key showed, or of the data
    // replaced: their snapshots go.
    bool renderings_replaced = dropped.rendered != nullptr || (shown_before != nullptr && shown_before != &stored);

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
    if (bytes_ > max_bytes_) {
      Trim(dropped);
    } else if (renderings_replaced) {
      epoch_->value.fetch_add(1, std::memory_order_release);
    }
  }

  void SetRendered(std::string_view key, const dto::PageData& rendered_from,
                   std::shared_ptr<const interfaces::RenderedPage> rendered, uint64_t generation) override {
    Dropped dropped;
    dropped.rendered = std::move(rendered);  // released after the lock if it is not kept
    std::unique_lock lock(mutex_);
    if (generation != generation_) return;
    Page* page = Find(*this, key);
    if (page == nullptr || page->data.get() != &rendered_from) return;
    // Renders of the same data in the same span give the same bytes: the
    // first one kept stays, so threads that hold it keep sharing it.
    if (page->rendered != nullptr && page->rendered->valid == dropped.rendered->valid) {
      return;
    }
    bytes_ -= page->rendered_bytes;
    page->rendered_bytes = RenderedBytes(*dropped.rendered);
    bytes_ += page->rendered_bytes;
    page->rendered.swap(dropped.rendered);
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
      epoch_->value.fetch_add(1, std::memory_order_release);
    }
    // The old entries are released here, outside the lock.
  }

 private:
  // The page that key shows, if any; const for a const cache.
  template <class Self>
  static auto Find(Self& self, std::string_view key) -> decltype(&self.pages_.begin()->second) {
    if (auto it = self.pages_.find(key); it != self.pages_.end() && it->second.own_key_requested) return &it->second;
    if (auto it = self.aliases_.find(key); it != self.aliases_.end()) return it->second;
    return nullptr;
  }

  // A lookup the thread's snapshot could not answer: valid rendered bytes
  // found under the lock join the snapshot.
  interfaces::RenderedLookup GetRenderedLocked(std::string_view key, std::time_t now, Snapshot& snapshot) const {
    std::shared_ptr<const interfaces::RenderedPage> rendered;
    uint64_t epoch = 0;
    {
      std::shared_lock lock(mutex_);
      const Page* page = Find(*this, key);
      if (page == nullptr) return {.body = nullptr, .content_type = {}, .page = {nullptr, false, generation_}};
      if (page->rendered == nullptr || !page->rendered->valid.Holds(now)) {
        return {.body = nullptr, .content_type = {}, .page = {page->data, true, generation_}};
      }
      rendered = page->rendered;
      epoch = epoch_->value.load(std::memory_order_relaxed);  // writers change it under the lock
    }
    if (snapshot.owner != epoch_ || snapshot.epoch != epoch || snapshot.entries.size() >= kMaxSnapshotKeys) {
      snapshot.entries.clear();
      snapshot.owner = epoch_;
      snapshot.epoch = epoch;
    }
    const interfaces::RenderedPage& page = *rendered;
    auto keep_page = [keep = std::move(rendered)](const std::string*) {};
    SnapshotEntry entry{.body = std::shared_ptr<const std::string>(&page.body, std::move(keep_page)),
                        .content_type = page.content_type,
                        .valid = page.valid};
    auto it = snapshot.entries.find(key);
    if (it == snapshot.entries.end()) {
      it = snapshot.entries.emplace(std::string(key), std::move(entry)).first;
    } else {
      it->second = std::move(entry);
    }
    return Hit(it->second);
  }

  // Over the bound. There is one page per stored row, but no limit to the
  // spellings that reach it: those go first, with the pages that only they
  // reached. If the pages asked for by their own keys still outgrow the
  // bound, the cache starts afresh. Neither makes data stale, so the
  // generation stays; the threads' snapshots go, to let the memory go.
  void Trim(Dropped& dropped) {
    dropped.aliases.swap(aliases_);
    bytes_ = 0;
    for (auto it = pages_.begin(); it != pages_.end();) {
      auto next = std::next(it);
      if (it->second.own_key_requested) {
        bytes_ += it->second.Bytes();
      } else {
        dropped.pages.insert(pages_.extract(it));
      }
      it = next;
    }
    if (bytes_ > max_bytes_) {
      dropped.pages.merge(pages_);
      bytes_ = 0;
    }
    epoch_->value.fetch_add(1, std::memory_order_release);
  }

  const std::size_t max_bytes_;
  const std::shared_ptr<Epoch> epoch_ = std::make_shared<Epoch>();
  alignas(64) mutable std::shared_mutex mutex_;
  KeyMap<Page> pages_;     // by own key
  KeyMap<Page*> aliases_;  // other spellings, pointing into pages_
  std::size_t bytes_ = 0;  // estimate of both maps, the data and the renderings
  uint64_t generation_ = 0;
};

}  // namespace

std::unique_ptr<interfaces::ICache> Init(std::size_t max_bytes) { return std::make_unique<cache>(max_bytes); }

}  // namespace cache
