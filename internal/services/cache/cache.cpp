#include "internal/services/cache/cache.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "internal/services/cache/freed_memory.h"
#include "internal/services/cache/frequency_sketch.h"
#include "internal/services/cache/mapped_arena.h"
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

std::size_t HashOf(std::string_view key) { return KeyHash{}(key); }

// The heap one entry of a KeyMap<V> takes besides what its value points to:
// the node (next pointer, room for a hash, key and value) and the block of a
// key too long to sit inside the string, each as the allocator hands it
// out: 112 and 48 bytes for a page under a key of 20 to 30 bytes.
template <class V>
std::size_t EntryBytes(const std::string& key) {
  constexpr std::size_t kNode = detail::BlockBytes(2 * sizeof(void*) + sizeof(std::pair<const std::string, V>));
  return kNode + (key.capacity() > detail::kInlineText ? detail::BlockBytes(key.capacity() + 1) : 0);
}

// The bucket array, which grows with the entries (one to two a key) and
// stays at its size until the map is dropped.
template <class V>
std::size_t BucketBytes(const KeyMap<V>& map) {
  return map.bucket_count() * sizeof(void*);
}

// Dropping this much of the heap at once returns the freed memory to the
// system: less is not worth a walk over the allocator's arenas.
constexpr std::size_t kReturnAfterBytes = std::size_t{4} << 20;

// The heap a rendered page holds: make_shared's block, its two texts, and
// its compressed forms and entity tags when they were made.
std::size_t RenderedBytes(const interfaces::RenderedPage& rendered) {
  std::size_t bytes = detail::kSharedBlockBytes + sizeof(interfaces::RenderedPage) +
                      HeldBytes(rendered.content_type) + HeldBytes(rendered.body);
  if (const http::Representations* kept = rendered.representations.get()) {
    bytes += detail::BlockBytes(sizeof(http::Representations)) + HeldBytes(kept->last_modified);
    for (const http::Representation& coding : kept->by_coding) {
      bytes += HeldBytes(coding.bytes) + HeldBytes(coding.etag);
    }
  }
  return bytes;
}

// The representations a hit on `rendered` is answered with, if it has any.
const http::Representations* RepresentationsOf(const interfaces::RenderedPage& rendered) {
  return rendered.representations.get();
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
  std::uint32_t spellings = 0;  // of the aliases that point here
  std::size_t own_key_hash = 0;
  std::size_t ring_slot = 0;  // where the page sits in the cache's ring

  std::size_t Bytes() const { return data_bytes + rendered_bytes; }
};

// The other spellings of pages' addresses, pointing into the pages. There
// is no limit to them but the bound, and they go all at once: they live in
// an arena of their own, which counts them exactly (about 100 bytes for a
// spelling of 20 to 30 bytes, buckets included) and gives all of its memory
// back to the system when they go, so that trims leave nothing behind that
// the next spellings would fragment.
struct Aliases {
  MappedArena arena;
  std::pmr::unordered_map<std::pmr::string, Page*, KeyHash, std::equal_to<>> map{&arena};
};

// Entries taken out under the lock and released after it: declared before
// the lock, so they go once it is unlocked. When many pages went, the heap
// they freed goes back to the system too.
struct Dropped {
  std::unique_ptr<Aliases> aliases;
  KeyMap<Page> pages;
  std::shared_ptr<const dto::PageData> data;
  std::shared_ptr<const interfaces::RenderedPage> rendered;
  std::size_t heap_bytes = 0;  // the cache's count of the pages taken out

  Dropped() = default;
  Dropped(const Dropped&) = delete;
  Dropped& operator=(const Dropped&) = delete;
  ~Dropped() {
    if (heap_bytes < kReturnAfterBytes) return;
    KeyMap<Page>().swap(pages);
    ReturnFreedMemory();
  }
};

// Counts the changes after which the threads' snapshots must go: every
// FlushAll, every page the bound dropped (so that snapshots hold no pages
// the cache let go), every Set that drops a rendering or changes the page a
// key shows, and every halving of the counts of requests (so that the hits
// served from snapshots are counted again). On a line of its own: every hit
// reads it, only lookups that miss their snapshot write it.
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
  const http::Representations* representations = nullptr;  // lives as long as `body`
  // Served from here since the entry was made: added to the cache's counts
  // of requests when the snapshot goes, so that pages served without the
  // lock are known to be asked for.
  std::uint32_t hits = 0;
};

// What one thread served from one cache. Holding `owner` keeps its address
// from being reused by a later cache, so comparing it tells the caches apart.
struct Snapshot {
  std::shared_ptr<const Epoch> owner;
  uint64_t epoch = 0;  // of the owner, when the entries were read
  KeyMap<SnapshotEntry> entries;
  std::size_t bytes = 0;  // the entries' own heap, as SnapshotEntryBytes counts it
};

