#include "lib/search/detail/postings.h"

namespace search::detail {
namespace {

uint32_t ReadNumber(const uint8_t*& at) {
  uint32_t value = 0;
  for (int shift = 0;; shift += 7) {
    uint8_t byte = *at++;
    value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// Steps over `count` numbers.
const uint8_t* SkipNumbers(const uint8_t* at, uint64_t count) {
  while (count > 0) {
    if ((*at++ & 0x80) == 0) --count;
  }
  return at;
}

}  // namespace

void AppendNumber(std::vector<uint8_t>& out, uint32_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<uint8_t>(value));
}

void PostingWriter::Add(uint32_t document, std::span<const uint32_t> keys) {
  AppendNumber(documents, documents_count_ == 0 ? document : document - last_document_);
  last_document_ = document;
  ++documents_count_;

  std::array<uint32_t, kMaxFields> counts{};
  uint8_t fields = 0;
  for (uint32_t key : keys) {
    uint32_t field = key >> kPositionBits;
    fields |= static_cast<uint8_t>(1u << field);
    ++counts[field];
  }
  documents.push_back(fields);
  for (std::size_t field = 0; field < kMaxFields; ++field) {
    if (counts[field] > 0) AppendNumber(documents, counts[field]);
  }

  uint32_t previous_key = 0;
  bool first_in_field = true;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && keys[i] >> kPositionBits != keys[i - 1] >> kPositionBits) first_in_field = true;
    uint32_t position = keys[i] & kMaxPosition;
    AppendNumber(positions, first_in_field ? position : position - (previous_key & kMaxPosition));
    previous_key = keys[i];
    first_in_field = false;
  }
}

void AppendDocuments(std::vector<uint8_t>& out, const PostingWriter& later, std::optional<uint32_t> previous) {
  const uint8_t* at = later.documents.data();
  const uint8_t* end = at + later.documents.size();
  if (previous && at != end) AppendNumber(out, ReadNumber(at) - *previous);  // the first, as a gap
  out.insert(out.end(), at, end);
}

PostingCursor::PostingCursor(std::span<const uint8_t> documents, const uint8_t* positions, std::size_t field_count)
    : documents_at_(documents.data()),
      documents_end_(documents.data() + documents.size()),
      positions_at_(positions),
      field_count_(field_count) {}

bool PostingCursor::Next() {
  // The positions stream is only walked when a phrase asks for positions.
  if (!positions_read_) positions_to_skip_ += positions_here_;
  positions_read_ = true;
  if (documents_at_ == documents_end_) {
    ended_ = true;
    return false;
  }
  uint32_t gap = ReadNumber(documents_at_);
  document_ = started_ ? document_ + gap : gap;
  started_ = true;
  fields_ = *documents_at_++;
  positions_here_ = 0;
  for (std::size_t field = 0; field < field_count_; ++field) {
    counts_[field] = (fields_ >> field & 1) != 0 ? ReadNumber(documents_at_) : 0;
    positions_here_ += counts_[field];
  }
  positions_read_ = false;
  return true;
}

bool PostingCursor::SkipTo(uint32_t document) {
  if (ended_) return false;
  if (started_ && document_ >= document) return true;
  while (Next()) {
    if (document_ >= document) return true;
  }
  return false;
}

std::span<const uint32_t> PostingCursor::Positions(std::size_t field) {
  if (!positions_read_) ReadPositions();
  return std::span<const uint32_t>(positions_).subspan(position_starts_[field],
                                                        position_starts_[field + 1] - position_starts_[field]);
}

void PostingCursor::ReadPositions() {
  positions_at_ = SkipNumbers(positions_at_, positions_to_skip_);
  positions_to_skip_ = 0;
  positions_.clear();
  for (std::size_t field = 0; field < field_count_; ++field) {
    position_starts_[field] = static_cast<uint32_t>(positions_.size());
    uint32_t position = 0;
    for (uint32_t i = 0; i < counts_[field]; ++i) {
      uint32_t gap = ReadNumber(positions_at_);
      position = i == 0 ? gap : position + gap;
      positions_.push_back(position);
    }
  }
  position_starts_[field_count_] = static_cast<uint32_t>(positions_.size());
  positions_read_ = true;
}

}  // namespace search::detail
