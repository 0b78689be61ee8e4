#include "lib/http/chunked_body.h"

#include <algorithm>

#include "lib/encoding/hex.h"

namespace http {
namespace {

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Field values and extensions: visible bytes, obs-text, space and tab.
bool IsValueChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u == '\t' || (u >= 0x20 && u != 0x7f);
}

}  // namespace

ChunkedBody::Status ChunkedBody::Read(std::string_view in, size_t& used, std::string* body) {
  used = 0;
  if (failed_ != Status::kMore) return failed_;
  if (state_ == State::kDone) return Status::kDone;
  while (used < in.size()) {
    if (state_ == State::kData) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(chunk_left_, in.size() - used));
      if (body) body->append(in.data() + used, take);
      used += take;
      chunk_left_ -= take;
      if (chunk_left_ == 0) state_ = State::kDataCr;
      continue;
    }
    const Status status = Step(in[used++]);
    if (status != Status::kMore) {
      if (status != Status::kDone) failed_ = status;
      return status;
    }
  }
  return Status::kMore;
}

ChunkedBody::Status ChunkedBody::Step(char c) {
  switch (state_) {
    case State::kSize: {
      const int digit = encoding::HexDigitValue(c);
      if (digit >= 0) {
        if (++size_digits_ > 16) return Status::kMalformed;
        chunk_left_ = chunk_left_ * 16 + static_cast<uint64_t>(digit);
        if (chunk_left_ > body_limit_ - data_size_) return Status::kBodyTooLarge;
        return Status::kMore;
      }
      if (size_digits_ == 0) return Status::kMalformed;
      if (c == '\r') {
        state_ = State::kSizeEnd;
        return Status::kMore;
      }
      if (c != ';' && c != ' ' && c != '\t') return Status::kMalformed;
      state_ = State::kExtension;
      return Spend() ? Status::kMore : Status::kFramingTooLarge;
    }
    case State::kExtension:
      if (c == '\r') {
        state_ = State::kSizeEnd;
        return Status::kMore;
      }
      if (!IsValueChar(c)) return Status::kMalformed;
      return Spend() ? Status::kMore : Status::kFramingTooLarge;
    case State::kSizeEnd:
      if (c != '\n') return Status::kMalformed;
      data_size_ += chunk_left_;
      size_digits_ = 0;
      state_ = chunk_left_ == 0 ? State::kTrailerStart : State::kData;
      return Status::kMore;
    case State::kData:
      return Status::kMore;  // read in bulk by Read
    case State::kDataCr:
      if (c != '\r') return Status::kMalformed;
      state_ = State::kDataLf;
      return Status::kMore;
    case State::kDataLf:
      if (c != '\n') return Status::kMalformed;
      state_ = State::kSize;
      return Status::kMore;
    case State::kTrailerStart:
      if (c == '\r') {
        state_ = State::kLastLf;
        return Status::kMore;
      }
      // A line folded onto the previous one, or a field without a name.
      if (!IsTokenChar(c)) return Status::kMalformed;
      state_ = State::kTrailerName;
      return Spend() ? Status::kMore : Status::kFramingTooLarge;
    case State::kTrailerName:
      if (c == ':') {
        state_ = State::kTrailerValue;
      } else if (!IsTokenChar(c)) {
        return Status::kMalformed;
      }
      return Spend() ? Status::kMore : Status::kFramingTooLarge;
    case State::kTrailerValue:
      if (c == '\r') {
        state_ = State::kTrailerEnd;
      } else if (!IsValueChar(c)) {
        return Status::kMalformed;
      }
      return Spend() ? Status::kMore : Status::kFramingTooLarge;
    case State::kTrailerEnd:
      if (c != '\n') return Status::kMalformed;
      state_ = State::kTrailerStart;
      return Spend() ? Status::kMore : Status::kFramingTooLarge;
    case State::kLastLf:
      if (c != '\n') return Status::kMalformed;
      state_ = State::kDone;
      return Status::kDone;
    case State::kDone:
      return Status::kDone;
  }
  return Status::kMalformed;
}

}  // namespace http
