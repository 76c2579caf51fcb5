// Steps that give a rear camera's core filter a camera module with a status LED: no sensor of
// board 174 has one, so a simulated sensor whose module carries an LED double stands in for the
// camera's sensor while the filter's own device discovery runs again, and the camera's sensor is
// given back afterwards (the LED stays the filter's).
//
//   ldmodule (ch, ratio)  channel ch's core filter runs its discovery with the LED sensor of ch,
//                         and, unless ratio is 0xFFFFFFFF, a colour-calibration section whose
//                         indicator ratio (bytes 9-10) is `ratio`. 1 when the filter's LED is then
//                         ch's double, 0 when not.
//   ldled    (ch, what)   ch's double: 0 brightness, 1 debug mode, 2 and 3 the debug values,
//                         4 correction factor, 5 brightness sets, 6 reads (kNothingYet: none yet).
//   ldput    (ch, value)  the brightness ch's double answers a read with.
#include <array>
#include <cstdint>

#include "q6isp/bases/CStatusLED.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_capture/ld_image.h"

namespace {

constexpr uint64_t kBadArgument = ~uint64_t{0} - 1;
constexpr uint64_t kNothingYet = ~uint64_t{0};
/// A correction factor no calibration gives: nothing set it.
constexpr uint16_t kNoFactor = 0xFFFF;
constexpr uint64_t kNoColorCal = 0xFFFF'FFFF;
/// The rear channels that carry a camera here: the wide camera and the second wide camera.
constexpr uint64_t kRearChannels = 2;

class LedDouble final : public CStatusLED {
 public:
  LedDouble() : CStatusLED("RearLED", nullptr, 0ul) {}
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  void BrightnessManSet(uint16_t value) override {
    brightness = value;
    ++sets;
  }
  void BrightnessManGet(uint16_t* value) override {
    *value = answer;
    ++reads;
  }
  void DebugSet(uint8_t m, uint16_t a, uint16_t b) override {
    mode = m;
    first = a;
    second = b;
  }
  void CorrectionFactorSet(uint16_t value) override { factor = value; }

  uint16_t brightness = 0;
  uint16_t answer = 0;
  uint8_t mode = 0;
  uint16_t first = 0;
  uint16_t second = 0;
  uint16_t factor = kNoFactor;
  uint32_t sets = 0;
  uint32_t reads = 0;
};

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
  CNVStorageColorCal* colorCal = nullptr;
  std::array<uint8_t, CNVStorageColorCal::kSize> colorCalBytes{};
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
    m.led = new LedDouble();
    m.sensor = new LedSensor(m.led);
  }
  m.led->factor = kNoFactor;
  CCaptureFilterFace& face = *filter;
  sCaptureModule& module = face.ModuleGet();
  CDeviceDriver* const own = face.DeviceGet(kDeviceImageSensor);
  CNVStorageColorCal* const ownColorCal = module.colorCal;
  delete m.colorCal;
  m.colorCal = nullptr;
  module.colorCal = nullptr;
  if (ratio != kNoColorCal) {
    m.colorCalBytes[9] = static_cast<uint8_t>(ratio);
    m.colorCalBytes[10] = static_cast<uint8_t>(ratio >> 8);
    m.colorCal = new CNVStorageColorCal("RearColorCal", nullptr, m.colorCalBytes.data(),
                                        CNVStorageColorCal::kSize, 4);
    module.colorCal = m.colorCal;
  }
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
  switch (what) {
    case 0:
      return led->brightness;
    case 1:
      return led->mode;
    case 2:
      return led->first;
    case 3:
      return led->second;
    case 4:
      return led->factor;
    case 5:
      return led->sets;
    case 6:
      return led->reads;
    default:
      return kBadArgument;
  }
}

uint64_t PutStep(uint64_t ch, uint64_t brightness, uint64_t) {
  if (ch >= kRearChannels) return kBadArgument;
  LedDouble* led = modules[ch].led;
  if (led == nullptr) return kNothingYet;
  led->answer = static_cast<uint16_t>(brightness);
  return 0;
}

constexpr DrvStep kSteps[] = {{"ldmodule", ModuleStep}, {"ldled", RecordStep}, {"ldput", PutStep}};

}  // namespace

DRV_STEPS(ld, kSteps);
