// What I/O objects say to each other: vrnMsg travels by value through pipes, sCIOObjectCmd by
// reference through an object's mailbox. Neither leaves the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "vrn/os/os.h"

class CBuffer;

namespace vrn {

inline constexpr size_t kMessageBodySize = 160;
inline constexpr size_t kCommandArgumentsSize = kMessageBodySize - sizeof(int32_t);
inline constexpr size_t kMaxBuffersPerMessage = 14;
inline constexpr size_t kBufferExtraSize = 40;

enum class MessageKind : uint8_t { kData = 0x01, kBuffers = 0x02, kCommand = 0x04 };

/// The first word of both formats.
struct [[gnu::packed, gnu::aligned(4)]] MessageWord {
  uint8_t length;     ///< Significant bytes of the body.
  uint16_t sequence;  ///< The low bits of the sender's message counter.
  MessageKind kind;
};
static_assert(sizeof(MessageWord) == 4);

/// The data message that asks a filter to run its queued commands.
struct TriggerPayload {
  static constexpr uint64_t kMark = 0xFFFFFFFC;
  uint64_t mark = kMark;
  uint32_t stamp = 0;  ///< Written by the receiver.
  uint32_t reserved = 0;
};

/// A record that may be copied into `kRoom` bytes of a message.
template <typename T, size_t kRoom>
concept Payload = std::is_trivially_copyable_v<T> && sizeof(T) <= kRoom && alignof(T) <= 8;

template <typename T>
std::span<const std::byte> BytesOf(const T& record) {
  return std::as_bytes(std::span(&record, 1));
}

/// The record in the payload, extra area or arguments that a processor was handed. All of them are
/// 8-byte aligned, and what a handler writes into a synchronous command reaches its sender.
template <Payload<kMessageBodySize> T>
T& RecordAt(void* payload) {
  return *static_cast<T*>(payload);
}

}  // namespace vrn

struct vrnMsg {
  struct CommandBody {
    int32_t kind;
    std::byte arguments[vrn::kCommandArgumentsSize];
  };
  struct BufferBody {
    uint64_t count;
    CBuffer* references[vrn::kMaxBuffersPerMessage];  ///< Null entries are skipped.
    std::byte extra[vrn::kBufferExtraSize];
  };

  // A body that does not fit is a failed assertion. vrn::BytesOf turns a record into bytes.
  static vrnMsg Data(size_t sequence, std::span<const std::byte> payload);
  static vrnMsg Command(size_t sequence, int kind, std::span<const std::byte> arguments = {});
  static vrnMsg Buffers(size_t sequence, std::span<CBuffer* const> references,
                        std::span<const std::byte> extra = {});
  /// The data message that CIOObject::IsTrigger recognises.
  static vrnMsg Trigger(size_t sequence);

  /// The buffers of a buffer message; empty for the other kinds.
  std::span<CBuffer* const> References() const;

  vrn::MessageWord word0;
  std::byte reserved[12];
  union {
    std::byte data[vrn::kMessageBodySize];
    CommandBody command;
    BufferBody buffers;
  };
};
static_assert(sizeof(vrnMsg) == 176 && offsetof(vrnMsg, data) == 16);

struct sCIOObjectCmd {
  sCIOObjectCmd() = default;
  sCIOObjectCmd(size_t sequence, int command_kind, size_t argument_size = 0)
      : word{static_cast<uint8_t>(sizeof(kind) + argument_size), static_cast<uint16_t>(sequence),
             vrn::MessageKind::kCommand},
        kind(command_kind) {}

  /// A command whose arguments are a copy of `record`.
  template <vrn::Payload<vrn::kCommandArgumentsSize> T>
  static sCIOObjectCmd With(size_t sequence, int command_kind, const T& record) {
    sCIOObjectCmd command(sequence, command_kind, sizeof(T));
    std::memcpy(command.arguments, &record, sizeof(T));
    return command;
  }

  template <vrn::Payload<vrn::kCommandArgumentsSize> T>
  T& As() {
    return vrn::RecordAt<T>(arguments);
  }
  size_t ArgumentSize() const {
    return word.length > sizeof(kind) ? word.length - sizeof(kind) : 0;
  }

  os::MailHeader header{};
  vrn::MessageWord word{};
  int32_t kind = 0;
  /// Set by Cmd: whether the sender waits, and which task it is (the start-up context may be 0).
  bool synchronous = false;
  os::Task sender = 0;
  alignas(8) std::byte arguments[vrn::kCommandArgumentsSize]{};
};
