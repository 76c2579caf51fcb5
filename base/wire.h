// Fields and records as they cross a processor boundary: of a fixed byte order, at any alignment,
// and from bytes that the other side may be rewriting.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace base {

static_assert(std::endian::native == std::endian::little, "both ports are little-endian");

template <typename T>
concept WireType = std::is_trivially_copyable_v<T>;

/// A `T` stored in `kOrder` with no alignment. A record made of these has no padding.
template <WireType T, std::endian kOrder>
class WireField {
 public:
  constexpr WireField() = default;
  constexpr WireField(T value) : bytes_(InOrder(std::bit_cast<Bytes>(value))) {}

  constexpr T get() const { return std::bit_cast<T>(InOrder(bytes_)); }
  constexpr operator T() const { return get(); }

  constexpr WireField& operator+=(T other) { return *this = static_cast<T>(get() + other); }
  constexpr WireField& operator-=(T other) { return *this = static_cast<T>(get() - other); }
  constexpr WireField& operator|=(T other) { return *this = static_cast<T>(get() | other); }
  constexpr WireField& operator&=(T other) { return *this = static_cast<T>(get() & other); }

 private:
  using Bytes = std::array<std::byte, sizeof(T)>;

  static constexpr Bytes InOrder(Bytes bytes) {
    if constexpr (kOrder == std::endian::native) return bytes;
    Bytes reversed{};
    for (size_t i = 0; i < bytes.size(); ++i) reversed[i] = bytes[bytes.size() - 1 - i];
    return reversed;
  }

  Bytes bytes_{};
};

template <typename T>
using Le = WireField<T, std::endian::little>;
template <typename T>
using Be = WireField<T, std::endian::big>;

template <WireType T>
std::span<const std::byte, sizeof(T)> BytesOf(const T& record) {
  return std::as_bytes(std::span<const T, 1>(&record, 1));
}

template <WireType T>
std::span<std::byte, sizeof(T)> WritableBytesOf(T& record) {
  return std::as_writable_bytes(std::span<T, 1>(&record, 1));
}

/// Whether `length` bytes at `offset` lie within `size`, for any values.
constexpr bool Fits(uint64_t offset, uint64_t length, uint64_t size) {
  return offset <= size && length <= size - offset;
}

/// The `length` bytes at `offset`, if all of them lie within `bytes`.
template <typename Byte, size_t kExtent>
constexpr std::optional<std::span<Byte>> Slice(std::span<Byte, kExtent> bytes, uint64_t offset,
                                               uint64_t length) {
  if (!Fits(offset, length, bytes.size())) return std::nullopt;
  return bytes.subspan(offset, length);
}

/// A private copy of the record at `offset`, if it lies within `bytes`.
template <WireType T>
[[nodiscard]] std::optional<T> Load(std::span<const std::byte> bytes, uint64_t offset = 0) {
  if (!Fits(offset, sizeof(T), bytes.size())) return std::nullopt;
  T record;
  std::memcpy(&record, bytes.data() + offset, sizeof(T));
  return record;
}

/// Writes `record` at `offset`; false, with nothing written, if it does not fit.
template <WireType T>
[[nodiscard]] bool Store(std::span<std::byte> bytes, const T& record, uint64_t offset = 0) {
  if (!Fits(offset, sizeof(T), bytes.size())) return false;
  std::memcpy(bytes.data() + offset, &record, sizeof(T));
  return true;
}

/// The record at `offset`, in place; null if it does not fit or is misaligned.
template <WireType T, typename Byte, size_t kExtent>
[[nodiscard]] auto* View(std::span<Byte, kExtent> bytes, uint64_t offset = 0) {
  using Record = std::conditional_t<std::is_const_v<Byte>, const T, T>;
  const bool usable = Fits(offset, sizeof(T), bytes.size()) &&
                      reinterpret_cast<uintptr_t>(bytes.data() + offset) % alignof(T) == 0;
  return usable ? reinterpret_cast<Record*>(bytes.data() + offset) : nullptr;
}

/// Reads an aligned word of shared memory exactly once: check the copy, then use the copy.
template <typename T>
  requires std::is_scalar_v<T>
T ReadOnce(const T& shared) {
  return *static_cast<const volatile T*>(&shared);
}

/// Writes an aligned word of shared memory in one access.
template <typename T>
  requires std::is_scalar_v<T>
void WriteOnce(T& shared, std::type_identity_t<T> value) {
  *static_cast<volatile T*>(&shared) = value;
}

}  // namespace base
