// The lens-shading block's words and its grid read.
#include "q6isp/drivers/FE/Q8/CLSCDrvQ8.h"

#include "base/bits.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"

namespace {

// These are byte offsets from the block's base, written as word index times 4, so the region's end
// corner, word 4, is at byte 16.
constexpr uint64_t kBypassWord = 0, kRegionStartWord = 3 * 4, kRegionEndWord = 4 * 4;
constexpr uint64_t kFirstPixelWord = 5 * 4, kStepXWord = 6 * 4, kStepYWord = 7 * 4;
constexpr uint64_t kSpacingWord = 8 * 4, kOffsetXWord = 9 * 4, kOffsetYWord = 10 * 4;

constexpr base::Bit kBypass{0};
constexpr base::Field kFirstPixel{.shift = 0, .width = 2};
constexpr base::Field kCornerX{.shift = 0, .width = 13}, kCornerY{.shift = 16, .width = 13};
constexpr uint32_t kCornerMask = ~3u;
constexpr base::Field kSpacingX{.shift = 0, .width = 2}, kSpacingY{.shift = 16, .width = 2};
constexpr base::Field kGridOffset{.shift = 0, .width = 29};
constexpr uint32_t kStrideMask = 0xFFFF;
constexpr eDMACompandExpandType kNoCompander = 0;

// Packs a corner with x in bits 0-12 and y in bits 16-28 after dropping the low two bits of each,
// so (10, 7) becomes (8, 4), the word 0x00040008.
uint32_t Corner(uint32_t x, uint32_t y) {
  return static_cast<uint32_t>(kCornerX.of(x & kCornerMask) | kCornerY.of(y & kCornerMask));
}

/// The low 32 bits of 2^32 / (interval + 1).
uint32_t Step(uint32_t interval) {
  // The sum is taken in 64 bits so that the largest interval cannot wrap to a divisor of 0. An
  // interval of 3 gives 2^32 / 4 = 0x40000000.
  return static_cast<uint32_t>((uint64_t{1} << 32) / (uint64_t{interval} + 1));
}

}  // namespace

CLSCDrvQ8::CLSCDrvQ8(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1,
                     hal::Window dma0, hal::Window dma1)
    : CLSCDrv(name, parent, bank0, bank1, dma0, dma1),
      gridDma(new CDMADrvQ8Src("LSCDMA", this, dma0, dma1)) {
  // The inherited pointer and gridDma name the same channel, so a change to one has to be made to
  // the other.
  dma = gridDma;
}

void CLSCDrvQ8::Enable(bool enable) {
  RegisterBaseInUse().update32(kBypassWord, kBypass, !enable);
  // Enabling does not restart the grid read. After a disable, LSCTableSet has to be called again
  // with a non-zero address.
  if (!enable) gridDma->Enable(false);
}

void CLSCDrvQ8::ConfigFirstPix(uint32_t pixel) {
  RegisterBaseInUse().update32(kFirstPixelWord, kFirstPixel, pixel);
}

void CLSCDrvQ8::RegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  RegisterBaseInUse().write32(kRegionStartWord, Corner(x0, y0));
  RegisterBaseInUse().write32(kRegionEndWord, Corner(x1, y1));
}

// The result is what the block holds, not what was asked for. After RegionSet(8, 4, 650, 484) the
// end x reads back as 648, so the region is 640 by 480 at (8, 4).
void CLSCDrvQ8::RegionGet(q6isp::wire::sBTRect* region) {
  const uint32_t start = RegisterBaseInUse().read32(kRegionStartWord);
  const uint32_t end = RegisterBaseInUse().read32(kRegionEndWord);
  const auto x0 = kCornerX.as<uint32_t>(start);
  const auto y0 = kCornerY.as<uint32_t>(start);
  region->x = static_cast<int32_t>(x0);
  region->y = static_cast<int32_t>(y0);
  region->width = kCornerX.as<uint32_t>(end) - x0;
  region->height = kCornerY.as<uint32_t>(end) - y0;
}

void CLSCDrvQ8::GridIntervalSet(uint32_t x, uint32_t y, uint32_t) {
  RegisterBaseInUse().write32(kStepXWord, Step(x));
  RegisterBaseInUse().write32(kStepYWord, Step(y));
}

void CLSCDrvQ8::GridOffsetSet(uint32_t x, uint32_t y) {
  RegisterBaseInUse().update32(kOffsetXWord, kGridOffset, x);
  RegisterBaseInUse().update32(kOffsetYWord, kGridOffset, y);
}

// Both spacings share one word, so they are merged into a single read and a single write and take
// effect together.
void CLSCDrvQ8::GridSpacingSet(uint32_t x, uint32_t y) {
  uint32_t value = RegisterBaseInUse().read32(kSpacingWord);
  value = kSpacingX.with(value, x);
  RegisterBaseInUse().write32(kSpacingWord, kSpacingY.with(value, y));
}

void CLSCDrvQ8::LSCTableSet(uint64_t address, uint32_t stride) {
  // The base and stride go in before the channel is enabled, so it does not start on the previous
  // table. The stride keeps its low 16 bits.
  gridDma->DMAConfigBaseStride(address, stride & kStrideMask);
  gridDma->Enable(address != 0);
}

void CLSCDrvQ8::ConfigPixelFormat(uint32_t format, uint32_t pack) {
  gridDma->ConfigFormat(static_cast<eDMAPixelFormat>(format), pack, kNoCompander);
}

void CLSCDrvQ8::RegisterBankSelect(eRegisterBankSelection bank) {
  // The block and its grid channel have to change bank together, because LSCDMASizeConfig reads
  // one and programs the other.
  banks.Select(bank);
  gridDma->RegisterBankSelect(bank);
}

// Reads its inputs back from the registers, so the region, intervals, offsets and spacings of the
// bank in use have to be set before this is called.
void CLSCDrvQ8::LSCDMASizeConfig() {
  const hal::Window& block = RegisterBaseInUse();
  const uint32_t start = block.read32(kRegionStartWord);
  const uint32_t end = block.read32(kRegionEndWord);
  const uint32_t spacing = block.read32(kSpacingWord);
  // The end corner travels as one 64-bit value, x in the low half and y in the high half.
  const uint64_t endXY = kCornerX.in(end) | kCornerY.in(end) << 32;
  uint16_t countX = 0, countY = 0, firstX = 0, firstY = 0;
  GetLSCDMASetting(
      block.read32(kStepXWord), block.read32(kStepYWord), kSpacingX.as<uint32_t>(spacing),
      kSpacingY.as<uint32_t>(spacing), kGridOffset.as<uint32_t>(block.read32(kOffsetXWord)),
      kGridOffset.as<uint32_t>(block.read32(kOffsetYWord)), kCornerX.as<uint32_t>(start),
      kCornerY.as<uint32_t>(start), endXY, &countX, &countY, &firstX, &firstY);
  gridDma->SrcSizeSet(countX, countY);
  gridDma->OffsetSet(firstX, firstY);
}
