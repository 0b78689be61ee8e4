#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace cache {

// Memory for many small blocks that are released all at once, mapped from
// the system and unmapped when the arena goes: what it held never lingers
// in the allocator's free lists, nothing else is placed between its blocks,
// and Bytes() is what it took. Small blocks come one after another from
// 256 KiB mappings and are not reused when released; blocks above 64 KiB (a
// growing hash table's buckets) get mappings of their own, unmapped at once.
class MappedArena final : public std::pmr::memory_resource {
 public:
  MappedArena() = default;
  MappedArena(const MappedArena&) = delete;
  MappedArena& operator=(const MappedArena&) = delete;
  ~MappedArena() override = default;

  // The bytes taken from the system and not given back: the mappings of
  // small blocks up to what has been handed out, and the large ones whole.
  std::size_t Bytes() const { return bytes_; }

 private:
  // One mapping, unmapped when it goes.
  class Mapping {
   public:
    explicit Mapping(std::size_t size);  // throws std::bad_alloc when the system refuses
    Mapping(Mapping&& other) noexcept;
    Mapping& operator=(Mapping&& other) noexcept;
    ~Mapping();

    char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

   private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::vector<Mapping> blocks_;  // the last one is being handed out
  std::vector<Mapping> large_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace cache
