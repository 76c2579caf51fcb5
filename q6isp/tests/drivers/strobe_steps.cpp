// Steps over the strobe base, through a test strobe on bus 0 that supplies only what every strobe
// must.
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

class TestStrobe final : public CStrobeDriver {
 public:
  TestStrobe()
      : CStrobeDriver("TestStrobe", CSystemConfigurator::instance, hal::Window(),
                      CSystemConfigurator::instance->SMBInstanceGet(0), 0x63) {}
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  void PowerOff() override {}
  void SetStrobe(unsigned int) override {}
  uint32_t DurationGet(unsigned int*, unsigned int*) override { return 0; }
};

constinit CStrobeDriver* strobe = nullptr;

CStrobeDriver& Strobe() {
  if (strobe == nullptr) strobe = new TestStrobe();
  return *strobe;
}

/// a: milliseconds. SetWDTInterval; answers the interval in time-code ticks.
uint64_t IntervalStep(uint64_t milliseconds, uint64_t, uint64_t) {
  Strobe().SetWDTInterval(static_cast<unsigned int>(milliseconds));
  return Strobe().WDTIntervalGet();
}

uint64_t ExpiredStep(uint64_t, uint64_t, uint64_t) { return Strobe().WDTExpired(); }

/// a: 0 LockDown, 1 AllowOn, 2 DenyOn. Answers the lock state (-1 as 0xFFFFFFFF).
uint64_t LockStep(uint64_t action, uint64_t, uint64_t) {
  if (action == 0) Strobe().LockDown();
  if (action == 1) Strobe().AllowOn();
  if (action == 2) Strobe().DenyOn();
  return static_cast<uint32_t>(Strobe().LockStateGet());
}

/// a: the second override word, b, c: the currents set. LED 0 << 16 | LED 1.
uint64_t CurrentStep(uint64_t override, uint64_t led0, uint64_t led1) {
  Strobe().StrobeCurrentSet(static_cast<unsigned short>(led0), static_cast<unsigned short>(led1));
  Strobe().LEDTotalStrobeOverrideSet(0, static_cast<unsigned int>(override));
  unsigned short current0 = 0;
  unsigned short current1 = 0;
  Strobe().StrobeCurrentGet(&current0, &current1);
  return uint64_t{current0} << 16 | current1;
}

/// a: LED, b: limit. The result, then the two main-flash limits above it.
uint64_t MainLimitStep(uint64_t led, uint64_t limit, uint64_t) {
  const uint32_t result = Strobe().LEDMainFlashCurrentLimitSet(static_cast<unsigned short>(led),
                                                               static_cast<unsigned short>(limit));
  return uint64_t{result} |
         uint64_t{Strobe().CurrentLimitGet(CStrobeDriver::kMainFlashLimit0)} << 8 |
         uint64_t{Strobe().MainFlashCurrentLimit1Get()} << 36;
}

constexpr DrvStep kRows[] = {
    {"wdt", &IntervalStep},   {"wdtexp", &ExpiredStep},  {"lock", &LockStep},
    {"strcur", &CurrentStep}, {"mflim", &MainLimitStep},
};

}  // namespace

DRV_STEPS(strobe, kRows);
