// The command record, through which everything reaches a service. It is completed exactly once.
#pragma once

#include <cstdint>
#include <variant>

#include "zizov/SPU/service/bytes.h"
#include "zizov/SPU/service/log.h"
#include "zizov/wire/opcodes.h"

class RunLoop;
class RunLoopEventSource;
class SPUEndpoint;
struct SPUServiceDescriptor;

namespace spu {

/// Who asks: an identity that tells clients apart, and whether the input came from outside the hub.
/// A peer's identity is its endpoint. Any pointer converts to the context of an internal caller.
class Context {
 public:
  constexpr Context() = default;
  constexpr Context(const void* identity) : identity_(identity) {}
  static constexpr Context Peer(const SPUEndpoint* endpoint) { return {endpoint, true}; }

  constexpr const void* identity() const { return identity_; }
  /// True for the host and other processors: no pointer in their input may be followed.
  constexpr bool is_external() const { return external_; }
  /// For passing the request on under another identity.
  constexpr Context ForwardedBy(const void* identity) const { return {identity, external_}; }

 private:
  constexpr Context(const void* identity, bool external)
      : identity_(identity), external_(external) {}

  const void* identity_ = nullptr;
  bool external_ = false;
};

/// The codes of `SPU_service_broadcast`.
namespace broadcast_code {
inline constexpr uint32_t kSensorRateChanged = 1, kSensorTick = 2, kMotion = 4, kSystick = 8,
                          kStreamingStopped = 9, kSmcReady = 10;
}

/// How the receiver of a notification answers it, at once or later.
struct ReplyCallback {
  void (*callback)(void* refcon, uint32_t flags, Bytes reply) = nullptr;
  void* refcon = nullptr;

  explicit operator bool() const { return callback != nullptr; }
  void operator()(uint32_t flags, Bytes reply) const { callback(refcon, flags, reply); }
};

/// What the internal opcodes carry beside their input.
namespace operand {
/// Init, probe, start, system ready and announce.
struct LifeCycle {
  RunLoop* loop;
  SPUServiceDescriptor* descriptor;
};
/// Attached (the endpoint's key), state (an EndpointPower) and connected.
struct Endpoint {
  SPUEndpoint* endpoint;
  uint32_t value;
};
struct Broadcast {
  uint32_t code;
  uint64_t argument;
};
struct Notification {
  uint32_t flags;
  ReplyCallback reply;
};
/// Inbound data and replies: word 3 of the ring record.
struct Inbound {
  uint32_t word3;
};
}  // namespace operand

using Operand =
    std::variant<std::monostate, operand::LifeCycle, operand::Endpoint, operand::Broadcast,
                 operand::Notification, operand::Inbound, RunLoopEventSource*, Pieces>;

}  // namespace spu

struct SPUCommand {
  /// `reply` is valid only during the call.
  using Completion = void (*)(void* refcon, SPUCommand& command, spu::Status status,
                              spu::Bytes reply);

  Completion completion = nullptr;
  void* refcon = nullptr;
  uint32_t opcode = 0;
  spu::Bytes in;  ///< A peer's input is valid only until `dispatchCommand` returns.
  spu::Reply reply;
  spu::Context context;
  spu::Operand operand;

  /// The operand that the opcode calls for. Any other stops the processor.
  template <typename T>
  const T& get() const {
    const T* value = std::get_if<T>(&operand);
    SPU_ASSERT_VALUE(value != nullptr, opcode);
    return *value;
  }
};

/// On success `reply` is copied into the command's reply buffer, as far as it fits, unless it lies
/// there already. A second completion stops the processor.
void SPU_command_complete(SPUCommand* command, spu::Status status, spu::Bytes reply = {});
