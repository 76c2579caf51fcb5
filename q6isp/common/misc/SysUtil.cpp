// The time base and the chip's identity, over the configuration block's registers.
#include "q6isp/common/misc/SysUtil.h"

#include "base/arithmetic.h"
#include "base/bits.h"
#include "base/time.h"
#include "hal/cpu.h"
#include "hal/registers.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/CDualStreamControllerBase.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/common/misc/SysUtil";

/// The chip's identification word: major in the high half, minor in the low.
constexpr hal::Window kConfigurationBlock{hal::Address(q6isp::wire::config_block::kBase)};
// A word of 0x000901D4 splits into major 9 here and minor 0x1D4 below, the pair that ChipIDGet and
// ChipRevGet decide on.
constexpr base::Field kMajor{.shift = 16, .width = 16};
constexpr base::Field kMinor{.shift = 0, .width = 16};

/// ISP_delay waits for this many time-code counts a millisecond, less a margin.
constexpr int32_t kDelayCountsPerMs = 6000;
constexpr int32_t kDelayMargin = 600;

void LogUnsupportedChip() {
  if (CLogger::errorEnabled) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "Pre-Faskel is not supported !!!");
  }
}

}  // namespace

// Both halves come from one driver call and are then joined: high 1 and low 2 give 0x1'0000'0002.
uint64_t IspTimeCodeGet() {
  uint32_t low = 0;
  uint32_t high = 0;
  CConfigDrvQ8::Instance()->TimeCodeGet(&low, &high);
  return base::Join32(high, low);
}

uint64_t IspTimeStampGet(uint64_t) { return IspTimeCodeGet(); }

// The instance pointer is tested on each call and nothing is cached, so the source moves to the
// configurator as soon as one exists.
uint32_t IspTimestampFrequency() {
  if (CSystemConfigurator* configurator = CSystemConfigurator::instance) {
    return configurator->IspTimestampFrequency();
  }
  return CConfigDrvQ8::Instance()->IspTimestampFrequency();
}

void IspClockOff() {
  if (CSystemConfigurator* configurator = CSystemConfigurator::instance) {
    configurator->IspClockOff();
    return;
  }
  CConfigDrvQ8::Instance()->IspClockOff();
}

uint32_t ClockToMicroSecondConvert(uint32_t ticks) {
  if (CSystemConfigurator* configurator = CSystemConfigurator::instance) {
    return configurator->ClockToMicroSecondConvert(ticks);
  }
  return CConfigDrvQ8::Instance()->ClockToMicroSecondConvert(ticks);
}

uint32_t IspSensorInputClockInit(uint32_t port, uint32_t frequency, bool flag) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr) return 0;
  return static_cast<uint32_t>(configurator->IspSensorInputClockInit(port, frequency, flag));
}

// The result is 0 whether or not a configurator took the request, so it cannot tell a caller that
// a clock was stopped.
uint32_t IspSensorInputClockOff(uint32_t port) {
  if (CSystemConfigurator* configurator = CSystemConfigurator::instance) {
    configurator->IspSensorInputClockOff(port);
  }
  return 0;
}

uint32_t SensorInputClockGet(uint64_t port) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  return configurator != nullptr ? configurator->SensorInputClockGet(static_cast<uint32_t>(port))
                                 : 0;
}

// The value passes through whole microseconds first, so a fraction of a microsecond is already
// lost before the division.
float ClockToSecondConvert(uint32_t ticks) {
  return static_cast<float>(ClockToMicroSecondConvert(ticks)) / 1e6f;
}

// Scaling before dividing keeps the precision: at 6 MHz, 9 counts are 1.5 microseconds and come
// out as 1.
uint64_t IspTimeCodeToMicroSeconds(uint64_t timeCode) {
  return base::MultiplyDivide(timeCode, 1'000'000, IspTimestampFrequency());
}

uint64_t IspTimeCodeToMilliSeconds(uint64_t timeCode) {
  return base::MultiplyDivide(timeCode, 1'000, IspTimestampFrequency());
}

// The start is read before the kernel sleep so that the sleep itself counts towards the target;
// single-tick sleeps then make up whatever is left.
void ISP_delay(uint32_t, int32_t ms) {
  const uint32_t start = base::Low32(IspTimeCodeGet());
  KS_delay(SELFTASK, ms);
  // For 10 ms the target is 59,400 counts. The product must fit in 32 signed bits, so ms may be at
  // most 357,913. With ms at 0 the target is negative and the loop below does not run.
  const int32_t target = ms * kDelayCountsPerMs - kDelayMargin;
  // The unsigned subtraction survives a wrap of the low word: from 0xFFFFFFF0 to 0x10 is 0x20
  // counts.
  while (static_cast<int32_t>(base::Low32(IspTimeCodeGet()) - start) < target) {
    KS_delay(SELFTASK, 1);
  }
}

uint64_t SystemCounterMicroSecondGet() { return hal::Counter().count() / base::kTicksPerMicro; }

uint32_t ChipIDGet() {
  const uint32_t major =
      kMajor.as<uint32_t>(kConfigurationBlock.read32(q6isp::wire::config_block::kIdentification));
  // Majors 8 to 11 become 9 to 12. The fallback answer 2 is not among the chips that
  // TunableManager::Create accepts.
  if (major >= 8 && major <= 11) return major + 1;
  LogUnsupportedChip();
  return 2;
}

uint32_t ChipRevGet() {
  const uint32_t word = kConfigurationBlock.read32(q6isp::wire::config_block::kIdentification);
  const uint32_t major = kMajor.as<uint32_t>(word);
  const uint32_t minor = kMinor.as<uint32_t>(word);
  switch (major) {
    case 10:
    case 11:
      return 0;
    case 8:
      // The two tests run opposite ways: here a single minor gives revision 1, while for major 9 a
      // single minor gives revision 0.
      return minor == 0x1C9 ? 1 : 0;
    case 9:
      return minor != 0x1D4 ? 1 : 0;
    default:
      // The 0 returned here equals a supported chip's revision 0; only ChipIDGet's 2 tells them
      // apart.
      LogUnsupportedChip();
      return 0;
  }
}

ISPCTimeProfiler::ISPCTimeProfiler(const char* name, CObject* parent, int depth)
    : CTimeProfiler(name, parent, depth,
                    {.read = IspTimeCodeGet,
                     .frequency = IspTimestampFrequency,
                     .to_microseconds = ClockToMicroSecondConvert}) {}

// The cast from void* is unchecked, so the pointer registered must have been a
// CDualStreamControllerBase pointer when it was converted.
void suspendWrapper(void* controller, bool resumed) {
  static_cast<CDualStreamControllerBase*>(controller)->SuspendHook(resumed ? 1 : 0);
}
