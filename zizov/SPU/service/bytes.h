// Input bytes, gather lists and reply buffers.
#pragma once

#include <cstddef>
#include <span>

#include "base/wire.h"
#include "zizov/wire/status.h"

namespace spu {

using Bytes = std::span<const std::byte>;
using MutableBytes = std::span<std::byte>;
/// A gather list.
using Pieces = std::span<const Bytes>;

/// Copies as much of the pieces as fits and answers how much that was.
size_t Gather(Pieces pieces, MutableBytes out);

/// The value, if the input is exactly one.
template <base::WireType T>
[[nodiscard]] std::optional<T> LoadExactly(Bytes in) {
  return in.size() == sizeof(T) ? base::Load<T>(in) : std::nullopt;
}

/// Room for a reply and how much of it is filled: nothing, until an operation says otherwise.
class Reply {
 public:
  constexpr Reply() = default;
  constexpr explicit Reply(MutableBytes buffer) : buffer_(buffer) {}

  size_t capacity() const { return buffer_.size(); }
  size_t length() const { return length_; }
  Bytes bytes() const { return buffer_.first(length_); }

  /// These four answer kBadArgument, and write nothing, when there is too little room.
  Status SetBytes(Bytes bytes);
  Status AppendBytes(Bytes bytes);
  template <base::WireType T>
  Status Set(const T& value) {
    return SetBytes(base::BytesOf(value));
  }
  template <base::WireType T>
  Status Append(const T& value) {
    return AppendBytes(base::BytesOf(value));
  }

  /// For an operation that fills the room itself, and then says how much.
  MutableBytes buffer() const { return buffer_; }
  void SetLength(size_t length) { length_ = length < capacity() ? length : capacity(); }

 private:
  MutableBytes buffer_;
  size_t length_ = 0;
};

}  // namespace spu

size_t SPU_iovec_length(spu::Pieces pieces);
