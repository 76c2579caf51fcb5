// What the users of the media bus hand to it and get from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/address.h"
#include "vrn/link/CIOPRingBuffer.h"
#include "vrn/wire/media_bus.h"

enum eCDMediaBusEndPointState : uint32_t {
  ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_IDLE = 0,     ///< No rings.
  ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_RUNNING = 1,  ///< Messages flow.
  /// Unset, but users here still hold buffers of the peer's blocks.
  ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_DRAINING = 2,
};

namespace vrn {

/// A buffer inside a block that both sides have mapped.
struct BusBuffer {
  hal::Address address;
  uint64_t size = 0;
  /// The block's slot, with wire::kBusPeerBlock if it is the peer's. A buffer of the peer's is held
  /// until it is sent back.
  uint32_t index = 0;
};

/// A block of this side's. All zeros when it could not be had.
struct BusBlock {
  uint32_t index = 0;
  uint32_t handle = 0;
  hal::Address address;
};

/// Two rings that the host placed, and the door-bell of each.
struct BusEndpointConfig {
  hal::Address readRingBufferAddr;
  uint32_t readRingBufferLen = 0;
  hal::Address writeRingBufferAddr;
  uint32_t writeRingBufferLen = 0;
  /// As the host names it: it is reached through the window of the peers' registers.
  CIOPRingBuffer::RegisterWrite peer_doorbell;
  int interrupt = CIOPRingBuffer::kNoInterrupt;
  CIOPRingBuffer::RegisterWrite acknowledge;  ///< Written when that interrupt is taken.
};

}  // namespace vrn

/// A buffer message as an access point receives it. A buffer that lies in no known block is zeros.
struct [[gnu::packed]] sCDMediaBusManagerRecvBufMsg {
  vrn::BusBuffer Buffer(size_t i) const { return {hal::Address(address[i]), size[i], index[i]}; }

  std::byte reserved[16];
  uint32_t endpoint;
  uint32_t sapId;
  uint32_t bufNbr;
  uint64_t address[vrn::wire::kBusMaxBuffers];
  uint64_t size[vrn::wire::kBusMaxBuffers];
  uint32_t index[vrn::wire::kBusMaxBuffers];
};
static_assert(sizeof(sCDMediaBusManagerRecvBufMsg) == 188);

namespace vrn {

/// Runs in the bus's task, so it must not call the bus: it copies what it needs and hands that on.
using SapCallback = int (*)(const sCDMediaBusManagerRecvBufMsg& message,
                            std::span<const std::byte> payload, void* context);

}  // namespace vrn
