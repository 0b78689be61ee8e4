#include <cstdlib>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "internal/app/app.h"
#include "lib/log/log.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Blocks of 1 MiB and more (request bodies of uploads, a picture's pixels)
  // are mapped apart and unmapped when freed. Left to itself, glibc raises
  // that bound after each such free, up to 32 MiB, and then keeps them in
  // the top of each thread's arena, which no trim hands back.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  std::vector<std::string> args(argv, argv + argc);
  auto app = app::Init(args);
  if (!app) logging::Fatal(app.error().Message());
  if (auto run = (*app)->Run(); !run) logging::Fatal(run.error().Message());
  return 0;
}
