#include <vips/vips.h>

#include <mutex>

#include "lib/imaging/imaging.h"

namespace imaging {

errors::Result<> Start(Limits limits) {
  // libvips itself is one per process; so is its start.
  static std::once_flag started;
  static std::string failure;
  std::call_once(started, [&] {
    if (VIPS_INIT("blog") != 0) {
      failure = std::string("imaging: libvips did not start: ") + vips_error_buffer();
      vips_error_clear();
      return;
    }
    vips_concurrency_set(limits.threads_per_call);
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    vips_cache_set_max_files(0);
  });
  if (!failure.empty()) return errors::Fail(errors::New(failure));
  return {};
}

void ReleaseThreadMemory() { vips_thread_shutdown(); }

}  // namespace imaging
