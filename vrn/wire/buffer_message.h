// The buffer exchange: the host lends buffers on "BUF_H2T" and gets them back on "BUF_T2H".
//
//   channel   sender   address          length   argument
//   BUF_H2T   host     first plane      tag      pool index
//   BUF_H2T   host     BufferMessage    size     kMessage
//   BUF_H2T   answer   message, or 0    0        kAnswer
//   BUF_T2H   target   BufferMessage    448      kMessage | pin, or kMessage | kUnused
//   BUF_T2H   answer   the same message
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::wire {

inline constexpr size_t kMaxPlanes = 4;
inline constexpr size_t kMaxBuffersPerMessage = 8;
inline constexpr size_t kMaxAttachedBytes = 52;

/// Bits of a slot's argument on the two channels.
namespace buffer_argument {
inline constexpr uint32_t kIndexMask = 0x0FFFFFFF;  ///< Pool index or pin.
inline constexpr uint32_t kMessage = 0x10000000;
inline constexpr uint32_t kUnused = 0x20000000;
inline constexpr uint32_t kAnswer = 0x80000000;
}  // namespace buffer_argument

namespace plane_word {
inline constexpr uint32_t kPayloadMask = 0x0FFFFFFF;
inline constexpr uint32_t kCleaned = 0x40000000;  ///< Cleaned from the firmware's data cache.
}  // namespace plane_word

struct [[gnu::packed, gnu::aligned(4)]] vrnInterProcBuffDescr {
  uint32_t plane_address[kMaxPlanes];
  uint32_t plane_word[kMaxPlanes];
  uint32_t plane_count;  ///< 0 marks an empty descriptor.
  uint32_t pool_index;
  uint64_t tag;  ///< The host's name for the buffer.
};
static_assert(sizeof(vrnInterProcBuffDescr) == 48);

struct vrnInterProcMsgBuff {
  uint32_t count;
  vrnInterProcBuffDescr descriptors[kMaxBuffersPerMessage];
  uint32_t attached_length;
  std::byte attached[kMaxAttachedBytes];  ///< The frame's own message; filled buffers only.
};

enum class BufferMessageKind : uint32_t { kUnused = 1, kFilled = 2 };

struct BufferMessage {
  BufferMessageKind kind;
  vrnInterProcMsgBuff body;
};
static_assert(sizeof(BufferMessage) == 448 && offsetof(BufferMessage, body.descriptors) == 8 &&
              offsetof(BufferMessage, body.attached) == 396);

}  // namespace vrn::wire
