// The strobe base's stored state, its safety state and its watchdog.
#include "q6isp/bases/CStrobeDriver.h"

#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"

namespace {

/// A main-flash limit below this is ignored for LED 1.
constexpr unsigned short kLed1MinimumLimit = 17;

}  // namespace

// Stores the state that strobe drivers share and gives neutral answers for features a driver does
// not override. Limits, currents and the override are plain values here, and none of these methods
// writes to the part. The lock state and the watchdog are also only recorded: LockStateGet and
// WDTExpired report them, and acting on the answer is up to the caller.
CStrobeDriver::CStrobeDriver(const char* name, CObject* parent, hal::Window,
                             CSMBusController* controller, unsigned short address)
    : CDeviceDriverPeripheral(name, parent, static_cast<unsigned long>(address)) {
  busController = controller;
  constructionBusController = controller;
  std::memset(powerRails, 0xFF, sizeof powerRails);
  // This member is static, so constructing another strobe puts the period back to 2 for all of
  // them.
  strobe_hi_period_frames = 2;
}

CStrobeDriver::~CStrobeDriver() = default;

void CStrobeDriver::PowerRailUpdate(const sPowerRailInfo* rails) {
  static_assert(sizeof powerRails == sizeof(sPowerRailInfo));
  // A null record keeps the rails already stored.
  if (rails != nullptr) std::memcpy(powerRails, rails, sizeof powerRails);
}

void CStrobeDriver::LEDConvertStrobeRegisterToCurrents(unsigned int, unsigned int* led0,
                                                       unsigned int* led1) {
  if (led0 != nullptr) *led0 = 0;
  if (led1 != nullptr) *led1 = 0;
}

void CStrobeDriver::LEDTorchCurrentsGet(unsigned short* led0, unsigned short* led1) {
  if (led0 != nullptr) *led0 = 0;
  if (led1 != nullptr) *led1 = 0;
}

void CStrobeDriver::GetWhitePointProjector(unsigned int, float* x, float* y, eFlashLEDType* type,
                                           sPerModuleLEDCalibData* calibration) const {
  if (type != nullptr) *type = eFlashLEDType{};
  if (x != nullptr) *x = 0.0f;
  if (y != nullptr) *y = 0.0f;
  if (calibration != nullptr) *calibration = {};
}

uint32_t CStrobeDriver::LEDMainFlashCurrentLimitSet(unsigned short led, unsigned short limit) {
  if (led == 0) {
    // The limit is 8.8 and the stored word 16.16, so 256 becomes 0x10000, which is kOne.
    currentLimits[kMainFlashLimit0] = uint32_t{limit} << 8;
    // Setting LED 0 puts LED 1 back to 1.0, so a caller that limits both must set LED 0 first.
    currentLimits[kMainFlashLimit1] = kOne;
  } else if (led == 1 && limit >= kLed1MinimumLimit) {
    currentLimits[kMainFlashLimit1] = uint32_t{limit} << 8;
  }
  return limit & 0xFF;
}

uint32_t CStrobeDriver::LEDTotalStrobeOverrideSet(unsigned int first, unsigned int second) {
  // A non-zero second word makes StrobeCurrentGet answer from it; zero brings the stored currents
  // back.
  totalStrobeOverride[0] = first;
  totalStrobeOverride[1] = second;
  return 0;
}

uint32_t CStrobeDriver::IsPDECompatible(ProjectorMode*, eStrobeType* type, unsigned short* first,
                                        unsigned short* second) {
  if (type != nullptr) *type = eStrobeType{};
  if (first != nullptr) *first = 0;
  if (second != nullptr) *second = 0;
  return 0;
}

sPerModuleLEDCalibData CStrobeDriver::LEDCalibrationRecord() const {
  sPerModuleLEDCalibData record{};
  // A stored value of 0x0105 gives version 5 and valid 1. The four floats are copied whatever the
  // flag says, so readers must check it.
  record.version = static_cast<uint8_t>(ledCalibrationValue & 0xFF);
  record.valid = static_cast<uint8_t>(ledCalibrationValue >> 8);
  std::copy(std::begin(ledCalibrationValues), std::end(ledCalibrationValues), record.values);
  return record;
}

void CStrobeDriver::GetLEDPerModuleCalibData(sPerModuleLEDCalibData* record) {
  if (record != nullptr) *record = LEDCalibrationRecord();
}

// Applies from either other state. AllowOn and DenyOn each test for the opposite state first, so
// neither of them leaves lockdown.
void CStrobeDriver::LockDown() { lockState = kLockedDown; }

void CStrobeDriver::AllowOn() {
  if (lockState == kNotAllowed) lockState = kAllowed;
}

void CStrobeDriver::DenyOn() {
  if (lockState == kAllowed) lockState = kNotAllowed;
}

void CStrobeDriver::ResetWDTimer() { wdtResetTime = IspTimeCodeGet(); }

void CStrobeDriver::SetWDTInterval(unsigned int milliseconds) {
  // Milliseconds come from the host: the product is taken in 64 bits and saturated, so that a
  // large interval neither disarms the watchdog nor shortens it.
  const uint64_t ticks = uint64_t{IspTimestampFrequency() / 1000} * milliseconds;
  wdtInterval = static_cast<uint32_t>(std::min<uint64_t>(ticks, UINT32_MAX));
  // Zero means no watchdog, so a non-zero request that rounds down to no ticks is raised to one.
  if (milliseconds != 0 && wdtInterval == 0) wdtInterval = 1;
  // Restarts the count, so that the new interval is not measured from an old reset time.
  ResetWDTimer();
}

uint32_t CStrobeDriver::WDTExpired() {
  if (wdtInterval == 0) return 0;
  // The sum is 64 bits wide and the comparison strict: the exact deadline has not expired yet. The
  // answer stays 1 until a reset or a new interval.
  return wdtResetTime + wdtInterval < IspTimeCodeGet() ? 1 : 0;
}

void CStrobeDriver::StrobeCurrentSet(unsigned short led0, unsigned short led1) {
  strobeCurrents[0] = led0;
  strobeCurrents[1] = led1;
}

void CStrobeDriver::StrobeCurrentGet(unsigned short* led0, unsigned short* led1) const {
  const uint32_t word = totalStrobeOverride[1];
  if (word != 0) {
    // Both halves of the word are added: 0x00400040 gives 128 * 1000 = 128,000, hence 1000 for LED
    // 0 and 500 for LED 1. The largest sum still fits 32 bits.
    const uint32_t sum = ((word >> 16) + (word & 0xFFFF)) * 1000;
    if (led0 != nullptr) *led0 = static_cast<uint16_t>(sum >> 7);
    if (led1 != nullptr) *led1 = static_cast<uint16_t>(sum >> 8);
    return;
  }
  if (led0 != nullptr) *led0 = strobeCurrents[0];
  if (led1 != nullptr) *led1 = strobeCurrents[1];
}
