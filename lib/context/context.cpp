#include "lib/context/context.h"

namespace context {
namespace {

class InlineContext final : public Context {
 protected:
  void RunBlocking(Lane, void (*fn)(void*), void* arg) const override { fn(arg); }
};

}  // namespace

const Context& Background() {
  static const InlineContext background;
  return background;
}

}  // namespace context
