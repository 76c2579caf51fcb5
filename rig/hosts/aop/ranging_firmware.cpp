/*
 * Fills host buffers with pseudo-random bytes and describes each in a record, keeping a copy of
 * the bytes so that a caller can compare what arrives.
 */
#include "rig/hosts/aop/ranging_firmware.h"

#include <random>

#include "base/wire.h"
#include "zizov/wire/zerith.h"

namespace rig {

RangingFirmware PlaceRangingFirmware(KernelHost& host, uint32_t seed,
                                     std::span<const RangingSegmentShape> shapes) {
  // One generator serves all the segments, so changing a segment's size also changes the bytes of
  // those after it.
  std::mt19937 random(seed);
  RangingFirmware firmware;
  for (const auto [element_bytes, elements] : shapes) {
    const HostBuffer buffer = host.Allocate(element_bytes * elements);
    for (std::byte& byte : buffer.bytes) byte = std::byte{static_cast<uint8_t>(random())};
    firmware.images.emplace_back(buffer.bytes.begin(), buffer.bytes.end());
    // For the shape {4, 256} the buffer has 1,024 bytes and the boot argument is 256.
    const spu::wire::zerith::ZerithFirmwareSegment segment{
        .address = buffer.address,
        .element_bytes = element_bytes,
        .elements = elements,
        .boot_argument = element_bytes * elements / 4,
        .reserved = 0};
    const auto raw = base::BytesOf(segment);
    firmware.records.insert(firmware.records.end(), raw.begin(), raw.end());
  }
  return firmware;
}

}  // namespace rig
