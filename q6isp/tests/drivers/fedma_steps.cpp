// Steps over the front end's DMA channels, on sensor interface 0's output and input channels in
// bank 0, and the lens-shading grid read.
#include <cstdint>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

constexpr uint64_t kOutputChannel = 0x906B4, kInputChannel = 0x900E8;

hal::Window BankWindow(unsigned bank, uint64_t offset) {
  return hal::Window(hal::Address(q6isp::wire::BankBase(bank) + offset));
}

template <typename Channel>
Channel& Make(Channel*& channel, const char* name, uint64_t offset) {
  if (channel == nullptr) {
    channel = new Channel(name, nullptr, BankWindow(0, offset), BankWindow(1, offset));
  }
  return *channel;
}

constinit CDMADrvQ8Dst* output = nullptr;
constinit CDMADrvQ8Src* input = nullptr;

/// Programs every field of the output channel, then prints it. Its compression tile offset.
uint64_t DestinationStep(uint64_t, uint64_t, uint64_t) {
  CDMADrvQ8Dst& dma = Make(output, "SIFDMAOut", kOutputChannel);
  dma.Config(1920, 1080, kDMARaw12, 0, 2);
  dma.DMAConfig(0x8765'4321, 100, 17, 33);
  dma.PixelScaleOffsetConfig(0x13, 0xABCD, false);
  dma.RegionSet(5, 6, 100, 200);
  dma.CmpEnable(true);
  dma.DMACmpConfig(0x1000'0000, 0x1234, 0x1'0000, 0x103);
  (void)dma.Info();
  return dma.DMACmpTileOffsetGet();
}

/// a: the output channel's region, x | y << 16 | width << 32 | height << 48.
uint64_t RegionStep(uint64_t, uint64_t, uint64_t) {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  Make(output, "SIFDMAOut", kOutputChannel).RegionGet(&x, &y, &width, &height);
  return x | uint64_t{y} << 16 | uint64_t{width} << 32 | uint64_t{height} << 48;
}

/// Programs the input channel, printing it before and after it is enabled; then a format with
/// mode 3.
uint64_t SourceStep(uint64_t, uint64_t, uint64_t) {
  CDMADrvQ8Src& dma = Make(input, "SIFDMAIn", kInputChannel);
  dma.Config(640, 480, kDMARaw10, 1, 1);
  dma.DMAConfig(0x2000'0040, 256, 3, 4);
  dma.CompandSet(false, true);
  dma.OffsetSet(7, 8);
  dma.SrcSizeSet(320, 240);
  dma.PixelScaleOffsetConfig(2, 5, true);
  (void)dma.Info();
  dma.Enable(true);
  (void)dma.Info();
  return 0;
}

/// a: format, b: pack, c: mode. ConfigFormat on the input channel.
uint64_t FormatStep(uint64_t format, uint64_t pack, uint64_t mode) {
  Make(input, "SIFDMAIn", kInputChannel)
      .ConfigFormat(static_cast<eDMAPixelFormat>(format), static_cast<eFEPixelPackType>(pack),
                    static_cast<eDMACompandExpandType>(mode));
  return 0;
}

/// a: step of both axes; b: spacing | offset << 16 | start << 32 (both axes); c: endX | endY <<
/// 32. countX | countY << 16 | firstX << 32 | firstY << 48.
uint64_t GridStep(uint64_t step, uint64_t placement, uint64_t end) {
  const auto spacing = static_cast<uint32_t>(placement & 0xFFFF);
  const auto offset = static_cast<uint32_t>(placement >> 16 & 0xFFFF);
  const auto start = static_cast<uint32_t>(placement >> 32);
  uint16_t countX = 0, countY = 0, firstX = 0, firstY = 0;
  GetLSCDMASetting(step, step, spacing, spacing, offset, offset, start, start, end, &countX,
                   &countY, &firstX, &firstY);
  return countX | uint64_t{countY} << 16 | uint64_t{firstX} << 32 | uint64_t{firstY} << 48;
}

constexpr DrvStep kRows[] = {
    {"dmadst", &DestinationStep}, {"dmaregn", &RegionStep}, {"dmasrc", &SourceStep},
    {"dmasfmt", &FormatStep},     {"lscread", &GridStep},
};

}  // namespace

DRV_STEPS(fedma, kRows);
