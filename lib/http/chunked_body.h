#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace http {

// Reads a chunked request body as its bytes arrive and keeps none of its
// framing: chunk extensions and trailer fields are checked, counted and
// dropped, so a connection holds no more than the body itself. Extensions
// and the trailer section together may take `framing_budget` bytes (what the
// request line and headers left of their limit); a chunk size has at most 16
// hex digits; lines end in CR LF.
class ChunkedBody {
 public:
  enum class Status {
    kMore,             // all of the input read; the body goes on
    kDone,             // the body and its trailer section are whole
    kMalformed,        // not chunked framing (400)
    kFramingTooLarge,  // extensions and trailers past the budget (431)
    kBodyTooLarge,     // the chunks' data past the body limit (413)
  };

  ChunkedBody(size_t framing_budget, size_t body_limit) : framing_left_(framing_budget), body_limit_(body_limit) {}

  // Reads from `in`, appending the chunks' data to `body` unless it is null.
  // `used` tells how much of `in` belonged to the body: after kDone the rest
  // is the next request's. Once a status other than kMore is returned, the
  // same status comes back.
  Status Read(std::string_view in, size_t& used, std::string* body);

 private:
  enum class State {
    kSize, kExtension, kSizeEnd, kData, kDataCr, kDataLf, kTrailerStart, kTrailerName, kTrailerValue, kTrailerEnd,
    kLastLf, kDone,
  };
  Status Step(char c);
  bool Spend() { return framing_left_ == 0 ? false : (--framing_left_, true); }

  State state_ = State::kSize;
  Status failed_ = Status::kMore;
  size_t framing_left_;
  size_t body_limit_;
  int size_digits_ = 0;
  uint64_t chunk_left_ = 0;
  uint64_t data_size_ = 0;
};

}  // namespace http
