/*
 * Works off the delivery queue on a thread of its own. About once a second Run calls SendDue,
 * which leases a batch, sends each activity with Post and records the outcome in the queue by its
 * status. The queue holds all progress, so a restart loses nothing but the leases. mutex_ and
 * wake_ serve only to stop the thread; failing_ is used by that thread alone and needs no lock.
 */
#include "internal/services/federation/sender.h"

#include <algorithm>
#include <random>

#include "internal/services/federation/account.h"
#include "internal/services/federation/delivery_queue.h"
#include "lib/http/client.h"
#include "lib/http/http_date.h"
#include "lib/httpsig/digest.h"
#include "lib/httpsig/signatures.h"
#include "lib/log/log.h"

namespace federation {
namespace {

constexpr auto kPeriod = std::chrono::seconds(1);
constexpr int64_t kBatch = 20;
constexpr int64_t kLeaseSeconds = 120;  // longer than a batch of sends can take

// The default distribution spans all of uint64_t, so two processes will hardly draw the same name.
std::string LeaseName() {
  std::random_device random;
  std::uniform_int_distribution<uint64_t> digits;
  return std::to_string(digits(random));
}

// The answer's status, or 0 when there was none.
int Post(const Account& account, const Delivery& delivery, bool allow_private) {
  std::optional<http::ClientAddress> at = http::ParseClientAddress(delivery.inbox);
  if (!at) return 0;
  // The digest is taken over the same bytes that are sent as the body; altering the activity
  // between the two would make the receiver refuse it.
  httpsig::Message message{.method = "POST", .scheme = at->scheme, .authority = at->authority, .target = at->target,
                           .headers = {{"Host", at->authority},
                                       {"Date", http::FormatHttpDate(std::time(nullptr))},
                                       {"Digest", httpsig::DigestHeader(delivery.activity)},
                                       {"Content-Type", "application/activity+json"}}};
  // A signing failure gives 0, like a bad address or no answer, so SendDue treats it as one more
  // failed attempt.
  if (!httpsig::SignCavage(message, account.key, account.addresses.key_id)) return 0;
  http::ClientRequest request{.method = "POST", .url = delivery.inbox, .headers = {}, .body = delivery.activity};
  for (const auto& header : message.headers) {
    if (header.first != "Host") request.headers.push_back(header);
  }
  auto answer = http::Fetch(request, {.timeout = std::chrono::seconds(10), .max_body = 64 * 1024,
                                      .allow_private = allow_private});
  return answer ? answer->status : 0;
}

}  // namespace

int64_t RetryWaitSeconds(int64_t attempts_made) {
  int64_t wait = 60;
  // 1 attempt gives 60 seconds, 2 give 120, 11 give 61440; 12 would give 122880 and are cut to
  // 86400. The check on `wait` ends the doubling there, so large counts cannot overflow.
  for (int64_t i = 1; i < attempts_made && wait < 86400; ++i) wait *= 2;
  return std::min<int64_t>(wait, 86400);
}

Sender::Sender(sql::DB& db, const Account& account, bool allow_private)
    : db_(db), account_(account), allow_private_(allow_private), owner_(LeaseName()), thread_([this] { Run(); }) {}

Sender::~Sender() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that the change cannot fall between Run's check and its sleep, where
    // the wake-up would be missed.
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Sender::Run() {
  std::unique_lock lock(mutex_);
  // wait_for gives the predicate's value: false after a quiet second, which means work, and true
  // once stopping. The lock is let go while sending so that the destructor can set the flag; it is
  // seen only between batches, so join waits for the batch under way.
  while (!wake_.wait_for(lock, kPeriod, [this] { return stopping_; })) {
    lock.unlock();
    SendDue();
    lock.lock();
  }
}

void Sender::SendDue() {
  auto due = TakeDue(db_, owner_, kBatch, kLeaseSeconds);
  if (!due) {
    if (!failing_) logging::Print("federation: reading the delivery queue failed: " + due.error().Message());
    failing_ = true;
    return;
  }
  failing_ = false;
  for (const Delivery& delivery : *due) {
    const int status = Post(account_, delivery, allow_private_);
    errors::Result<> kept;
    if (status >= 200 && status < 300) {
      kept = Delivered(db_, delivery.id);
    } else if (status == 410) {
      kept = Gone(db_, delivery);
    } else if (delivery.attempts + 1 >= kLastAttempt) {
      logging::Print("federation: dropped a delivery to " + delivery.inbox + " after " +
                     std::to_string(kLastAttempt) + " attempts");
      kept = Delivered(db_, delivery.id);
    } else {
      kept = RetryLater(db_, delivery.id, RetryWaitSeconds(delivery.attempts + 1));
    }
    if (!kept) logging::Print("federation: updating the delivery queue failed: " + kept.error().Message());
  }
}

// The sender keeps references, so `db` and `*account` must outlive it.
std::unique_ptr<Sender> StartSender(sql::DB& db, const Account* account, bool allow_private) {
  if (account == nullptr) return nullptr;
  return std::make_unique<Sender>(db, *account, allow_private);
}

}  // namespace federation