// A thread's snapshot holds at most this share of the cache's bound in its
// own heap (keys, nodes, the control block of each body), 1 MiB by default:
// a thousand pages, each under a few spellings. Past it the thread starts
// afresh, so a flood of spellings, long ones too, cannot grow it. The bodies
// are the cache's renderings; only a thread that has served nothing since a
// change keeps its old ones, at most one per page.
constexpr std::size_t kSnapshotShare = 64;

// The heap one snapshot entry takes: its node and key, and the control block
// of `body`, which holds a reference to the rendered page.
std::size_t SnapshotEntryBytes(const std::string& key) {
  constexpr std::size_t kControlBlock =
      detail::BlockBytes(3 * sizeof(void*) + sizeof(std::shared_ptr<const interfaces::RenderedPage>));
  return EntryBytes<SnapshotEntry>(key) + kControlBlock;
}

Snapshot& ThisThreadSnapshot() {
  thread_local Snapshot snapshot;
  return snapshot;
}

interfaces::RenderedLookup Hit(const SnapshotEntry& entry) {
  return {.body = entry.body, .content_type = entry.content_type, .page = {}, .representations = entry.representations};
}

class cache final : public interfaces::ICache {
 public:
  explicit cache(std::size_t max_bytes)
      : max_bytes_(max_bytes), max_snapshot_bytes_(max_bytes / kSnapshotShare), requests_(max_bytes / kSketchBytesPerKey) {}

  Size GetSize() const override {
    std::shared_lock lock(mutex_);
    return {.pages = pages_.size(), .bytes = Bytes()};
  }

