// The offline operations' DMA set-up from a run's buffer slots.
#include "q6isp/IspEngine/Q8/operation_dma.h"

#include <array>

#include "hal/memory.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"

namespace operation_dma {

namespace {
constexpr uint64_t kBlockBytes = 64;
// Formats 0 to 3 have codes above the limit below, so of the table's entries only formats 4 to 7
// get through MappedFormat.
constexpr std::array<uint32_t, 8> kMappedCodes = {20, 16, 21, 17, 4, 3, 2, 1};
constexpr uint32_t kFirstRefusedCode = 5;
}  // namespace

// Format 5 gives code 3 at two bytes a pixel, format 9 lies past the table and gives code 0 at one
// byte, and format 1 gives 16, which is refused.
std::optional<Format> MappedFormat(uint32_t pixelFormat) {
  const uint32_t code = pixelFormat < kMappedCodes.size() ? kMappedCodes[pixelFormat] : 0;
  if (code >= kFirstRefusedCode) return std::nullopt;
  return Format{code, code == 0 ? 1u : 2u};
}

std::optional<Format> VisionFormat(uint32_t pixelFormat) {
  uint32_t code = 0;
  switch (pixelFormat) {
    case 0:
      code = 0;
      break;
    case 1:
    case 4:
      code = 4;
      break;
    case 5:
    case 6:
    case 7:
      code = 8 - pixelFormat;
      break;
    case 2:
    case 3:
      return std::nullopt;
    default:
      code = 0;
      break;
  }
  return Format{code, code == 0 ? 1u : 2u};
}

// With two bytes a pixel, bus address 0x10000046 has remainder 6 and gives block 0x10000040 with
// start pixel 3; 0x10000047 leaves an odd byte and is refused. The bus address must also fit in 32
// bits.
std::optional<Placement> Place(uint64_t address, uint32_t bytesPerPixel) {
  const auto bus = hal::Translate(hal::Address(address));
  if (!bus.has_value() || bus->value() >= (uint64_t{1} << 32)) return std::nullopt;
  const uint64_t remainder = bus->value() % kBlockBytes;
  if (remainder % bytesPerPixel != 0) return std::nullopt;
  return Placement{bus->value() - remainder, static_cast<uint32_t>(remainder / bytesPerPixel)};
}

bool Program(CISPLogicalDMAQ8& dma, const CIspOperationQ8::_sBufferInfo& buffer,
             const Settings& settings) {
  const std::optional<Placement> place = Place(buffer.address, settings.format.bytesPerPixel);
  if (!place.has_value()) {
    // Only the enable changes on a refusal; the other settings keep what the previous run wrote.
    dma.SetEnable(false);
    return false;
  }
  dma.width = static_cast<uint16_t>(settings.width);
  dma.height = static_cast<uint16_t>(settings.height);
  dma.pixelFormat = settings.format.code;
  dma.packType = settings.formatFlag;
  dma.inputFlag = 0;
  dma.address = place->block;
  dma.offsetX = place->startX;
  dma.offsetY = 0;
  dma.ctlMid = 0;
  dma.stride = static_cast<uint16_t>(settings.stride);
  dma.ctlHigh = static_cast<uint8_t>(settings.transfer);
  // Without a line length the DMA keeps the length it already had. The enable comes last, once the
  // other settings are in place.
  if (settings.lineLength.has_value()) dma.length = *settings.lineLength;
  dma.SetEnable(true);
  return true;
}

bool ProgramMapped(CISPLogicalDMAQ8& dma, const CIspOperationQ8::_sBufferInfo& buffer, bool oneLine,
                   bool lengthInWords) {
  const std::optional<Format> format = MappedFormat(buffer.pixelFormat);
  if (!format.has_value()) return false;
  Settings settings{.width = buffer.width,
                    .height = buffer.height,
                    .stride = static_cast<uint32_t>(buffer.stride),
                    .format = *format,
                    .formatFlag = 1,
                    .transfer = 1,
                    .lineLength = std::nullopt};
  // A 10 x 13 buffer becomes one line of 130 pixels with stride 192; the line length is then 130,
  // or 48 when given in words.
  if (oneLine) {
    settings.width = buffer.width * buffer.height;
    settings.height = 1;
    settings.stride = (settings.width + 63) & ~63u;
    settings.lineLength = lengthInWords ? settings.stride / 4 : settings.width;
  }
  return Program(dma, buffer, settings);
}

}  // namespace operation_dma
