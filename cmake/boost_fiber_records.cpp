// The per-thread fiber records Boost.Context needs in ucontext mode.
//
// The sanitized builds switch Boost.Context to ucontext so that every stack
// switch of a coroutine is announced to the sanitizer. In that mode the
// library's headers expect the compiled library to tell, per thread, which
// fiber is running; Debian's libboost_context is built for fcontext and does
// not, so the sanitized builds link this file instead.
#if !defined(BOOST_USE_UCONTEXT)
#error "only the sanitized builds, which define BOOST_USE_UCONTEXT, use this file"
#endif

#include <boost/context/fiber.hpp>

namespace boost::context::detail {

fiber_activation_record*& fiber_activation_record::current() noexcept {
  // The thread's own stack counts as its first fiber: the one that runs until
  // the first switch and that the last switch returns to.
  thread_local fiber_activation_record thread_stack;
  thread_local fiber_activation_record* running = &thread_stack;
  return running;
}

}  // namespace boost::context::detail
