// One step of a register transfer, as drivers build them and bus controllers encode them. A list of
// them is one transaction on the bus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace spu::bus {

enum class OpType : uint8_t {
  kRead = 1,          ///< `length` bytes into the caller's buffer.
  kWrite = 2,         ///< `length` bytes of data.
  kReadAddress = 3,   ///< The register address before a read.
  kWriteAddress = 4,  ///< The register address before a write.
  kMarker = 5,        ///< Produces nothing on the bus.
  kRawWord = 6,       ///< A raw 24-bit command word of the controller.
};
inline constexpr uint8_t kLastKnownType = 6;

struct TransferOp {
  static constexpr uint8_t kInline = 0xFF;

  union {
    uint64_t value;
    const std::byte* pointer;
  } data;
  uint16_t length;
  uint8_t type;
  uint8_t flags;  ///< Bit 0: `data.value` holds the data itself.
  uint8_t reserved[4];

  static constexpr TransferOp Inline(OpType type, uint64_t value, uint16_t length = 0) {
    return {.data = {.value = value},
            .length = length,
            .type = static_cast<uint8_t>(type),
            .flags = kInline,
            .reserved = {}};
  }
  static TransferOp Pointer(OpType type, const void* data, uint16_t length) {
    return {.data = {.pointer = static_cast<const std::byte*>(data)},
            .length = length,
            .type = static_cast<uint8_t>(type),
            .flags = 0,
            .reserved = {}};
  }

  constexpr OpType kind() const { return static_cast<OpType>(type); }
  constexpr bool is_inline() const { return (flags & 1) != 0; }
  /// The data of a write: inline, at most eight bytes, or the caller's.
  std::span<const std::byte> bytes() const {
    if (!is_inline()) return {data.pointer, length};
    return {reinterpret_cast<const std::byte*>(&data.value), length < 8 ? length : size_t{8}};
  }
};
static_assert(sizeof(TransferOp) == 16 && offsetof(TransferOp, type) == 10);

using TransferList = std::span<const TransferOp>;

}  // namespace spu::bus
