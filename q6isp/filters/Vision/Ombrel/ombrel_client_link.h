// The client's link state, shared by its files: the bus, the receive pool and pipe, the program
// blocks, the registrations of calls and the requests awaiting replies 4 to 6.
//
// The registrations, the pending requests and the blocks are read and written under `lock` by the
// client's task (replies, endpoint set and unset) and by the filters' tasks (requests and calls).
// No callback runs while the lock is held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "ombrelfw/wire/program_link.h"
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "vrn/link/media_bus_types.h"
#include "vrn/os/owned.h"

class CBufferPool;
class CDMediaBusManager;
class CPipe;

struct COmbrelClient::Registration {
  bool used;
  uint32_t procedure;
  uint32_t program;
  Completion done;
  LinkDown down;
  void* context;
  /// A call was sent and its reply 7 has not come: the tag it carries.
  bool awaiting;
  uint32_t tag;
};

struct COmbrelClient::PendingRequest {
  bool used;
  uint16_t reply;  ///< The command of the reply that completes it.
  uint32_t program;
  os::Semaphore answered;
  bool replied;  ///< Set with the signal: false when the link went down first.
  bool done;
};

/// A received message as the bus's task hands it to the client's: the record and the sub-packet.
struct OmbrelReceived {
  /// The sub-packet's fields, its bytes past those zeros.
  ombrel::wire::sOmbrelIpcProgramMsg Message() const;

  sCDMediaBusManagerRecvBufMsg record;
  uint32_t length;  ///< Of the sub-packet, at most sOmbrelIpcProgramMsg::kMaxSize.
  std::byte subPacket[ombrel::wire::sOmbrelIpcProgramMsg::kMaxSize];
};

class COmbrelClient::Link {
 public:
  static constexpr size_t kPendingRequests = 4;
  static constexpr size_t kReceiveBuffers = 16;
  static constexpr int kPipeDepth = 20;
  static constexpr int kBusCommandDepth = 80;
  /// The sub-packet of every request and call.
  static constexpr uint32_t kSubPacketSize = 64;
  static constexpr uint32_t kFirstProperty = 0x6300, kProperties = 0x100;

  struct Counters {
    uint32_t requests, calls, replies, completions, dropped;
  };

  CDMediaBusManager* bus = nullptr;
  CBufferPool* pool = nullptr;
  CPipe* pipe = nullptr;
  os::OwnedMutex lock;

  bool open = false;
  uint32_t endpoint = 0;
  uint32_t session = 0;  ///< Counts the openings of the link.
  std::array<vrn::BusBlock, kProgramBlocks> blocks = {};
  std::array<ombrel::wire::ProgramBlock*, kProgramBlocks> views = {};
  /// One a built-in program id, under the procedure it was registered with.
  std::array<Registration, kProgramBlocks> registrations = {};
  std::array<PendingRequest, kPendingRequests> pending = {};
  std::array<uint32_t, kProperties> properties = {};
  Counters counters = {};

  /// The registration of a pair, or null.
  Registration* Find(uint32_t procedure, uint32_t program);
  /// The buffer of a program's block as the bus names it.
  vrn::BusBuffer BlockBuffer(uint32_t program) const;
};
