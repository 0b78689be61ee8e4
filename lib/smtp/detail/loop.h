#pragma once

#include <boost/asio/executor_work_guard.hpp>

#include <memory>
#include <thread>

#include "lib/smtp/detail/lookup_gate.h"
#include "lib/smtp/detail/net.h"

namespace smtp {

// The event loop under a MailLoop: its thread, kept running until the
// MailLoop ends, and its lookup threads.
struct Loop {
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> running{io.get_executor()};
  std::shared_ptr<detail::LookupGate> lookups = std::make_shared<detail::LookupGate>();
  std::thread thread;
};

}  // namespace smtp
