// The classic filter's companion devices: the slot of each device type.
#include <optional>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_discovery.h"
#include "q6isp/filters/IC/capture_face.h"
#include "vrn/core/CLogger.h"

// Stores a driver in the slot of its type, for the null tests that the rest of the filter makes
// before it uses a device. The static casts check nothing at run time, so the caller must pair
// each type with a driver of the matching class. Passing null empties a slot.
int CImageCaptureQ3::AttachDevice(eDeviceType type, CDeviceDriver* driver) {
  switch (type) {
    case kDeviceI2C:
      bus_ = static_cast<CSMBusController*>(driver);
      break;
    case kDeviceMipi:
      mipi_ = static_cast<CMipiCsi2*>(driver);
      break;
    case kDeviceSensorController:
      sensorInterface_ = static_cast<CSensorInterface*>(driver);
      break;
    case kDeviceSifDmaIn:
      sifInputDma_ = static_cast<CDMADrv*>(driver);
      break;
    case kDeviceDmaOut:
      sifOutputDma_ = static_cast<CDMADrv*>(driver);
      break;
    case kDeviceImageSensor:
      sensor_ = static_cast<CImageSensor*>(driver);
      break;
    case kDeviceFocus:
      focus_ = static_cast<CAutoFocusDevice*>(driver);
      break;
    case kDeviceStrobe:
      // The strobe's LED type tells the projectors (4 and 5) and the time-of-flight emitter
      // (12) from the flash LEDs.
      strobe_ = static_cast<CStrobeDriver*>(driver);
      // A null driver also resets the type to 0, so no LED type outlives the strobe it was read
      // from.
      strobeType_ = strobe_ != nullptr ? strobe_->GetLEDType() : 0;
      break;
    case kDeviceLpdp:
      lpdp_ = static_cast<CLPDPQ8*>(driver);
      break;
    // This slot keeps the plain base pointer, so no class is assumed for the driver here.
    case kDeviceFurther:
      frontEndDevice_ = driver;
      break;
    // An unlisted type changes no slot, yet the caller still gets 0: the result does not tell
    // whether a driver was stored.
    default:
      break;
  }
  return 0;
}

// ---- Discovery, over the Q8 layer's face ----

namespace {
constexpr char kLogSource[] = "./q6isp/filters/IC/CImageCaptureQ3Devices";
}  // namespace

// Builds a short-lived discovery object over this filter and the classic settings, as the other
// discovery members do; the object itself carries nothing from one call to the next. The power
// flag is reduced to a bool.
int CImageCaptureQ3::SensorDiscover() {
  capture_discovery::CDeviceDiscovery discovery(*this, capture_discovery::kClassicDiscovery);
  return static_cast<int>(discovery.SensorDiscover(sensorPowered_ != 0));
}

// The table arrives untyped and is read as sFakeSensorProbeRow entries, so the caller must pass
// rows of that type.
int CImageCaptureQ3::FakeSensorDiscover(uint64_t index, const char* name, const void* table,
                                        uint32_t fakeId) {
  capture_discovery::CDeviceDiscovery discovery(*this, capture_discovery::kClassicDiscovery);
  return static_cast<int>(discovery.FakeSensorDiscover(
      index, name, static_cast<const sFakeSensorProbeRow*>(table), fakeId));
}

// The table must hold AutoFocusProbe entries; the channel argument is ignored.
int CImageCaptureQ3::AutoFocusDiscover(uint64_t index, const char* name, const void* table,
                                       unsigned long /*channel*/) {
  capture_discovery::CDeviceDiscovery discovery(*this, capture_discovery::kClassicDiscovery);
  return static_cast<int>(
      discovery.AutoFocusDiscover(index, name, static_cast<const AutoFocusProbe*>(table)));
}

int CImageCaptureQ3::StrobeDiscover(uint64_t index, const char* name) {
  capture_discovery::CDeviceDiscovery discovery(*this, capture_discovery::kClassicDiscovery);
  return static_cast<int>(discovery.StrobeDiscover(index, name));
}

int CImageCaptureQ3::NVStorageDiscover(uint64_t index, const char* name) {
  capture_discovery::CDeviceDiscovery discovery(*this, capture_discovery::kClassicDiscovery);
  return static_cast<int>(discovery.NVStorageDiscover(index, name));
}

int CImageCaptureQ3::LEDDiscover(uint64_t index, const char* name) {
  capture_discovery::CDeviceDiscovery discovery(*this, capture_discovery::kClassicDiscovery);
  return static_cast<int>(discovery.LEDDiscover(index, name));
}

// Returns 0 whatever the discovery does, so callers learn nothing of its outcome.
int CImageCaptureQ3::ProcessNVStorage() {
  capture_discovery::CDeviceDiscovery discovery(*this, capture_discovery::kClassicDiscovery);
  discovery.ProcessNVStorage();
  return 0;
}

// FSMReset calls this first on set-up and on reset, before it tests sensor_.
void CImageCaptureQ3::DevicesDiscover() {
  capture_discovery::CDeviceDiscovery discovery(*this, capture_discovery::kClassicDiscovery);
  discovery.DevicesDiscover(nullptr);
}

// Returns 0 both for the real sensor's id, which is refused, and for an id that cannot be
// installed. Otherwise the 64-bit result is narrowed to int.
int CImageCaptureQ3::InstallFakeSensor(uint32_t id) {
  if (id == capture_discovery::kRealSensorId) {
    VRN_LOG_AT(DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "restore sensor back is NOT supported yet\n");
    return 0;
  }
  capture_discovery::CDeviceDiscovery discovery(*this, capture_discovery::kClassicDiscovery);
  const std::optional<uint64_t> found = discovery.FakeSensorInstall(id);
  // Leaving here keeps the present capture configuration, since the restart below is for a newly
  // installed sensor.
  if (!found) return 0;
  CaptureConfigurationRestart();
  return static_cast<int>(*found);
}

// Goes back to configuration 0 and takes the raw frame size from it. Without a sensor, or when it
// has no configuration 0, the index is still reset but the old width and height stay.
void CImageCaptureQ3::CaptureConfigurationRestart() {
  sCaptureLineState& line = lineState_;
  line.configIndex = 0;
  if (sensorInterface_ != nullptr) sensorInterface_->Reset();
  if (sensor_ == nullptr) return;
  if (const sCImageSensorConfig* config = sensor_->ConfigGet(0); config != nullptr) {
    line.rawWidth = config->width;
    line.rawHeight = config->height;
  }
}
