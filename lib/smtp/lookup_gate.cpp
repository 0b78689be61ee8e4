/*
 * Limits how many lookups run at once: a send takes a free place or queues a wakeup, and a place
 * given back goes straight to the send that has waited longest.
 */
#include "lib/smtp/detail/lookup_gate.h"

#include <utility>

namespace smtp::detail {

void LookupGate::Release() {
  // The caller holds the mutex. With sends waiting, inFlight stays unchanged because the place
  // passes on.
  if (waiting.empty()) {
    --inFlight;
    return;
  }
  std::shared_ptr<Wakeup> next = std::move(waiting.front());
  waiting.pop_front();
  next->handed = true;
  next->Fire();
}

LookupPlace::~LookupPlace() {
  if (!gate_) return;
  std::lock_guard lock(gate_->mutex);
  gate_->Release();
}

bool EnterGate::await_ready() {
  std::lock_guard lock(gate_->mutex);
  return entered_ = TakeFree();
}

bool EnterGate::await_suspend(std::coroutine_handle<> waiting) {
  wakeup_ = std::make_shared<Wakeup>(io_);
  {
    std::lock_guard lock(gate_->mutex);
    // Tries again under the lock that also queues, or a place freed since await_ready would wake
    // no one.
    if ((entered_ = TakeFree())) return false;
    queued_ = gate_->waiting.insert(gate_->waiting.end(), wakeup_);
  }
  wakeup_->Wait(waiting, deadline_);
  return true;
}

bool EnterGate::await_resume() {
  if (entered_ || wakeup_->Fired()) return true;
  std::lock_guard lock(gate_->mutex);
  if (wakeup_->handed) {
    gate_->Release();  // handed over just as the time ran out
  } else {
    gate_->waiting.erase(queued_);
  }
  return false;
}

bool EnterGate::TakeFree() {
  if (gate_->inFlight >= kMaxLookupsInFlight) return false;
  ++gate_->inFlight;
  return true;
}

}  // namespace smtp::detail
