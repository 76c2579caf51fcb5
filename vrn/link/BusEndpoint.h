// One endpoint of the media bus: its pair of rings, the access points and blocks on it, and both
// directions of the protocol. Only the bus's task touches it.
//
// Every request takes a tag, which comes back with the peer's answer, or at once if the request is
// not written. No request waits for its answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vrn/core/CFifo.h"
#include "vrn/link/BusBlocks.h"
#include "vrn/link/CIOPRingBuffer.h"
#include "vrn/link/media_bus_types.h"

namespace vrn {

/// What the endpoints of one bus share.
struct BusContext {
  CObject* const owner;
  const size_t command_depth;
  const bool initialize_rings;
  const bool mask_handles;

  uint32_t sequence = 0;
  size_t acked = 0;
  size_t processed = 0;
  size_t failed = 0;
  /// One message at a time is received or built here, off the task's stack.
  std::array<std::byte, wire::kBusMaxMessageSize> message{};
};

class BusEndpoint {
 public:
  enum class PingResult { kSent, kNotSent, kNoTag };

  BusEndpoint(BusContext& bus, uint32_t id, os::Semaphore new_message);

  eCDMediaBusEndPointState state() const { return curState; }
  bool IsRunning() const { return curState == ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_RUNNING; }
  os::Semaphore new_message() const { return new_message_; }

  void CmdIpcEndpointSet(const BusEndpointConfig& config);
  void CmdIpcEndpointUnset();
  BusBlock CmdIpcSharedMemoryMalloc(uint64_t size);
  void CmdIpcSharedMemoryFree(hal::Address address, uint32_t slot);
  void CmdSendBufMsg(uint32_t sap_id, std::span<const std::byte> payload,
                     std::span<const BusBuffer> buffers);
  void CmdRegSAP(uint32_t sap_id, SapCallback callback, void* context);
  void CmdUnRegSAP(uint32_t sap_id);
  PingResult Ping();

  /// Serves all that the peer has written.
  void ProcessEndpointCmd();
  /// Drops what is pending and lets go of the rings.
  void CloseRings();
  int RingInfo(Outputter print) const;

 private:
  struct SapInfo {
    uint32_t sapId;
    bool in_use;
    SapCallback callback;
    void* context;
  };
  using RemapMessage = wire::sCDMediaBusManagerEndPointRemapCmd;
  using BuffersMessage = wire::sCDMediaBusManagerEndPointSendBufMsgCmd;

  int DbgLevelGet() const { return bus_.owner->DbgLevelGet(); }
  bool Require(bool holds, const char* condition) const;
  SapInfo* FindSap(uint32_t sap_id);

  // Requests of this side.
  std::optional<wire::BusHeader> BeginRequest(wire::BusCommand command, size_t length);
  bool WriteRequest(const wire::BusHeader& header, std::span<const std::byte> message);
  bool DescribeBuffers(std::span<const BusBuffer> buffers, BuffersMessage& message);
  void Drain();

  // Requests of the peer. Each answers false when it is malformed or could not be answered.
  void Receive(std::span<const std::byte> message);
  bool Dispatch(wire::BusCommand command, std::span<const std::byte> message);
  bool EndpointCmdHello(std::span<const std::byte> message);
  bool EndpointCmdRemap(std::span<const std::byte> message);
  bool EndpointCmdUnmap(std::span<const std::byte> message);
  bool EndpointCmdSendBufMsg(std::span<const std::byte> message);
  void Deliver(const BuffersMessage& request, std::span<const std::byte> payload);
  template <typename Message>
  bool Answer(Message answer);

  BusContext& bus_;
  const uint32_t id_;
  const os::Semaphore new_message_;
  eCDMediaBusEndPointState curState = ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_IDLE;
  /// From a set that made both rings to the unset that deletes them.
  bool ringBufferCfgDone = false;
  /// Both exist exactly while the endpoint runs.
  std::optional<CIOPRingBuffer> in_;
  std::optional<CIOPRingBuffer> out_;
  CIndexPool tags_;
  std::array<SapInfo, 16> saps_{};
  BusBlocks blocks_;
};

}  // namespace vrn