  interfaces::CacheLookup Get(std::string_view key) const override {
    CountRequest(key, 1);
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
        CountSnapshotHits(snapshot);
        snapshot.entries.clear();
        snapshot.bytes = 0;
        snapshot.epoch = epoch;
      } else if (auto it = snapshot.entries.find(key); it != snapshot.entries.end()) {
        SnapshotEntry& entry = it->second;
        if (entry.valid.Holds(now)) {
          ++entry.hits;
          return Hit(entry);
        }
      }
    }
    CountRequest(key, 1);
    return GetRenderedLocked(key, now, snapshot);
  }

  void Set(std::string key, interfaces::CachePage page, uint64_t generation) override {
    Dropped dropped;
    std::unique_lock lock(mutex_);
    if (generation != generation_) return;
    const Page* shown_before = Find(*this, key);
    auto [it, added] = pages_.try_emplace(std::move(page.own_key));
    Page& stored = it->second;
    if (added) {
      stored.own_key_hash = HashOf(it->first);
      stored.ring_slot = ring_.size();
      ring_.push_back(&*it);
    }
    bytes_ -= stored.Bytes();
    stored.data_bytes = EntryBytes<Page>(it->first) + page.bytes;
    stored.rendered_bytes = 0;
    bytes_ += stored.Bytes();
    // The replaced data and rendering leave after the lock is released.
    dropped.data = std::exchange(stored.data, std::move(page.data));
    dropped.rendered = std::move(stored.rendered);
    // Threads may hold a rendering of what the key showed, or of the data
    // replaced: their snapshots go.
    bool renderings_replaced = dropped.rendered != nullptr || (shown_before != nullptr && shown_before != &stored);

    const bool spelling = key != it->first;
    if (!spelling) {
      stored.own_key_requested = true;
      if (auto alias = aliases_->map.find(std::string_view(key)); alias != aliases_->map.end()) {
        --alias->second->spellings;
        aliases_->map.erase(alias);
      }
    } else {
      if (auto other = pages_.find(key); other != pages_.end()) other->second.own_key_requested = false;
      if (auto alias = aliases_->map.find(std::string_view(key)); alias != aliases_->map.end()) {
        --alias->second->spellings;
        alias->second = &stored;
      } else {
        aliases_->map.emplace(std::pmr::string(key, &aliases_->arena), &stored);
      }
      ++stored.spellings;
    }
    if (Bytes() > max_bytes_) renderings_replaced |= MakeRoom(dropped, &stored, key, spelling);
    if (renderings_replaced) epoch_->value.fetch_add(1, std::memory_order_release);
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
    if (Bytes() > max_bytes_ && MakeRoom(dropped, page, key, false)) {
      epoch_->value.fetch_add(1, std::memory_order_release);
    }
  }

  void ReplaceRepresentations(std::string_view key, const std::string* replaced,
                              std::unique_ptr<const http::Representations> representations) override {
    Dropped dropped;
    std::unique_lock lock(mutex_);
    Page* page = Find(*this, key);
    if (page == nullptr || page->rendered == nullptr || &page->rendered->body != replaced) return;
    const interfaces::RenderedPage& old = *page->rendered;
    auto replacement = std::make_shared<const interfaces::RenderedPage>(
        interfaces::RenderedPage{.content_type = old.content_type,
                                 .body = old.body,
                                 .valid = old.valid,
                                 .representations = std::move(representations)});
    bytes_ -= page->rendered_bytes;
    page->rendered_bytes = RenderedBytes(*replacement);
    bytes_ += page->rendered_bytes;
    dropped.rendered = std::exchange(page->rendered, std::move(replacement));
    if (Bytes() > max_bytes_) MakeRoom(dropped, page, key, false);
    // Threads serve the new forms from their next snapshot on.
    epoch_->value.fetch_add(1, std::memory_order_release);
  }

  void FlushAll() override {
    Dropped dropped;
    {
      std::unique_lock lock(mutex_);
      dropped.heap_bytes = bytes_;
      dropped.aliases = std::exchange(aliases_, std::make_unique<Aliases>());
      dropped.pages.swap(pages_);
      ring_.clear();
      bytes_ = 0;
      ++generation_;
      epoch_->value.fetch_add(1, std::memory_order_release);
    }
    // The old entries are released here, outside the lock.
  }

 private:
  using Entry = KeyMap<Page>::value_type;

  // Pages a sample compares when one must go, as an approximation of the
  // least asked for of all.
  static constexpr std::size_t kVictimSample = 8;
  // The counts of requests get a counter for every this many bytes of the
  // bound: about one for each page that could be kept.
  static constexpr std::size_t kSketchBytesPerKey = 4096;

  // What the cache holds: the pages with their buckets and ring, data and
  // renderings, and the spellings.
  std::size_t Bytes() const {
    return bytes_ + BucketBytes(pages_) + detail::BlockBytes(ring_.capacity() * sizeof(Entry*)) +
           aliases_->arena.Bytes();
  }

  // The page that key shows, if any; const for a const cache.
  template <class Self>
  static auto Find(Self& self, std::string_view key) -> decltype(&self.pages_.begin()->second) {
    if (auto it = self.pages_.find(key); it != self.pages_.end() && it->second.own_key_requested) return &it->second;
    if (auto it = self.aliases_->map.find(key); it != self.aliases_->map.end()) return it->second;
    return nullptr;
  }

  // Counts requests for key. When the counts were halved, the threads'
  // snapshots go, so that the hits they served are counted afresh too.
  void CountRequest(std::string_view key, unsigned times) const {
    if (requests_.Add(HashOf(key), times)) epoch_->value.fetch_add(1, std::memory_order_release);
  }

  void CountSnapshotHits(Snapshot& snapshot) const {
    for (auto& [key, entry] : snapshot.entries) {
      if (entry.hits > 0) CountRequest(key, std::min<std::uint32_t>(entry.hits, 255));
    }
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
    if (snapshot.owner != epoch_ || snapshot.epoch != epoch) {
      if (snapshot.owner == epoch_) CountSnapshotHits(snapshot);
      snapshot.entries.clear();
      snapshot.bytes = 0;
      snapshot.owner = epoch_;
      snapshot.epoch = epoch;
    }
    const interfaces::RenderedPage& page = *rendered;
    auto it = snapshot.entries.find(key);
    if (it == snapshot.entries.end()) {
      std::string stored_key(key);
      std::size_t cost = SnapshotEntryBytes(stored_key);
      // A key that no snapshot may hold is served from the cache's reference.
      if (cost + sizeof(void*) > max_snapshot_bytes_) {
        return {.body = std::shared_ptr<const std::string>(std::move(rendered), &page.body),
                .content_type = page.content_type,
                .page = {},
                .representations = RepresentationsOf(page)};
      }
      if (snapshot.bytes + cost + BucketBytes(snapshot.entries) > max_snapshot_bytes_) {
        CountSnapshotHits(snapshot);
        KeyMap<SnapshotEntry>().swap(snapshot.entries);  // its buckets go too
        snapshot.bytes = 0;
      }
      it = snapshot.entries.emplace(std::move(stored_key), SnapshotEntry{}).first;
      snapshot.bytes += cost;
    }
    auto keep_page = [keep = std::move(rendered)](const std::string*) {};
    it->second = {.body = std::shared_ptr<const std::string>(&page.body, std::move(keep_page)),
                  .content_type = page.content_type,
                  .valid = page.valid,
                  .representations = RepresentationsOf(page)};
    return Hit(it->second);
  }

  // Over the bound after `kept` grew, asked for by `key`. A new page gets in
  // only when it was asked for more often than the least asked for of a
  // sample of the others, so a flood of new addresses, each asked for once,
  // never pushes out what readers keep asking for. Then, as there is one
  // page per stored row but no limit to the spellings that reach it, the
  // spellings go first, all at once, with the pages that only they reached;
  // then pages one by one, the least asked for of a sample first, as long as
  // they were asked for less often than `key`; when that does not make room,
  // `kept` goes instead. Nothing here makes data stale, so the generation
  // stays. True when a page that threads may have served went: their
  // snapshots go then, to let its memory go.
  bool MakeRoom(Dropped& dropped, Page* kept, std::string_view key, bool spelling) {
    const std::size_t heap_before = bytes_;
    // A spelling of a kept page counts as much as the page.
    const unsigned asked = std::max(requests_.Estimate(HashOf(key)),
                                    kept != nullptr ? requests_.Estimate(kept->own_key_hash) : 0u);
    bool served_dropped = false;
    if (!spelling && kept->rendered == nullptr && kept->spellings == 0) {
      Entry* least = LeastAskedOfASample(kept);
      if (least == nullptr || requests_.Estimate(least->second.own_key_hash) >= asked) {
        Evict(*ring_[kept->ring_slot], dropped);  // built just now: no thread served it
        kept = nullptr;
      }
    }
    if (Bytes() > max_bytes_) served_dropped |= DropSpellings(dropped, kept);
    while (Bytes() > max_bytes_) {
      Entry* victim = LeastAskedOfASample(kept);
      if (victim == nullptr) break;
      if (kept != nullptr && requests_.Estimate(victim->second.own_key_hash) >= asked) break;
      Evict(*victim, dropped);
      served_dropped = true;
    }
    if (Bytes() > max_bytes_ && kept != nullptr) {
      Evict(*ring_[kept->ring_slot], dropped);
      served_dropped = true;
    }
    if (Bytes() > max_bytes_) {
      // Only when the ring and buckets alone outgrow a tiny bound.
      dropped.pages.merge(pages_);
      ring_.clear();
      bytes_ = 0;
      served_dropped = true;
    }
    dropped.heap_bytes = heap_before - std::min(heap_before, bytes_);
    return served_dropped;
  }

  // The least asked for of the next few pages in the ring, past `kept` and
  // the pages only spellings reached.
  Entry* LeastAskedOfASample(const Page* kept) {
    Entry* least = nullptr;
    unsigned least_asked = 0;
    for (std::size_t step = 0; step < kVictimSample && step < ring_.size(); ++step) {
      hand_ = (hand_ + 1) % ring_.size();
      Entry* candidate = ring_[hand_];
      if (&candidate->second == kept || !candidate->second.own_key_requested) continue;
      unsigned asked = requests_.Estimate(candidate->second.own_key_hash);
      if (least == nullptr || asked < least_asked) {
        least = candidate;
        least_asked = asked;
      }
    }
    return least;
  }

  // Takes one page out; no spelling may point to it any more.
  void Evict(Entry& entry, Dropped& dropped) {
    Page& page = entry.second;
    Entry* last = ring_.back();
    ring_[page.ring_slot] = last;
    last->second.ring_slot = page.ring_slot;
    ring_.pop_back();
    bytes_ -= page.Bytes();
    dropped.pages.insert(pages_.extract(entry.first));
  }

  // Drops every spelling and the pages that only spellings reached; `kept`
  // becomes null if it was one of them. True when anything went.
  bool DropSpellings(Dropped& dropped, Page*& kept) {
    if (aliases_->map.empty()) return false;
    dropped.aliases = std::exchange(aliases_, std::make_unique<Aliases>());
    for (std::size_t slot = ring_.size(); slot-- > 0;) {
      Entry& entry = *ring_[slot];
      entry.second.spellings = 0;
      if (entry.second.own_key_requested) continue;
      if (&entry.second == kept) kept = nullptr;
      Evict(entry, dropped);
    }
    return true;
  }

  const std::size_t max_bytes_;
  const std::size_t max_snapshot_bytes_;  // for each thread's snapshot
  const std::shared_ptr<Epoch> epoch_ = std::make_shared<Epoch>();
  alignas(64) mutable std::shared_mutex mutex_;
  KeyMap<Page> pages_;     // by own key
  std::vector<Entry*> ring_;  // every page once, in no particular order
  std::size_t hand_ = 0;      // where the next sample of the ring starts
  std::unique_ptr<Aliases> aliases_ = std::make_unique<Aliases>();
  std::size_t bytes_ = 0;  // of the pages' entries, data and renderings
  uint64_t generation_ = 0;
  mutable FrequencySketch requests_;  // how often each key was asked for lately
};

}  // namespace

std::unique_ptr<interfaces::ICache> Init(std::size_t max_bytes) { return std::make_unique<cache>(max_bytes); }

}  // namespace cache
