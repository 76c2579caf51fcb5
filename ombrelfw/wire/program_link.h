// The camera's link to the built-in programs: the sub-packet that rides in a media-bus buffer
// message, the shared program block that is always its buffer 0, and the parameter block of a call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "ombrelfw/wire/program.h"
#include "vrn/wire/media_bus.h"

namespace ombrel::wire {

inline constexpr uint32_t kProgramEndpoint = 0, kProgramSap = 0;
/// Ids of built-in programs lie below this.
inline constexpr uint32_t maxProgramServerSupported = 16;

enum class ProgramRequest : uint16_t {
  kDescription = 0,
  kLoad = 1,
  kUnload = 2,
  kCall = 3,
};
/// The reply to a request carries the request's command plus this.
inline constexpr uint16_t kReplyOffset = 4;

/// `sOmbrelIpcProgramMsg`. All bytes that are not named come back unchanged.
struct sOmbrelIpcProgramMsg {
  static constexpr size_t kMaxSize = 68;

  std::byte unread0[2];
  Le<uint16_t> command;
  Le<uint32_t> procedure;  ///< The caller's procedure id; not read.
  Le<uint32_t> subPacketSize;
  std::byte unread12[28];
  Le<uint32_t> programId;  ///< Of the built-in program, for commands 0 to 2.
  Le<uint32_t> tag;        ///< The caller's; not read.
  std::byte unread48[8];
  uint8_t procedureIndex;  ///< Command 3.
  std::byte unread57[7];
};
static_assert(sizeof(sOmbrelIpcProgramMsg) == 64 &&
              offsetof(sOmbrelIpcProgramMsg, programId) == 40 &&
              offsetof(sOmbrelIpcProgramMsg, procedureIndex) == 56);
inline constexpr size_t kShortReply = 48, kCallReply = 64;

struct sOmbrelProgramDescription {
  Le<uint32_t> numIoBuffers;
  Le<uint32_t> reserved;
  sCBryxBufferDescriptor buffers[maxOmbrelIpcProgCallBufNbr];
  Le<uint32_t> version;
  std::byte rest[132];
};
static_assert(sizeof(sOmbrelProgramDescription) == 2704 &&
              offsetof(sOmbrelProgramDescription, version) == 2568);

struct sOmbrelProgramContext {
  Le<uint32_t> programId;
  Le<uint32_t> processId;
  std::byte rest[128];
};
static_assert(sizeof(sOmbrelProgramContext) == 136);

/// Buffer 0 of every request.
struct ProgramBlock {
  sOmbrelProgramDescription description;
  sOmbrelProgramContext context;
};
static_assert(sizeof(ProgramBlock) == 2840 && offsetof(ProgramBlock, context) == 2704);

/// `sOmbrelIpcProgramCallParam`: a call's buffers as the bus gave them, and its sub-packet.
struct sOmbrelIpcProgramCallParam {
  Le<uint32_t> bufNbr;
  Le<uint32_t> reserved;
  Le<uint64_t> address[vrn::wire::kBusMaxBuffers];
  Le<uint64_t> size[vrn::wire::kBusMaxBuffers];
  Le<uint32_t> index[vrn::wire::kBusMaxBuffers];
  sOmbrelIpcProgramMsg message;
};
static_assert(sizeof(sOmbrelIpcProgramCallParam) == 232 &&
              offsetof(sOmbrelIpcProgramCallParam, size) == 72 &&
              offsetof(sOmbrelIpcProgramCallParam, index) == 136 &&
              offsetof(sOmbrelIpcProgramCallParam, message) == 168);

}  // namespace ombrel::wire
