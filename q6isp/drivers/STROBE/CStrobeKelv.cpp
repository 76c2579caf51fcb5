#include "q6isp/drivers/STROBE/CStrobeKelv.h"

#include <algorithm>

#include "q6isp/drivers/GPIO/CGPIODriverISP.h"
#include "vrn/os/environment.h"

namespace {

/// The driver's device id.
constexpr unsigned short kDeviceId = 26;
/// The first LED's strobe current that the driver reports, mA.
constexpr unsigned short kStrobeCurrent = 80;

uint32_t Platform() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

}  // namespace

CStrobeDriver* CStrobeKelv::IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                       unsigned long) {
  switch (Platform()) {
    case 160:
    case 161:
    case 174:
    case 175:
    case 196:
      return new CStrobeKelv(name, parent, bus);
    default:
      return nullptr;
  }
}

CStrobeKelv::CStrobeKelv(const char* name, CObject* parent, CSMBusController* bus)
    : CStrobeDriver(name, parent, hal::Window(), bus, kDeviceId),
      gpio_(CGPIODriverISP::Instance()) {
  StrobeCurrentSet(kStrobeCurrent, 0);
  SetLEDType(kFlashLEDFrontLine, 0);
}

CStrobeKelv::~CStrobeKelv() = default;

void CStrobeKelv::LineSet(bool level) const {
  if (gpio_ != nullptr) (void)gpio_->GpioSet(strobeGpio_, level);
}

uint32_t CStrobeKelv::Reset() {
  LineSet(false);
  return 0;
}

uint32_t CStrobeKelv::Standby(bool) {
  LineSet(false);
  return 0;
}

void CStrobeKelv::PowerOff() { LineSet(false); }

void CStrobeKelv::SetStrobe(unsigned int) { LineSet(true); }

void CStrobeKelv::SetCCT(unsigned short cct, unsigned int level) {
  preFlashCCTEstimate = cct;
  cct_ = cct;
  setting16 = static_cast<uint16_t>(level);
}

uint32_t CStrobeKelv::gStrLookup(unsigned int, unsigned int) {
  switch (Platform()) {
    case 160:
    case 161:
    case 174:
    case 196:
      return 852;
    case 175:
      return 678;
    default:
      return 256;
  }
}

uint32_t CStrobeKelv::DurationGet(unsigned int* first, unsigned int* second) {
  if (first != nullptr) *first = 220;
  if (second != nullptr) *second = 10;
  return 0;
}

void CStrobeKelv::LEDConvertStrobeRegisterToCurrents(unsigned int, unsigned int* led0,
                                                     unsigned int* led1) {
  if (led0 != nullptr) *led0 = strobeCurrents[0];
  if (led1 != nullptr) *led1 = strobeCurrents[0];
}

void CStrobeKelv::GetWhitePointProjector(unsigned int, float* level, float* warmShare,
                                         eFlashLEDType* type,
                                         sPerModuleLEDCalibData* calibration) const {
  const int32_t c = std::min<int32_t>(std::max<int32_t>(cct_, cctMin_), cctMax_);
  if (level != nullptr) *level = 1.0f;
  if (warmShare != nullptr) {
    *warmShare = 1.0f - static_cast<float>(c - int32_t{cctMin_}) /
                            static_cast<float>(int32_t{cctMax_} - int32_t{cctMin_});
  }
  if (type != nullptr) *type = ledType_;
  if (calibration != nullptr) *calibration = {};
}
