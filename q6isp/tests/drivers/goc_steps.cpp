// Steps over a gain-offset-clip block: statistics pipe 0's black-level stage, in both banks.
#include <cstdint>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/drivers/FE/Q8/CGOCDrvQ8.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace {

constexpr uint64_t kBlackLevelStage = 0x20000 + 0x250;

CGOCDrvQ8& Block() {
  static constinit CGOCDrvQ8* block = nullptr;
  if (block == nullptr) {
    block = new CGOCDrvQ8("BLCGOC", CRoot::Instance(),
                          hal::Window(hal::Address(q6isp::wire::BankBase(0) + kBlackLevelStage)),
                          hal::Window(hal::Address(q6isp::wire::BankBase(1) + kBlackLevelStage)));
  }
  return *block;
}

/// a: bank. Programs the block in that bank; its region as read back, x | y << 16 | width <<
/// 32 | height << 48.
uint64_t ProgramStep(uint64_t bank, uint64_t, uint64_t) {
  CGOCDrvQ8& goc = Block();
  goc.RegisterBankSelect(static_cast<eRegisterBankSelection>(bank));
  goc.Enable(true);
  goc.RegionSet(5, 6, 101, 99);
  goc.GainSet(2, 0x1234);
  goc.OffsetsSet(1, 0x2'0040, 0x1'FFFF);
  goc.ClipsSet(3, 0x2'ABCD, 0x1'2345);
  q6isp::wire::sBTRect region{};
  goc.RegionGet(&region);
  return static_cast<uint32_t>(region.x.get()) |
         uint64_t{static_cast<uint32_t>(region.y.get())} << 16 |
         uint64_t{region.width.get()} << 32 | uint64_t{region.height.get()} << 48;
}

/// a: channel. The low count | the high count << 32.
uint64_t CountStep(uint64_t channel, uint64_t, uint64_t) {
  const auto c = static_cast<eColorChannel>(channel);
  return Block().GetLowCount(c) | uint64_t{Block().GetHighCount(c)} << 32;
}

/// a: 1 enables, 0 bypasses.
uint64_t EnableStep(uint64_t enable, uint64_t, uint64_t) {
  Block().Enable(enable != 0);
  return 0;
}

constexpr DrvStep kRows[] = {
    {"gocprog", &ProgramStep},
    {"goccount", &CountStep},
    {"gocenab", &EnableStep},
};

}  // namespace

DRV_STEPS(goc, kRows);
