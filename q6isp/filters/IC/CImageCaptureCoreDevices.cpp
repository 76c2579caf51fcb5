// The core capture filter's devices: the slot of each device type, and the discovery of its
// channel's sensor, calibration memory, focus actuator or stabiliser, strobe and LED over the
// discovery both capture lines share (capture_discovery.*), with the core line's row.
#include <optional>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_discovery.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreDevices";

// The discovery object is a temporary built on the filter for a single call, so anything that must
// outlast the call has to be kept in the filter.
capture_discovery::CDeviceDiscovery DiscoveryOf(CCaptureFilterFace& filter) {
  return capture_discovery::CDeviceDiscovery(filter, capture_discovery::kCoreDiscovery);
}

// The downcast is unchecked. It holds because DevicesDiscover hands this function over together
// with a discovery built on a CImageCaptureCore.
void BootTaskSpawn(CCaptureFilterFace& filter) {
  (void)static_cast<CImageCaptureCore&>(filter).SensorBootTaskSpawn();
}

}  // namespace

// Stores the driver in the slot of its type, overwriting the previous pointer without releasing
// it. The casts are unchecked, so the type must match the driver's real class. An empty slot
// counts as an absent device elsewhere: ProcessStart, for one, ends at once without a sensor.
int CImageCaptureCore::AttachDevice(eDeviceType type, CDeviceDriver* driver) {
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
      strobe_ = static_cast<CStrobeDriver*>(driver);
      // The type is cached with the slot and falls back to 0 when a null driver empties it.
      strobeType_ = strobe_ != nullptr ? strobe_->GetLEDType() : 0;
      break;
    case kDeviceLpdp:
      lpdp_ = static_cast<CLPDPQ8*>(driver);
      break;
    case kDeviceFurther:
      further_ = driver;
      break;
    default:
      // An unlisted type changes nothing and still returns 0, so the result does not tell the
      // caller whether a slot was filled.
      break;
  }
  return 0;
}

int CImageCaptureCore::SensorDiscover() {
  return static_cast<int>(DiscoveryOf(*this).SensorDiscover(sensorPowered_ != 0));
}

// The table comes untyped and must point to sFakeSensorProbeRow entries.
int CImageCaptureCore::FakeSensorDiscover(uint64_t index, const char* name, const void* table,
                                          uint32_t fakeId) {
  return static_cast<int>(DiscoveryOf(*this).FakeSensorDiscover(
      index, name, static_cast<const sFakeSensorProbeRow*>(table), fakeId));
}

int CImageCaptureCore::AutoFocusDiscover(uint64_t index, const char* name, const void* table,
                                         unsigned long /*channel*/) {
  return static_cast<int>(
      DiscoveryOf(*this).AutoFocusDiscover(index, name, static_cast<const AutoFocusProbe*>(table)));
}

int CImageCaptureCore::StrobeDiscover(uint64_t index, const char* name) {
  const auto found = static_cast<int>(DiscoveryOf(*this).StrobeDiscover(index, name));
  // Read again whatever the discovery returned, so that the cached type agrees with the slot.
  strobeType_ = strobe_ != nullptr ? strobe_->GetLEDType() : 0;
  return found;
}

int CImageCaptureCore::NVStorageDiscover(uint64_t index, const char* name) {
  return static_cast<int>(DiscoveryOf(*this).NVStorageDiscover(index, name));
}

int CImageCaptureCore::LEDDiscover(uint64_t index, const char* name) {
  return static_cast<int>(DiscoveryOf(*this).LEDDiscover(index, name));
}

int CImageCaptureCore::ProcessNVStorage() {
  DiscoveryOf(*this).ProcessNVStorage();
  return 0;
}

// ProcessReset calls this only while module_.devicesInitialised is 0.
void CImageCaptureCore::DevicesDiscover() {
  DiscoveryOf(*this).DevicesDiscover(&BootTaskSpawn);
  strobeType_ = strobe_ != nullptr ? strobe_->GetLEDType() : 0;
}

// Returns 0 both for the refused real sensor and when nothing was installed; the configuration
// restarts only after an installation.
int CImageCaptureCore::InstallFakeSensor(uint32_t id) {
  if (id == capture_discovery::kRealSensorId) {
    VRN_LOG_AT(DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "restore sensor back is NOT supported yet\n");
    return 0;
  }
  const std::optional<uint64_t> found = DiscoveryOf(*this).FakeSensorInstall(id);
  if (!found) return 0;
  CaptureConfigurationRestart();
  return static_cast<int>(*found);
}

void CImageCaptureCore::CaptureConfigurationRestart() {
  configIndex_ = 0;
  start_.selectorA = -1;
  start_.selectorB = -1;
  // PauseAdvance divides 256,000,000 by this rate to get microseconds, so it counts 1/256 frame
  // per second: 7680 is 30 frames per second (33,333 µs), and 1 is a period of 256 seconds.
  frameRate_ = 1;
  if (sensorInterface_ != nullptr) (void)sensorInterface_->Reset();
  // Without a sensor the sizes stay as they were and the change is not marked.
  if (sensor_ == nullptr) return;
  if (const sCImageSensorConfig* config = sensor_->ConfigGet(0); config != nullptr) {
    outputWidth_ = config->width;
    outputHeight_ = config->height;
    start_.sensorWidth = config->width;
    start_.sensorHeight = config->height;
    // The colour order comes from start_.rawColourOrder, not from the configuration just read.
    captureModeWord_ = q6isp::core_cmd::capture_mode::kColourOrder.with(
        captureModeWord_,
        BayerFirstPixelConvert(static_cast<eFEFirstPixelType>(start_.rawColourOrder)));
    InitProcWindow(config->width, config->height);
  }
  configurationChanged_ = 1;
}

// Covers the same three devices that ReplayDevicesDetach moves to the dummy bus; one added there
// needs its restore here. DetachedDevicesRestore calls it only while busDetached_ is set.
void CImageCaptureCore::BusControllersRestore() {
  if (sensor_ != nullptr) sensor_->SMBusControllerRestore();
  if (focus_ != nullptr) focus_->SMBusControllerRestore();
  if (strobe_ != nullptr) strobe_->SMBusControllerRestore();
}
