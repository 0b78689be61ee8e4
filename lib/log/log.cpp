#include "lib/log/log.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace logging {
namespace {

void WriteAll(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

std::string Stamped(std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  size_t stamp_len = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line;
  line.reserve(stamp_len + message.size() + 1);
  line.append(stamp, stamp_len).append(message).push_back('\n');
  return line;
}

// The queue and its writer thread. One per process, made on the first line
// and never destroyed: lines may come from anywhere until the process ends,
// static destructors included. A normal exit writes what is queued first.
class Writer {
 public:
  static Writer& Get() {
    static Writer* writer = [] {
      auto* made = new Writer;
      // Bounded: standard error may be a pipe nobody reads any more.
      std::atexit([] { Get().Flush(std::chrono::seconds(2)); });
      return made;
    }();
    return *writer;
  }

  void Push(std::string line) {
    {
      std::lock_guard lock(mutex_);
      if (queued_lines_.size() >= kQueueLines || queued_bytes_ + line.size() > kQueueBytes) {
        ++dropped_;
        return;
      }
      queued_bytes_ += line.size();
      queued_lines_.push_back(std::move(line));
      ++pushed_;
    }
    work_.notify_one();
  }

  // Waits at most `limit` for the lines queued before the call.
  void Flush(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    const uint64_t target = pushed_;
    written_.wait_for(lock, limit, [&] { return done_ >= target; });
  }

  // Writes the queued lines and `last` from the calling thread, after a
  // batch the writer thread is writing, and never returns the lock.
  void WriteAndHold(std::string last) {
    writing_.lock();
    std::lock_guard lock(mutex_);
    std::string text;
    for (const std::string& line : queued_lines_) text += line;
    text += last;
    WriteAll(text);
  }

 private:
  Writer() : thread_([this] { Run(); }) { thread_.detach(); }

  void Run() {
    std::vector<std::string> batch;
    std::string text;
    for (;;) {
      uint64_t dropped = 0, upto = 0;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return !queued_lines_.empty() || dropped_ > 0; });
      }
      // Held from taking the batch until it is written, so that Fatal writes
      // after it, never in place of it.
      std::unique_lock hold(writing_);
      {
        std::lock_guard lock(mutex_);
        batch.swap(queued_lines_);
        queued_bytes_ = 0;
        dropped = dropped_;
        dropped_ = 0;
        upto = pushed_;
      }
      text.clear();
      for (const std::string& line : batch) text += line;
      if (dropped > 0) {
        text += Stamped(std::to_string(dropped) +
                        " log lines dropped: standard error was not read as fast as they came");
      }
      WriteAll(text);
      hold.unlock();
      batch.clear();
      if (text.capacity() > kQueueBytes) std::string().swap(text);
      {
        std::lock_guard lock(mutex_);
        done_ = upto;
      }
      written_.notify_all();
    }
  }

  std::mutex mutex_;  // the queue and the counts
  std::condition_variable work_, written_;
  std::vector<std::string> queued_lines_;
  size_t queued_bytes_ = 0;
  uint64_t dropped_ = 0;
  uint64_t pushed_ = 0;  // lines queued so far
  uint64_t done_ = 0;    // of those, the ones written
  std::mutex writing_;   // held while a batch is written
  std::thread thread_;
};

}  // namespace

void Print(std::string_view message) { Writer::Get().Push(Stamped(message)); }

void Flush() { Writer::Get().Flush(std::chrono::hours(24)); }

void Fatal(std::string_view message) {
  Writer::Get().WriteAndHold(Stamped(message));
  std::_Exit(1);
}

}  // namespace logging
