// The time-code counter of the configuration block and the clocks derived from the system clock.
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"

#include "base/arithmetic.h"
#include "base/bits.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/FE/Q8/CConfigDrvQ8";

/// Register bank 0, where the configuration block begins.
constexpr uint64_t kConfigurationBlockBase = 0x2'2B80'0000;

namespace time_code {
inline constexpr uint64_t kControl = 0x0F0;
inline constexpr uint64_t kLow = 0x0F4;
inline constexpr uint64_t kHigh = 0x0F8;
inline constexpr base::Field kMode{.shift = 0, .width = 4};
inline constexpr base::Bit kEnable{31};
/// The mode that the camera's time stamps assume: 6 MHz.
inline constexpr uint32_t kExpectedMode = 2;
}  // namespace time_code

}  // namespace

CConfigDrvQ8* CConfigDrvQ8::Instance(CObject* parent) {
  if (instance == nullptr) {
    new CConfigDrvQ8("Q8ConfigDrv", parent != nullptr ? parent : CRoot::Instance(),
                     hal::Window(hal::Address(kConfigurationBlockBase)));
  }
  return instance;
}

CConfigDrvQ8::CConfigDrvQ8(const char* name, CObject* parent, hal::Window registers)
    : CObject(name, parent), registers_(registers) {
  instance = this;
}

CConfigDrvQ8::~CConfigDrvQ8() { instance = nullptr; }

void CConfigDrvQ8::TimerConfig(bool enable, uint32_t mode) {
  uint32_t control = registers_.read32(time_code::kControl);
  control = time_code::kMode.with(control, mode);
  registers_.write32(time_code::kControl, time_code::kEnable.with(control, enable));
}

void CConfigDrvQ8::TimeCodeGet(uint32_t* low, uint32_t* high) const {
  const uint32_t mode = Mode();
  if (mode != time_code::kExpectedMode) {
    VRN_ERROR("Isp TimerConfig invalid! %x\n", mode);
  }
  *low = registers_.read32(time_code::kLow);
  *high = registers_.read32(time_code::kHigh);
}

uint32_t CConfigDrvQ8::IspTimestampFrequency() const { return kSystemClockHz >> Mode(); }

void CConfigDrvQ8::IspClockOff() { registers_.clear32(time_code::kControl, time_code::kEnable.mask()); }

uint32_t CConfigDrvQ8::ClockToMicroSecondConvert(uint32_t ticks) const {
  const float nanoseconds_per_tick = 1e9f / static_cast<float>(IspTimestampFrequency());
  return base::SaturateCast<uint32_t>(static_cast<float>(ticks) * nanoseconds_per_tick / 1000.0f);
}

uint32_t CConfigDrvQ8::Mode() const {
  return time_code::kMode.as<uint32_t>(registers_.read32(time_code::kControl));
}
