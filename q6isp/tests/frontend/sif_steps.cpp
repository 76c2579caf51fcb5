// Steps over the sensor interfaces and the configuration driver's sensor-interface words: an
// interface made on its block in either bank order, with the front-end processor that the fixed
// assignment gives a channel, and the channels' connectivity records.
#include <array>
#include <cstdint>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/frontend/frontend_ops.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"

namespace {

using frontend_test::SifOp;
namespace block = q6isp::wire::config_block;

// Interfaces live here between steps, since each step is a separate call from the scenario. A slot
// is null until "sifmake" fills it, and slot 5 is for the one built on an invalid base.
std::array<CSensorInterfaceQ8*, 6> interfaces{};

// Turns a bank number and an offset within the bank into a register window at the absolute
// address.
hal::Window At(uint32_t bank, uint32_t offset) {
  return hal::Window(hal::Address(q6isp::wire::BankBase(bank) + offset));
}

/// a: interface 0-4 (5: a base that is none), b: 1 puts bank 1 first. The index found.
uint64_t MakeStep(uint64_t n, uint64_t swap, uint64_t) {
  // 0xC004 lies inside interface 0's block but is not the start of any interface's block, so the
  // driver finds no index for it. The step then returns 0xFFFFFFFF.
  const uint32_t offset = n < 5 ? block::SensorInterface(static_cast<unsigned>(n)) : 0xC004;
  const uint32_t first = swap != 0 ? 1 : 0;
  // Making an interface again replaces the old one. On first use the slot is null, and deleting
  // null does nothing. n indexes the array directly, so it must be 0 to 5.
  delete interfaces[n];
  // The first window decides which bank the interface works on, and the other bank goes second: a
  // swap of 1 passes bank 1, then bank 0.
  interfaces[n] =
      new CSensorInterfaceQ8("SIF", CRoot::Instance(), At(first, offset), At(1 - first, offset));
  return interfaces[n]->IndexGet();
}

/// a: channel, b: its link kind.
uint64_t ConnectivityStep(uint64_t channel, uint64_t kind, uint64_t) {
  // The cast holds because this image creates the double as its configurator before the harness
  // that runs the steps.
  auto* configurator = static_cast<CSystemConfiguratorDouble*>(CSystemConfigurator::instance);
  configurator->ConnectivityOf(static_cast<unsigned>(channel)).mipi = static_cast<int32_t>(kind);
  return 0;
}

// Runs one operation with fixed arguments, which the scenario's expected words are worked out
// from, so a change here needs the same change there. Calls without a result return 0, and an
// operation not listed returns all ones.
uint64_t Operation(CSensorInterfaceQ8& s, SifOp op, uint64_t arg) {
  const auto a = static_cast<uint32_t>(arg);
  switch (op) {
    case SifOp::kAttach:
      s.AttachFEP(a);
      // The thumbnail DMA's presence is the visible result of attaching and detaching: 1 after a
      // successful attach, 0 after a detach.
      return s.ThumbOutputDMAGet() != nullptr ? 1 : 0;
    case SifOp::kDetach:
      s.DettachFEP();
      return s.ThumbOutputDMAGet() != nullptr ? 1 : 0;
    case SifOp::kDualBank:
      s.EnableFEPDualBankWr(a != 0);
      return 0;
    case SifOp::kCrop:
      s.Crop(10, 20, 300, 200);
      return 0;
    case SifOp::kInput0:
      s.InputSet(0, a);
      return 0;
    case SifOp::kInput5:
      s.InputSet(5, a);
      return 0;
    case SifOp::kBandwidth:
      s.UpdateBandwidth(101, 250);
      return 0;
    case SifOp::kEnable:
      s.Enable(true, false);
      return 0;
    case SifOp::kThumb:
      s.ThumbConfig(true, 640, 480, 320, 240, true);
      s.ThumbDownScaleSet(3, 0x81);
      return 0;
    case SifOp::kTimeCode: {
      uint32_t low = 0, high = 0;
      s.TimeCodeGet(&low, &high);
      return uint64_t{high} << 32 | low;
    }
    case SifOp::kPdm: {
      static CSensorInterface::PDMParams params;
      for (uint32_t i = 0; i < 16; ++i) {
        // All ones in every entry makes each register field show its full width when read back.
        params.first[i] = params.second[i] = params.third[i] = 0xFFFF'FFFF;
      }
      s.PDMSetParams(&params);
      return 0;
    }
    case SifOp::kPreClip: {
      // The four lows and four highs all differ, so a value written to the wrong word would show
      // up.
      uint16_t low[4] = {1, 2, 3, 4}, high[4] = {0xFFF1, 0xFFF2, 0xFFF3, 0xFFF4};
      s.PreClipSet(low, high, 4, 0x3'FFFF);
      return 0;
    }
    case SifOp::kConfig: {
      s.Config(1920, 1080, static_cast<eFEPixelFormat>(5));
      uint32_t info[4];
      s.GetConfigInfo(&info[0], &info[1], &info[2], &info[3]);
      // Only the first two of the four words fit the 64-bit result: info[1] in the upper half and
      // info[0] in the lower.
      return uint64_t{info[1]} << 32 | info[0];
    }
    case SifOp::kBin:
      s.BinConfig(true, 960, 540);
      return 0;
    case SifOp::kInputDmaEnable:
      // An interface on an invalid base has no input channel, and the scenario expects 0 for it
      // instead of a null dereference.
      if (s.InputDMAGet() == nullptr) return 0;
      s.InputDMAGet()->Enable(true);
      return 1;
    case SifOp::kThumbDmaEnable:
      // There is no null check here: the interface must be attached first, as the thumbnail DMA is
      // gone again after a detach.
      s.ThumbOutputDMAGet()->Enable(true);
      return 0;
  }
  return ~0ull;
}

/// a: the operation, b: the interface made by sifmake, c: its argument.
uint64_t OperationStep(uint64_t op, uint64_t n, uint64_t arg) {
  // at() checks the range of n, but the slot must already have been filled by "sifmake", since the
  // pointer is dereferenced straight away.
  return Operation(*interfaces.at(n), static_cast<SifOp>(op), arg);
}

/// The configuration driver's words: a selects the call, b and c its arguments.
uint64_t ConfigStep(uint64_t call, uint64_t b, uint64_t c) {
  CConfigDrvQ8& config = *CConfigDrvQ8::Instance();
  const auto sif = static_cast<unsigned>(b);
  switch (call) {
    case 0:
      // This call takes all 64 bits of c, while the latency factor below is cut to 32 bits.
      config.SensorInterfaceQChainSet(sif, c);
      return 0;
    case 1:
      config.SIFLatencyToleranceFactorSet(sif, static_cast<uint32_t>(c));
      return 0;
    case 2:
      // Calls 2 and 3 ignore b and c. Their two flags are set the opposite way round, so between
      // them each flag is seen both on and off.
      config.SispBWROverride(true, 200, false, 5);
      return 0;
    case 3:
      config.SispLTROverride(false, 1, true, 127);
      return 0;
    default:
      return ~0ull;
  }
}

// The scenario picks steps by these strings, so a renamed step has to be renamed there too.
constexpr DrvStep kRows[] = {
    {"sifmake", &MakeStep},
    {"sifconn", &ConnectivityStep},
    {"sifop", &OperationStep},
    {"cfgsif", &ConfigStep},
};

}  // namespace

DRV_STEPS(sif, kRows);
