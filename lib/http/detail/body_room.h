#pragma once

#include <atomic>
#include <cstddef>

namespace http::detail {

// The part of the server's room for request bodies (all connections
// together) that one connection's body holds; given back when it goes.
class BodyRoom {
 public:
  BodyRoom(std::atomic<size_t>& total, size_t limit) : total_(total), limit_(limit) {}
  BodyRoom(const BodyRoom&) = delete;
  BodyRoom& operator=(const BodyRoom&) = delete;
  ~BodyRoom() { Release(); }

  // Holds `bytes` more, unless that would take the total past the limit.
  bool Take(size_t bytes) {
    if (total_.fetch_add(bytes, std::memory_order_relaxed) + bytes > limit_) {
      total_.fetch_sub(bytes, std::memory_order_relaxed);
      return false;
    }
    held_ += bytes;
    return true;
  }
  void Release() {
    total_.fetch_sub(held_, std::memory_order_relaxed);
    held_ = 0;
  }

 private:
  std::atomic<size_t>& total_;
  size_t limit_;
  size_t held_ = 0;
};

}  // namespace http::detail
