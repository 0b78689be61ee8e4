#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace search::detail {

// Documents have at most this many fields: a term's fields in a document are
// one byte of flags.
inline constexpr std::size_t kMaxFields = 8;

// A term's postings are two byte streams of LEB128 numbers.
//   documents: per document holding the term, in ascending order:
//              document (the first as it is, then the gap from the one before),
//              a byte with one bit per field holding it,
//              the term's count in each of those fields
//   positions: per document and field, in the same order: the word positions
//              of the term there, the first as it is, then the gaps
// Scoring reads only the first stream; phrases read the second in step.

void AppendNumber(std::vector<uint8_t>& out, uint32_t value);

// Adds one term's documents in ascending order.
class PostingWriter {
 public:
  // `keys` are one document's occurrences of the term, sorted, each
  // field << 29 | position (see PositionKey).
  void Add(uint32_t document, std::span<const uint32_t> keys);

  uint32_t DocumentCount() const { return documents_count_; }
  uint32_t LastDocument() const { return last_document_; }
  std::vector<uint8_t> documents, positions;

 private:
  uint32_t documents_count_ = 0;
  uint32_t last_document_ = 0;
};

// Appends the documents stream of `later`, whose documents all come after
// `previous`, the last one `out` holds (none: `out` holds no document).
void AppendDocuments(std::vector<uint8_t>& out, const PostingWriter& later, std::optional<uint32_t> previous);

inline constexpr uint32_t kPositionBits = 29;
inline constexpr uint32_t kMaxPosition = (1u << kPositionBits) - 1;
inline constexpr uint32_t PositionKey(std::size_t field, uint32_t position) {
  return static_cast<uint32_t>(field) << kPositionBits | position;
}

// Reads one term's postings forwards.
class PostingCursor {
 public:
  PostingCursor(std::span<const uint8_t> documents, const uint8_t* positions, std::size_t field_count);

  // Moves to the first document, then to the next; false past the last.
  bool Next();
  // Moves forwards to the first document >= `document` (staying where it is
  // when already there); false past the last.
  bool SkipTo(uint32_t document);

  uint32_t document() const { return document_; }
  uint8_t fields() const { return fields_; }
  uint32_t Count(std::size_t field) const { return counts_[field]; }
  // The term's positions in a field of the current document, ascending.
  std::span<const uint32_t> Positions(std::size_t field);

 private:
  void ReadPositions();

  const uint8_t* documents_at_;
  const uint8_t* documents_end_;
  const uint8_t* positions_at_;
  std::size_t field_count_;
  bool started_ = false;
  bool ended_ = false;
  bool positions_read_ = true;    // those of the current document, or there is none
  uint64_t positions_here_ = 0;    // the current document's count of positions
  uint64_t positions_to_skip_ = 0;  // before the current document's
  uint32_t document_ = 0;
  uint8_t fields_ = 0;
  std::array<uint32_t, kMaxFields> counts_{};
  std::array<uint32_t, kMaxFields + 1> position_starts_{};
  std::vector<uint32_t> positions_;
};

}  // namespace search::detail
