// The media bus links service access points (SAPs) on this processor with those on a peer. Its
// messages are small: the data lies in blocks of host memory that one side allocates and the other
// maps, and is never copied.
//
// Every operation is a command for the bus's task, which also serves the rings, once the bus has
// been started. They wait for that task and answer 0 when it has run them; what it refuses, it
// logs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vrn/core/CFilter.h"
#include "vrn/link/BusEndpoint.h"
#include "vrn/link/media_bus_types.h"

class CDMediaBusManager final : public CFilter {
 public:
  static constexpr uint32_t maxEndpoint = 4;
  /// The state of an endpoint that does not exist.
  static constexpr uint32_t kUnknownState = 0xFFFF;
  /// Writing a non-zero value sends a hello on every running endpoint.
  static constexpr uint32_t kPingProperty = 1;

  /// `command_depth` requests may await their answer on each endpoint. With `mask_handles`, a
  /// buffer that the peer sends back is recognised as this side's.
  CDMediaBusManager(const char* name, CObject* parent, int priority, size_t command_depth,
                    bool initialize_rings, bool mask_handles);
  ~CDMediaBusManager() override;

  int IpcEndpointSet(uint32_t endpoint, const vrn::BusEndpointConfig& config);
  /// Frees this side's blocks. The peer's stay mapped until all their buffers have been sent back.
  int IpcEndpointUnset(uint32_t endpoint);
  int GetEndPointState(uint32_t endpoint, uint32_t& state);
  /// Polls every millisecond, without a time-out.
  int WaitUntilEndPointState(uint32_t endpoint, eCDMediaBusEndPointState wanted);

  /// Allocates a block and asks the peer to map it.
  int IpcSharedMemoryMalloc(uint32_t endpoint, size_t size, vrn::BusBlock& block);
  int IpcSharedMemoryFree(uint32_t endpoint, hal::Address address, uint32_t index);

  /// At most 812 bytes of payload and 8 buffers.
  int SendBufMsg(uint32_t endpoint, uint32_t sap_id, std::span<const std::byte> payload,
                 std::span<const vrn::BusBuffer> buffers);
  /// Of two registrations under one id, the first gets the messages.
  int RegSAP(uint32_t endpoint, uint32_t sap_id, vrn::SapCallback callback, void* context);
  int UnRegSAP(uint32_t endpoint, uint32_t sap_id);

  int PropertyWrite(uint32_t id, uint32_t value);
  int PropertyRead(uint32_t id);

  int Info() const override;

  static inline CDMediaBusManager* instance = nullptr;

 private:
  enum Command : int {
    kPropertyWrite = 0,
    kPropertyRead = 1,
    kEndpointSet = 2,
    kEndpointUnset = 3,
    kMalloc = 4,
    kFree = 5,
    kSend = 6,
    kRegisterSap = 7,
    kUnregisterSap = 8,
    kEndpointState = 9,
  };
  struct Property {
    uint32_t id;
    uint32_t value;
  };
  struct Request;

  template <typename Record>
  int Run(Command command, Record&& record);
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;
  void CmdPropertyAccess(Command command, const Property& property);
  void PingPeers();
  static void RunOnEndpoint(Command command, vrn::BusEndpoint& endpoint, Request& request);

  os::OwnedMutex lock_;  ///< Serialises the public operations.
  vrn::BusContext context_;
  std::array<std::optional<vrn::BusEndpoint>, maxEndpoint> endPointCb;
};
