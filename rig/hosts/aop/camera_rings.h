// The camera's pair of rings on the motion link, as the camera places them in its own memory: the
// hub writes the outbound one and rings the camera's doorbell; the camera writes the inbound one.
#pragma once

#include "rig/hosts/kernel/host_buffers.h"
#include "zizov/wire/camera_link.h"

namespace rig {

/// The rings' description for link 0, to set as its rings property; each ring is `size` bytes.
inline spu::camera_link::IspRingConfig CameraRings(const HostBuffer& outbound,
                                                   const HostBuffer& inbound, uint32_t size) {
  constexpr uint64_t kDoorbellPage = 0x2'2B44'C000, kDoorbellOffset = 0x40;
  constexpr uint32_t kDoorbellValue = 0x5A, kInterrupt = 21;
  spu::camera_link::IspRingConfig config{};
  config.link = 0;
  config.doorbell_address = kDoorbellPage + kDoorbellOffset;
  config.doorbell_value = kDoorbellValue;
  config.outbound_address = outbound.address;
  config.outbound_size = size;
  config.interrupt = kInterrupt;
  config.inbound_address = inbound.address;
  config.inbound_size = size;
  return config;
}

}  // namespace rig
