// SYNTHETIC DATA. The back-end block's power-on register lists and its co-processor images are the
// maker's; these stand in for them and may be replaced without touching code. The lists keep the
// rows that the block's description gives; every other register of their ranges is 0. The images
// are opaque bytes from a fixed generator.
#include "q6isp/IspEngine/driver/Q8/bes_proc_defaults.h"

#include <array>

namespace bes_defaults {
namespace {

struct Range {
  uint32_t first;
  uint32_t last;
};

constexpr Range kDmaAndPyramidRanges[] = {
    {0xF000, 0xF49C},     {0xF4B0, 0xF4D0},     {0xF4D8, 0xF4F8},     {0xF500, 0xF55C},
    {0x7'4058, 0x7'4064}, {0x7'4070, 0x7'40EC}, {0x7'4038, 0x7'4044},
};
constexpr Range kScalersAndOutputRanges[] = {
    {0x6'4000, 0x6'44BC},
    {0x6'44E4, 0x6'4508},
    {0x9'4738, 0x9'4868},
    {0x9'4E24, 0x9'4F40},
};
/// What the DMA register blocks from 0xF4B0 and from 0x94738 on repeat.
constexpr uint32_t kDmaBlockWords[] = {0x800'0000, 0x8000'0000, 0x01E0'0280, 0x10'0000};
/// 640 x 480, height in the upper half.
constexpr uint32_t kVga = 0x01E0'0280;

constexpr uint32_t DmaAndPyramidValue(uint32_t offset, const Range& range) {
  switch (offset) {
    case 0xF000:
      return 0x7E1;
    case 0xF004:
    case 0xF008:
      return kVga;
    case 0xF010:
    case 0xF018:
      return 0x1'0000;
    case 0x7'4038:
      return 2;
    case 0x7'403C:
      return 8;
    case 0x7'4040:
      return 0x1B;
    case 0x7'4044:
      return 0x20;
    default:
      break;
  }
  if (offset >= 0x7'4058 && offset <= 0x7'40EC) {
    // Every 16 bytes: 0xFD8, 0x916, (0), 0xFEFE from 0x74058.
    constexpr uint32_t kPyramidWords[] = {0, 0xFEFE, 0xFD8, 0x916};
    return kPyramidWords[(offset >> 2) & 3];
  }
  if (offset >= 0xF4B0) return kDmaBlockWords[((offset - range.first) >> 2) & 3];
  return 0;
}

constexpr uint32_t ScalersAndOutputValue(uint32_t offset, const Range& range) {
  switch (offset) {
    case 0x6'4000:
      return 0x7E'27E2;
    case 0x6'4004:
    case 0x6'4008:
      return 0x04A4'0840;  // 2,112 x 1,188.
    case 0x6'44F0:
    case 0x6'44F8:
      return 0x1'0000;  // Unit steps.
    default:
      break;
  }
  if (offset >= 0x9'4738) return kDmaBlockWords[((offset - range.first) >> 2) & 3];
  return 0;
}

template <size_t N, size_t R>
constexpr std::array<Pair, N> Build(const Range (&ranges)[R],
                                    uint32_t (*value)(uint32_t, const Range&)) {
  std::array<Pair, N> pairs{};
  size_t n = 0;
  for (const Range& range : ranges) {
    for (uint32_t offset = range.first; offset <= range.last; offset += 4) {
      pairs[n++] = {offset, value(offset, range)};
    }
  }
  return pairs;
}

template <size_t R>
constexpr size_t Words(const Range (&ranges)[R]) {
  size_t n = 0;
  for (const Range& range : ranges) n += (range.last - range.first) / 4 + 1;
  return n;
}
static_assert(Words(kDmaAndPyramidRanges) == kDmaAndPyramidPairs);
static_assert(Words(kScalersAndOutputRanges) == kScalersAndOutputPairs);

constexpr auto kDmaAndPyramid =
    Build<kDmaAndPyramidPairs>(kDmaAndPyramidRanges, DmaAndPyramidValue);
constexpr auto kScalersAndOutput =
    Build<kScalersAndOutputPairs>(kScalersAndOutputRanges, ScalersAndOutputValue);

template <size_t N>
constexpr std::array<uint8_t, N> Opaque(uint32_t seed) {
  std::array<uint8_t, N> bytes{};
  for (uint8_t& byte : bytes) {
    seed = seed * 1'664'525u + 1'013'904'223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

constexpr auto kWarpMicrocode = Opaque<kWarpMicrocodeBytes>(0x5741'5250);
constexpr auto kSensorMicrocode = Opaque<kSensorMicrocodeBytes>(0x5345'4E53);

}  // namespace

std::span<const Pair, kDmaAndPyramidPairs> DmaAndPyramid() { return kDmaAndPyramid; }
std::span<const Pair, kScalersAndOutputPairs> ScalersAndOutput() { return kScalersAndOutput; }
std::span<const uint8_t, kWarpMicrocodeBytes> WarpMicrocode() { return kWarpMicrocode; }
std::span<const uint8_t, kSensorMicrocodeBytes> SensorMicrocode() { return kSensorMicrocode; }

}  // namespace bes_defaults
