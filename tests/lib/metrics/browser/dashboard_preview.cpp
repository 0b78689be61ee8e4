// Serves the metrics dashboard on 127.0.0.1:<port> under the addresses the
// blog uses, for looking at it in a browser. With --busy the process works in
// waves (CPU and memory) so that its lines move. Stops on SIGINT or SIGTERM.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "lib/http/context.h"
#include "lib/http/server.h"
#include "lib/metrics/chart_script.h"
#include "lib/metrics/page.h"

namespace {

// Busy for a share of every 100 ms that rises and falls over half a minute,
// holding up to 64 MiB that grows and shrinks with it.
void Waves(std::stop_token stop) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  std::vector<char> held;
  volatile uint64_t spin = 0;
  while (!stop.stop_requested()) {
    const double t = duration<double>(steady_clock::now() - start).count();
    const double level = 0.5 + 0.5 * std::sin(t / 30 * 2 * M_PI);
    held.assign(static_cast<size_t>(level * 64 * 1024 * 1024), 1);
    const auto busy_until = steady_clock::now() + duration<double>(0.08 * level);
    while (steady_clock::now() < busy_until) spin = spin + 1;
    std::this_thread::sleep_for(milliseconds(100) - duration_cast<milliseconds>(duration<double>(0.08 * level)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string port = "8089";
  std::string script(metrics::kDebianChartScript);
  bool busy = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--busy") == 0) {
      busy = true;
    } else if (std::strcmp(argv[i], "--chart-script") == 0 && i + 1 < argc) {
      script = argv[++i];
    } else {
      port = argv[i];
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  http::Settings settings;
  settings.io_threads = 2;
  settings.error_handler = [](http::Context& ctx, const errors::Error& error) -> errors::Result<> {
    ctx.Status(error.Status().value_or(500));
    ctx.SendString(error.Message());
    return {};
  };
  http::Server server(std::move(settings));
  server.Get("/admin/metrics", metrics::MetricsPage());
  server.Get("/admin/metrics/chart.js", metrics::ChartScript(script));
  auto bound = server.Bind("127.0.0.1:" + port);
  if (!bound) {
    std::fprintf(stderr, "%s\n", bound.error().Message().c_str());
    return 1;
  }
  std::printf("http://127.0.0.1:%u/admin/metrics\n", static_cast<unsigned>(*bound));
  std::fflush(stdout);

  std::jthread waves;
  if (busy) waves = std::jthread(Waves);
  std::jthread stopper([&server, &signals] {
    int received = 0;
    sigwait(&signals, &received);
    server.Stop();
  });
  auto served = server.Serve();
  if (!served) std::fprintf(stderr, "%s\n", served.error().Message().c_str());
  ::kill(::getpid(), SIGTERM);  // releases the stopper when serving ended by itself
  return served ? 0 : 1;
}
