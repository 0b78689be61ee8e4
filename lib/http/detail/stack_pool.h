#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include <boost/context/protected_fixedsize_stack.hpp>
#include <boost/context/stack_context.hpp>

namespace http::detail {

// Guarded coroutine stacks, kept for reuse by the loop they ran on: a new
// connection then costs no mapping, and a flood of connections leaves only a
// few stacks behind.
class StackPool {
 public:
  explicit StackPool(size_t size) : allocator_(size) {}
  ~StackPool();
  StackPool(const StackPool&) = delete;
  StackPool& operator=(const StackPool&) = delete;

  boost::context::stack_context Take();
  void Give(boost::context::stack_context& stack);

 private:
  static constexpr size_t kKept = 16;
  boost::context::protected_fixedsize_stack allocator_;
  std::mutex mutex_;  // the acceptor's thread starts sessions on every loop
  std::vector<boost::context::stack_context> free_;
};

// The stack allocator a session's coroutine is spawned with.
struct PooledStack {
  StackPool* pool;
  boost::context::stack_context allocate() { return pool->Take(); }
  void deallocate(boost::context::stack_context& stack) { pool->Give(stack); }
};

}  // namespace http::detail
