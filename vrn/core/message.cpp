// Building pipe messages.
#include "vrn/core/message.h"

#include <algorithm>

#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/vrnMsg";

vrnMsg Empty(vrn::MessageKind kind, size_t sequence, size_t length) {
  VRN_ASSERT(length <= vrn::kMessageBodySize);
  return {.word0 = {static_cast<uint8_t>(length), static_cast<uint16_t>(sequence), kind},
          .data = {}};
}

}  // namespace

vrnMsg vrnMsg::Data(size_t sequence, std::span<const std::byte> payload) {
  vrnMsg message = Empty(vrn::MessageKind::kData, sequence, payload.size());
  std::ranges::copy(payload, message.data);
  return message;
}

vrnMsg vrnMsg::Command(size_t sequence, int kind, std::span<const std::byte> arguments) {
  vrnMsg message = Empty(vrn::MessageKind::kCommand, sequence,
                         offsetof(CommandBody, arguments) + arguments.size());
  message.command.kind = kind;
  std::ranges::copy(arguments, message.command.arguments);
  return message;
}

vrnMsg vrnMsg::Buffers(size_t sequence, std::span<CBuffer* const> references,
                       std::span<const std::byte> extra) {
  VRN_ASSERT(references.size() <= vrn::kMaxBuffersPerMessage);
  vrnMsg message =
      Empty(vrn::MessageKind::kBuffers, sequence, offsetof(BufferBody, extra) + extra.size());
  message.buffers.count = references.size();
  std::ranges::copy(references, message.buffers.references);
  std::ranges::copy(extra, message.buffers.extra);
  return message;
}

vrnMsg vrnMsg::Trigger(size_t sequence) {
  return Data(sequence, vrn::BytesOf(vrn::TriggerPayload{}));
}

std::span<CBuffer* const> vrnMsg::References() const {
  if (word0.kind != vrn::MessageKind::kBuffers) return {};
  const int count =
      std::clamp<int>(static_cast<int32_t>(buffers.count), 0, vrn::kMaxBuffersPerMessage);
  return std::span(buffers.references).first(count);
}
