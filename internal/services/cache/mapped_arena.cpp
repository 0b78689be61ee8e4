#include "internal/services/cache/mapped_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace cache {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
constexpr std::size_t kLargeBytes = kBlockBytes / 4;

std::size_t PageRounded(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

MappedArena::Mapping::Mapping(std::size_t size) : size_(PageRounded(size)) {
  void* data = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(data);
}

MappedArena::Mapping::Mapping(Mapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedArena::Mapping& MappedArena::Mapping::operator=(Mapping&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

MappedArena::Mapping::~Mapping() {
  if (data_ != nullptr) munmap(data_, size_);
}

void* MappedArena::do_allocate(std::size_t bytes, std::size_t alignment) {
  if (bytes > kLargeBytes) {
    large_.emplace_back(bytes);
    bytes_ += large_.back().Size();
    return large_.back().Data();
  }
  auto address = reinterpret_cast<std::uintptr_t>(next_);
  std::size_t padding = (alignment - address % alignment) % alignment;
  if (next_ == nullptr || static_cast<std::size_t>(end_ - next_) < padding + bytes) {
    blocks_.emplace_back(kBlockBytes);
    bytes_ += static_cast<std::size_t>(end_ - next_);  // the rest of the last block stays taken
    next_ = blocks_.back().Data();
    end_ = next_ + blocks_.back().Size();
    padding = 0;  // a mapping starts on a page
  }
  void* p = next_ + padding;
  next_ += padding + bytes;
  bytes_ += padding + bytes;
  return p;
}

void MappedArena::do_deallocate(void* p, std::size_t bytes, std::size_t) {
  if (bytes <= kLargeBytes) return;
  auto it = std::find_if(large_.begin(), large_.end(), [p](const Mapping& m) { return m.Data() == p; });
  if (it == large_.end()) return;
  bytes_ -= it->Size();
  *it = std::move(large_.back());
  large_.pop_back();
}

}  // namespace cache
