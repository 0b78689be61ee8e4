#include <string>
#include <vector>

#include "cmd/app/malloc_tuning.h"
#include "internal/app/app.h"
#include "lib/log/log.h"

int main(int argc, char** argv) {
  TuneMalloc();
  std::vector<std::string> args(argv, argv + argc);
  auto app = app::Init(args);
  if (!app) logging::Fatal(app.error().Message());
  if (auto run = (*app)->Run(); !run) logging::Fatal(run.error().Message());
  return 0;
}
