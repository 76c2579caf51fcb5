// Steps over the configuration-block driver's handler registry and its line dispatch. A logging
// handler prints "CFG <tag> <status> <source>"; a counting one only counts its calls.
#include <cstdint>

#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CGOCDrv.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CLogger.h"

namespace {

constinit uint64_t counted = 0;

int LoggingHandler(void* context, uint32_t status, eQeltInterruptSource source) {
  CLogger::Log("CFG %u %#x %u\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(context)),
               status, source);
  return 0;
}

int CountingHandler(void*, uint32_t, eQeltInterruptSource) {
  ++counted;
  return 0;
}

/// a: source, b: tag. A logging handler's handle.
uint64_t RegisterStep(uint64_t source, uint64_t tag, uint64_t) {
  return static_cast<uint32_t>(CConfigDrv::Instance()->InterruptRegister(
      static_cast<eQeltInterruptSource>(source), &LoggingHandler,
      reinterpret_cast<void*>(static_cast<uintptr_t>(tag))));
}

/// a: source, b: count. Registers that many counting handlers; the last handle.
uint64_t RegisterCountingStep(uint64_t source, uint64_t count, uint64_t) {
  int handle = 0;
  for (uint64_t i = 0; i < count; ++i) {
    handle = CConfigDrv::Instance()->InterruptRegister(static_cast<eQeltInterruptSource>(source),
                                                       &CountingHandler, nullptr);
  }
  return static_cast<uint32_t>(handle);
}

/// a: handle.
uint64_t UnregisterStep(uint64_t handle, uint64_t, uint64_t) {
  CConfigDrv::Instance()->InterruptUnregister(static_cast<int>(handle));
  return 0;
}

/// a: ISP line. The interrupt manager's entry for it: its result, then the counted calls << 8.
uint64_t ServeStep(uint64_t line, uint64_t, uint64_t) {
  const uint64_t before = counted;
  const int handled =
      CConfigDrv::ISRCallbackWithSource(CConfigDrv::Instance(), static_cast<int>(line));
  return static_cast<uint64_t>(handled) | (counted - before) << 8;
}

/// a: format (0-40). Its bits per pixel; logs "FMT <format> <name>".
uint64_t FormatStep(uint64_t format, uint64_t, uint64_t) {
  const auto f = static_cast<eDMAPixelFormat>(format);
  CLogger::Log("FMT %u %s\n", static_cast<unsigned>(format), CDMADrv::GetDMAPixelFormatString(f));
  return CDMADrv::GetBitsPerPixel(f);
}

/// A block driver with nothing of its own, to show the base's banks.
class TestGOC final : public CGOCDrv {
 public:
  using CGOCDrv::CGOCDrv;
  void Enable(bool) override {}
  void RegionSet(uint32_t, uint32_t, uint32_t, uint32_t) override {}
  void RegionGet(q6isp::wire::sBTRect*) override {}
  void GainSet(eColorChannel, uint16_t) override {}
  void OffsetsSet(eColorChannel, uint32_t, uint32_t) override {}
  void ClipsSet(eColorChannel, uint32_t, uint32_t) override {}
  uint32_t GetLowCount(eColorChannel) override { return 0; }
  uint32_t GetHighCount(eColorChannel) override { return 0; }
};

constexpr uint64_t kGocBank0 = 0x2'2B80'4000, kGocBank1 = 0x2'2B90'4000;

/// a: 1 for two banks, b: the bank then selected (others select nothing). "TestGOC", made anew;
/// the base in use.
uint64_t GocStep(uint64_t twoBanks, uint64_t bank, uint64_t) {
  delete static_cast<TestGOC*>(CObject::GetByName("TestGOC"));
  CGOCDrv* goc =
      twoBanks != 0
          ? new TestGOC("TestGOC", CRoot::Instance(), hal::Window(hal::Address(kGocBank0)),
                        hal::Window(hal::Address(kGocBank1)))
          : new TestGOC("TestGOC", CRoot::Instance(), hal::Window(hal::Address(kGocBank0)));
  goc->RegisterBankSelect(static_cast<eRegisterBankSelection>(bank));
  return goc->RegisterBaseInUse().base().value();
}

constexpr DrvStep kRows[] = {
    {"dmafmt", &FormatStep},       {"goc", &GocStep},
    {"cfgreg", &RegisterStep},     {"cfgcount", &RegisterCountingStep},
    {"cfgunreg", &UnregisterStep}, {"cfgisr", &ServeStep},
};

}  // namespace

DRV_STEPS(configdrv, kRows);
