#include "lib/log/log.h"

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

namespace {

// Standard error made the write end of a pipe for the test's time; the test
// reads the other end.
class PipedStderr {
 public:
  PipedStderr() {
    EXPECT_EQ(::pipe(ends_), 0);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(ends_[1], STDERR_FILENO);
    ::close(ends_[1]);
  }
  ~PipedStderr() {
    Restore();
    ::close(ends_[0]);
  }
  // Standard error as it was: the pipe's write end is closed with it.
  void Restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  // What arrives within `wait_ms` of each read, until the pipe closes or is
  // quiet, or until the first whole line when `one_line`.
  std::string Read(int wait_ms, bool one_line = false) {
    std::string text;
    char buffer[65536];
    for (pollfd p{ends_[0], POLLIN, 0}; ::poll(&p, 1, wait_ms) > 0;) {
      const ssize_t n = ::read(ends_[0], buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
      if (one_line && text.find('\n') != std::string::npos) break;
    }
    return text;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(Log, ALineReachesAPipeWithoutBeingFlushed) {
  PipedStderr piped;
  logging::Print("first line");
  const std::string text = piped.Read(5000, true);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d first line\n)"))) << text;
}

// Nobody reads standard error while lines come: printing goes on at once,
// lines past the queue are dropped, and their number is written once the
// pipe is read again. Every line is either written whole, in order, or
// counted as dropped.
TEST(Log, LinesPastAFullQueueAreDroppedAndCounted) {
  constexpr int kLines = 40000;
  PipedStderr piped;
  const std::string padding(150, 'p');
  for (int i = 0; i < kLines; ++i) logging::Print("line " + std::to_string(i) + " " + padding);
  std::string text;
  std::thread reader([&] { text = piped.Read(10000); });
  logging::Flush();
  piped.Restore();
  reader.join();

  const std::regex written(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d line (\d+) p+)");
  const std::regex dropped(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (\d+) log lines dropped: .*)");
  long lines = 0, lost = 0, last = -1;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    std::smatch match;
    if (std::regex_match(line, match, written)) {
      EXPECT_GT(std::stol(match[1]), last) << line;
      last = std::stol(match[1]);
      ++lines;
    } else if (std::regex_match(line, match, dropped)) {
      lost += std::stol(match[1]);
    } else {
      ADD_FAILURE() << "not a whole line: " << line.substr(0, 200);
    }
  }
  EXPECT_EQ(start, text.size()) << "the text ends inside a line";
  EXPECT_GT(lost, 0);
  EXPECT_GT(lines, 0);
  EXPECT_EQ(lines + lost, kLines);
}

TEST(LogDeathTest, FatalWritesWhatIsQueuedThenEndsWithStatus1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (int i = 0; i < 100; ++i) logging::Print("queued " + std::to_string(i));
        logging::Fatal("the end");
      },
      testing::ExitedWithCode(1), "queued 0\n(.*\n)*.* queued 99\n.* the end\n$");
}

}  // namespace
