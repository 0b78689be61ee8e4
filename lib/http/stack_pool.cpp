#include "lib/http/detail/stack_pool.h"

namespace http::detail {

StackPool::~StackPool() {
  for (auto& stack : free_) allocator_.deallocate(stack);
}

boost::context::stack_context StackPool::Take() {
  {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      boost::context::stack_context stack = free_.back();
      free_.pop_back();
      return stack;
    }
  }
  return allocator_.allocate();
}

void StackPool::Give(boost::context::stack_context& stack) {
  {
    std::lock_guard lock(mutex_);
    if (free_.size() < kKept) {
      free_.push_back(stack);
      return;
    }
  }
  allocator_.deallocate(stack);
}

}  // namespace http::detail
