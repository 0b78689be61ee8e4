#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "internal/dto/page_data.h"
#include "internal/interfaces/cache.h"
#include "lib/record/fields.h"
#include "lib/view/value.h"

namespace cache {

namespace detail {

inline constexpr std::size_t kInlineText = 15;       // what std::string keeps without allocating
inline constexpr std::size_t kAllocationBytes = 16;  // the allocator's header and rounding, per block
inline constexpr std::size_t kSharedBlockBytes = 16 + kAllocationBytes;  // make_shared's counts

// What the allocator takes for a block of `size` bytes: glibc's malloc adds
// an 8-byte header, rounds up to 16 and hands out no less than 32.
constexpr std::size_t BlockBytes(std::size_t size) {
  std::size_t block = (size + 8 + 15) & ~std::size_t{15};
  return block < 32 ? 32 : block;
}

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

}  // namespace detail

// Heap bytes that `value` holds beyond its own size: the characters of a
// long text, a list's elements and what they hold, the texts of a record.
template <class T>
std::size_t HeldBytes(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return value.capacity() > detail::kInlineText ? value.capacity() + 1 + detail::kAllocationBytes : 0;
  } else if constexpr (detail::IsVector<T>::value) {
    if (value.capacity() == 0) return 0;
    std::size_t bytes = value.capacity() * sizeof(typename T::value_type) + detail::kAllocationBytes;
    for (const auto& element : value) bytes += HeldBytes(element);
    return bytes;
  } else if constexpr (record::Record<T>) {
    std::size_t bytes = 0;
    record::ForEachField<T>([&](const auto& field) { bytes += HeldBytes(value.*(field.member)); });
    return bytes;
  } else {
    static_assert(std::is_arithmetic_v<T>, "cache: no size estimate for this type");
    return 0;
  }
}

// Page data as a handler builds it, with the own key of the page and a
// running estimate of the memory it holds. Values are owned (copied or
// moved in), as page data kept in the cache must be.
class NewPage {
 public:
  explicit NewPage(std::string own_key) : own_key_(std::move(own_key)) {}

  template <class T>
  NewPage& Set(std::string key, T&& value) {
    bytes_ += sizeof(std::pair<std::string, view::Value>) + HeldBytes(key) + OwnedBytes(value);
    data_.Set(std::move(key), std::forward<T>(value));
    return *this;
  }

  const dto::PageData& Data() const { return data_; }
  std::size_t Bytes() const { return bytes_; }

  // The page, ready for ICache::Set.
  interfaces::CachePage Finish() && {
    std::size_t bytes = bytes_ + detail::kSharedBlockBytes + sizeof(dto::PageData) + detail::kAllocationBytes;
    return {.own_key = std::move(own_key_),
            .data = std::make_shared<const dto::PageData>(std::move(data_)),
            .bytes = bytes};
  }

 private:
  // What the page data allocates to own `value`: a shared block holding it,
  // and what it holds.
  template <class T>
  static std::size_t OwnedBytes(const T& value) {
    if constexpr (std::is_arithmetic_v<T>) {
      return 0;
    } else if constexpr (std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, std::string>) {
      std::string_view text(value);  // copied into a string of this size
      return detail::kSharedBlockBytes + sizeof(std::string) +
             (text.size() > detail::kInlineText ? text.size() + 1 + detail::kAllocationBytes : 0);
    } else {
      return detail::kSharedBlockBytes + sizeof(T) + HeldBytes(value);
    }
  }

  std::string own_key_;
  dto::PageData data_;
  std::size_t bytes_ = 0;
};

}  // namespace cache
