// One logical DMA of a job, programmed from a buffer's plane: what every block set-up of the flow
// shares.
#pragma once

#include <cstddef>
#include <cstdint>

class CBuffer;
class CISPLogicalDMAManagerQ8;

namespace flow_dma {

/// The direct path's read and write DMAs.
inline constexpr uint32_t kDirectRead = 0xA6, kDirectWrite = 0xB7;

struct Transfer {
  uint32_t id;
  uint8_t compressed = 0;  ///< The DMA's variant: 1 compressed.
  const CBuffer* buffer = nullptr;
  size_t plane = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t format = 0;
  uint32_t pack = 0;
  uint8_t mode = 0;  ///< 1 for the statistics-configuration reads.
  uint32_t cropX = 0;
  uint32_t cropY = 0;
  uint32_t byteOffset = 0;
  uint32_t length = 0;  ///< 0: the plane's size.
};

/// Where a device finds the plane; 0 when the buffer or plane has no memory.
uint64_t DeviceAddressOf(const CBuffer* buffer, size_t plane);
/// Programs and enables the DMA; a missing buffer or plane disables it.
void Program(CISPLogicalDMAManagerQ8* manager, const Transfer& transfer);
void Disable(CISPLogicalDMAManagerQ8* manager, uint32_t id);

/// Two-plane 4:2:0 formats have a chroma plane of half the height.
constexpr uint16_t ChromaHeight(uint32_t format, uint16_t height) {
  return format == 0x14 || format == 0x15 ? static_cast<uint16_t>((height + 1) / 2) : height;
}
constexpr bool IsTwoPlane(uint32_t format) { return format >= 0x12 && format <= 0x15; }

}  // namespace flow_dma
