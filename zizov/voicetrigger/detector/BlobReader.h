// Walks one block of the host's blob. A read past its end, or a misaligned array, gives zeros or
// nothing and is remembered, so a parser need only ask once whether all went well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/wire.h"

namespace keyword {

class BlobReader {
 public:
  explicit BlobReader(std::span<const std::byte> bytes) : rest_(bytes) {}

  bool ok() const { return ok_; }
  std::span<const std::byte> rest() const { return rest_; }

  /// The next `count` items, in place.
  template <typename T>
  std::span<const T> Array(uint64_t count) {
    ok_ &= count <= rest_.size() / sizeof(T) &&
           reinterpret_cast<uintptr_t>(rest_.data()) % alignof(T) == 0;
    if (!ok_) return {};
    const std::span items(reinterpret_cast<const T*>(rest_.data()), count);
    rest_ = rest_.subspan(items.size_bytes());
    return items;
  }

  /// A copy of the next item.
  template <typename T>
  T Next() {
    return base::Load<T>(Array<std::byte>(sizeof(T))).value_or(T{});
  }

  /// A copy of the item that ends the block.
  template <typename T>
  T Last() {
    ok_ &= rest_.size() >= sizeof(T);
    return ok_ ? *base::Load<T>(rest_.last(sizeof(T))) : T{};
  }

 private:
  std::span<const std::byte> rest_;
  bool ok_ = true;
};

}  // namespace keyword
