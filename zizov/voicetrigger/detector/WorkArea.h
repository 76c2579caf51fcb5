// The room at the end of the host's blob, from which a detector takes all its vectors while it is
// built. Nothing is given back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace keyword {

class WorkArea {
 public:
  explicit WorkArea(std::span<std::byte> bytes) : rest_(bytes) {
    std::ranges::fill(bytes, std::byte{});
  }

  /// Points `out` at `count` new objects; false if they do not fit.
  template <typename T>
  [[nodiscard]] bool Take(std::span<T>& out, uint64_t count) {
    const size_t padding = -reinterpret_cast<uintptr_t>(rest_.data()) % alignof(T);
    if (padding > rest_.size() || count > (rest_.size() - padding) / sizeof(T)) return false;
    out = {reinterpret_cast<T*>(rest_.data() + padding), count};
    std::uninitialized_value_construct(out.begin(), out.end());
    rest_ = rest_.subspan(padding + out.size_bytes());
    return true;
  }

 private:
  std::span<std::byte> rest_;
};

}  // namespace keyword
