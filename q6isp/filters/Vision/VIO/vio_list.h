// A host list as the VIO filter keeps it: a count, then one byte offset an entry from the list's
// start. Every read goes through a view that knows the list's size, and a list is taken only when
// its header and each of its entries lie inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vio {

/// The bytes of an entry that starts at `entry` with `room` bytes before the list's end; 0 when
/// it does not fit.
using EntryBytes = size_t (*)(const std::byte* entry, size_t room);

class ListView {
 public:
  ListView() = default;
  ListView(const void* bytes, uint32_t size)
      : bytes_(static_cast<const std::byte*>(bytes)), size_(bytes == nullptr ? 0 : size) {}

  /// Whether the count, the offsets and every entry lie inside the list.
  bool Valid(EntryBytes entryBytes) const {
    if (size_ < sizeof(uint32_t)) return false;
    const uint64_t count = Count();
    if (sizeof(uint32_t) * (1 + count) > size_) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t offset = OffsetOf(i);
      if (offset >= size_ || entryBytes(bytes_ + offset, size_ - offset) == 0) return false;
    }
    return true;
  }

  uint32_t Count() const {
    uint32_t count = 0;
    if (size_ >= sizeof count) std::memcpy(&count, bytes_, sizeof count);
    return count;
  }

  /// A copy of `bytes` of entry `position` into `out`, the rest of `out` zero; false when the
  /// entry lies outside the list.
  template <typename T>
  bool Entry(uint32_t position, T& out, size_t bytes = sizeof(T)) const {
    out = {};
    if (position >= Count() || sizeof(uint32_t) * (2 + uint64_t{position}) > size_) return false;
    const uint32_t offset = OffsetOf(position);
    if (offset > size_ || bytes > size_ - offset || bytes > sizeof(T)) return false;
    std::memcpy(&out, bytes_ + offset, bytes);
    return true;
  }

  /// The bytes from entry `position` to the list's end; 0 when it lies outside.
  size_t Room(uint32_t position) const {
    if (position >= Count() || sizeof(uint32_t) * (2 + uint64_t{position}) > size_) return 0;
    const uint32_t offset = OffsetOf(position);
    return offset < size_ ? size_ - offset : 0;
  }

  /// The entry at `position` in place, for the filter's own edits of its copy.
  std::byte* Mutable(uint32_t position, size_t bytes) const {
    if (position >= Count() || sizeof(uint32_t) * (2 + uint64_t{position}) > size_) return nullptr;
    const uint32_t offset = OffsetOf(position);
    if (offset > size_ || bytes > size_ - offset) return nullptr;
    return const_cast<std::byte*>(bytes_ + offset);
  }

 private:
  uint32_t OffsetOf(uint32_t position) const {
    uint32_t offset;
    std::memcpy(&offset, bytes_ + sizeof(uint32_t) * (1 + size_t{position}), sizeof offset);
    return offset;
  }

  const std::byte* bytes_ = nullptr;
  uint32_t size_ = 0;
};

}  // namespace vio
