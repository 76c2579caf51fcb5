// Steps that give a rear camera's core filter a camera module with a status LED: no sensor of
// board 174 has one, so a simulated sensor whose module carries an LED double stands in for the
// camera's sensor while the filter's own device discovery runs again, and the camera's sensor is
// given back afterwards (the LED stays the filter's).
//
//   ldmodule (ch, ratio)  channel ch's core filter runs its discovery with the LED sensor of ch,
//                         and, unless ratio is kNoColorCal, a colour-calibration section whose
//                         indicator ratio (bytes 9-10) is `ratio`. 1 when the filter's LED is then
//                         ch's double, 0 when not.
//   ldled    (ch, what)   what ch's double recorded (status_led_steps.h's fields; kNothingYet:
//                         no double yet).
//   ldput    (ch, value)  the brightness ch's double answers a read with.
#include <array>
#include <cstdint>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_capture/ld_image.h"
#include "q6isp/tests/support/status_led_double.h"

namespace {

using status_led_test::ColorCalibration;
using status_led_test::LedDouble;

constexpr uint64_t kBadArgument = ~uint64_t{0} - 1;
constexpr uint64_t kNothingYet = ~uint64_t{0};
/// The rear channels that carry a camera here: the wide camera and the second wide camera.
constexpr uint64_t kRearChannels = 2;

/// A simulated sensor whose module carries the LED double.
class LedSensor final : public CImageSensorSimulated {
 public:
  explicit LedSensor(CStatusLED* led)
      : CImageSensorSimulated("RearLedSensor", nullptr, false, ModeTable(640, 480)), led_(led) {}
  CStatusLED* StatusLEDGet() override { return led_; }
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }

 private:
  CStatusLED* led_;
};

struct Module {
  LedDouble* led = nullptr;
  LedSensor* sensor = nullptr;
  ColorCalibration colorCal{"RearColorCal"};
};
constinit std::array<Module, kRearChannels> modules{};

CImageCaptureCore* CoreOf(uint64_t ch) {
  CDSControllerBase* controller = led_test::ChannelController();
  if (controller == nullptr || ch >= kRearChannels) return nullptr;
  const sDSCChannelInfo* info = controller->ChannelInfoGet(ch);
  // The rear channels of this image run the core line.
  return info != nullptr && info->captureFilter != nullptr
             ? static_cast<CImageCaptureCore*>(info->captureFilter)
             : nullptr;
}

uint64_t ModuleStep(uint64_t ch, uint64_t ratio, uint64_t) {
  CImageCaptureCore* filter = CoreOf(ch);
  if (filter == nullptr) return kBadArgument;
  Module& m = modules[ch];
  if (m.led == nullptr) {
    m.led = new LedDouble("RearLED");
    m.sensor = new LedSensor(m.led);
  }
  m.led->FactorClear();
  CCaptureFilterFace& face = *filter;
  sCaptureModule& module = face.ModuleGet();
  CDeviceDriver* const own = face.DeviceGet(kDeviceImageSensor);
  CNVStorageColorCal* const ownColorCal = module.colorCal;
  module.colorCal = m.colorCal.Replace(ratio);
  face.AttachDevice(kDeviceImageSensor, m.sensor);
  module.led = nullptr;
  module.devicesInitialised = 0;
  filter->DevicesDiscover();
  // The camera's own sensor and calibration back; the LED stays.
  face.AttachDevice(kDeviceImageSensor, own);
  module.colorCal = ownColorCal;
  return module.led == m.led ? 1 : 0;
}

uint64_t RecordStep(uint64_t ch, uint64_t what, uint64_t) {
  if (ch >= kRearChannels) return kBadArgument;
  const LedDouble* led = modules[ch].led;
  if (led == nullptr) return kNothingYet;
  return led->Recorded(what).value_or(kBadArgument);
}

uint64_t PutStep(uint64_t ch, uint64_t brightness, uint64_t) {
  if (ch >= kRearChannels) return kBadArgument;
  LedDouble* led = modules[ch].led;
  if (led == nullptr) return kNothingYet;
  led->AnswerSet(static_cast<uint16_t>(brightness));
  return 0;
}

constexpr DrvStep kSteps[] = {{"ldmodule", ModuleStep}, {"ldled", RecordStep}, {"ldput", PutStep}};

}  // namespace

DRV_STEPS(ld, kSteps);
