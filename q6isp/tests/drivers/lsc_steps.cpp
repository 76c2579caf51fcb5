// Steps over statistics pipe 0's lens-shading block and its grid read, in bank 0.
#include <cstdint>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/drivers/FE/Q8/CLSCDrvQ8.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace {

constexpr uint64_t kShadingBlock = 0x20000 + 0xA30, kGridDma = 0x9026C;

hal::Window BankWindow(unsigned bank, uint64_t offset) {
  return hal::Window(hal::Address(q6isp::wire::BankBase(bank) + offset));
}

CLSCDrvQ8& Block() {
  static constinit CLSCDrvQ8* block = nullptr;
  if (block == nullptr) {
    block = new CLSCDrvQ8("LSC", CRoot::Instance(), BankWindow(0, kShadingBlock),
                          BankWindow(1, kShadingBlock), BankWindow(0, kGridDma),
                          BankWindow(1, kGridDma));
  }
  return *block;
}

/// Programs a grid over (200, 200)-(1000, 2000) with intervals of 63, spacing 2 and offset 1,
/// read from 0x30000000, and sizes its read. The region as read back, x | y << 16 | width << 32
/// | height << 48.
uint64_t ProgramStep(uint64_t, uint64_t, uint64_t) {
  CLSCDrvQ8& lsc = Block();
  lsc.Enable(true);
  lsc.ConfigFirstPix(2);
  lsc.RegionSet(201, 202, 1000, 2003);
  lsc.GridIntervalSet(63, 63, 9);
  lsc.GridSpacingSet(2, 2);
  lsc.GridOffsetSet(1, 1);
  lsc.LSCTableSet(0x3000'0000, 0x1'0040);
  lsc.ConfigPixelFormat(4, 1);  // RAW16
  lsc.LSCDMASizeConfig();
  q6isp::wire::sBTRect region{};
  lsc.RegionGet(&region);
  return static_cast<uint32_t>(region.x.get()) |
         uint64_t{static_cast<uint32_t>(region.y.get())} << 16 |
         uint64_t{region.width.get()} << 32 | uint64_t{region.height.get()} << 48;
}

/// a, b: the intervals.
uint64_t IntervalStep(uint64_t x, uint64_t y, uint64_t) {
  Block().GridIntervalSet(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0);
  return 0;
}

/// a: 1 enables, 0 disables. b: a table address for LSCTableSet when c is 1.
uint64_t EnableStep(uint64_t enable, uint64_t address, uint64_t setTable) {
  if (setTable != 0) Block().LSCTableSet(address, 64);
  Block().Enable(enable != 0);
  return 0;
}

constexpr DrvStep kRows[] = {
    {"lscprog", &ProgramStep},
    {"lscintv", &IntervalStep},
    {"lscenab", &EnableStep},
};

}  // namespace

DRV_STEPS(lsc, kRows);
