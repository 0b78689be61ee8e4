#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sql {
class DB;
}

namespace federation {

struct Account;

// How long the sender waits before it tries a failed delivery again: a
// minute, doubling per attempt up to a day; after kLastAttempt attempts the
// delivery is dropped (and said).
int64_t RetryWaitSeconds(int64_t attempts_made);
inline constexpr int64_t kLastAttempt = 12;

// Sends the queued activities, on a thread of its own: once a second it
// leases the due rows (so that two processes never send one row), POSTs
// each signed by the account (draft-cavage: (request-target), host, date,
// digest) to its inbox, and removes it once answered 2xx; an inbox answering
// 410 loses its followers too. Anything else is tried again later.
class Sender {
 public:
  Sender(sql::DB& db, const Account& account, bool allow_private);
  ~Sender();  // stops the thread; a send under way ends first
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

 private:
  void Run();
  void SendDue();

  sql::DB& db_;
  const Account& account_;
  const bool allow_private_;
  const std::string owner_;  // this process's lease name
  bool failing_ = false;     // said once until the queue reads again
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// The sender when the account is on; none otherwise.
std::unique_ptr<Sender> StartSender(sql::DB& db, const Account* account, bool allow_private);

}  // namespace federation
