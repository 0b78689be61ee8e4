/*
 * Runs exchanges on one thread that the constructor starts; Send posts work to it from any thread,
 * and the destructor lets it finish before joining.
 */
#include <string>
#include <utility>
#include <vector>

#include "lib/smtp/detail/loop.h"
#include "lib/smtp/detail/net.h"
#include "lib/smtp/detail/run_detached.h"
#include "lib/smtp/exchange.h"
#include "lib/smtp/smtp.h"

namespace smtp {

MailLoop::MailLoop() : loop_(std::make_unique<Loop>()) {
  loop_->thread = std::thread([&io = loop_->io] { io.run(); });
}

MailLoop::~MailLoop() {
  // Must come before the join, since io.run() could otherwise go on waiting for work.
  loop_->running.reset();
  loop_->thread.join();
}

void MailLoop::Send(std::string address, Auth& auth, std::string from, std::vector<std::string> to,
                    std::string message, const Options& options, Done done) {
  // The handler owns the strings because Send returns before it runs.
  asio::post(loop_->io, [&loop = *loop_, &auth, address = std::move(address), from = std::move(from),
                         to = std::move(to), message = std::move(message), options, done = std::move(done)]() mutable {
    detail::RunDetached(
        Exchange(loop, std::move(address), auth, std::move(from), std::move(to), std::move(message), options),
        std::move(done));
  });
}

}  // namespace smtp
