// The property rows that do more than store a value: device resets and injections, the projector's
// words, the bus selection, split phase detection and the HDR-ratio request.
#include <algorithm>
#include <cstring>

#include "base/bits.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureQ3";

namespace bits = q6isp::ic_property_bits;

/// Split phase-detection states: off, switch-off requested, on, switch-on requested.
enum SplitPDState : uint32_t {
  kSplitPDOff = 0,
  kSplitPDOffRequested = 1,
  kSplitPDOn = 2,
  kSplitPDOnRequested = 3
};

/// Devices that property 0x541 resets.
enum DeviceResetTarget : uint32_t {
  kResetBus = 0,
  kResetMipi = 1,
  kResetSensor = 5,
  kResetProjector = 7,
  kResetLpdp = 8,
  kResetPowerSupply = 10,
};

/// The fake MIPI error's timer: 200 ms plus 20 ms times a pseudo-random 0 to 9.
constexpr uint32_t kFakeMipiBaseNs = 200'000'000;
constexpr uint32_t kFakeMipiStepNs = 20'000'000;

/// The sample generator of the C standard, so that a run depends on nothing outside the image.
uint32_t NextRandom() {
  static uint32_t next = 1;
  next = next * 1'103'515'245u + 12'345u;
  return (next / 65'536u) % 32'768u;
}

/// The torch levels that the debug print word's bit 19 switches between.
constexpr unsigned kTorchDebugOn = 4;
constexpr unsigned kTorchDebugOff = 5;

/// The kind word of a sensor that boots from the host.
constexpr uint32_t kBootedSensorKind = 1;

/// The HDR-ratio request's update flags: exposure, analogue gain, ISP gain, frame length.
constexpr uint16_t kHdrRatioUpdateFlags = 0x1E;

}  // namespace

bool CImageCaptureQ3::ProjectorAttached() const {
  return q6isp::projector::CaptureProjector::IsProjector(strobe_);
}

CTOFSensor* CImageCaptureQ3::TimeOfFlightSensor() const {
  return sensor_ != nullptr && sensor_->TofCapableGet() ? static_cast<CTOFSensor*>(sensor_)
                                                        : nullptr;
}

uint32_t CImageCaptureQ3::PropertyProjectorGuard() {
  if (ProjectorAttached()) (void)strobe_->SpecialFn(1, q6isp::kProjectorGuardWord, 0, 1000);
  return 0;
}

uint32_t CImageCaptureQ3::PropertyMipiErrorInject(uint32_t count) {
  if (focus_ == nullptr) {
    // As the MIPI receiver's callback does.
    os::Signal(SemaphoreGet(eICSemaphore::kMipiError));
    return 0;
  }
  CISPTimer*& timer = ispTimers_[kFocusTimer];
  if (timer == nullptr && CSystemConfigurator::instance != nullptr) {
    timer = CSystemConfigurator::instance->ISPTimerGet();
  }
  if (timer == nullptr) return 0;
  const uint32_t period = kFakeMipiBaseNs + kFakeMipiStepNs * (NextRandom() % 10);
  (void)timer->Start(period, static_cast<int>(count), &CImageCaptureQ3::FakeMipiErrCallBack, this,
                     static_cast<eTrigger>(0), kExternalTriggerSource3,
                     static_cast<eExternalTriggerEdge>(0));
  return 0;
}

uint32_t CImageCaptureQ3::PropertyMetaDataSection(uint32_t id, bool write) {
  if (id >= q6isp::capture::kHostMetaSectionCount) return 0;
  const bool enabled = HostMetaLayoutGet().Enabled(id);
  if (!write) return enabled ? 1 : 0;
  (void)HostMetaSectionEnable(id, !enabled);
  return 0;
}

uint32_t CImageCaptureQ3::PropertyHdrRatio(uint32_t ratio, bool write) {
  if (!write) return sensor_ != nullptr ? sensor_->HdrRatioGet() : 0;
  const q6isp::sMetaData* frame = FrameRecordGet();
  if (frame == nullptr) return 0;
  // The frame's exposure result is the first 8,008 bytes from its exposure section.
  static_assert(offsetof(q6isp::sMetaData, exposure) + sizeof(hdrRatioRequest_) <=
                sizeof(q6isp::sMetaData));
  std::memcpy(&hdrRatioRequest_, &frame->exposure, sizeof hdrRatioRequest_);
  hdrRatioRequest_.core.hdrExposureRatio = static_cast<uint16_t>(ratio);
  hdrRatioRequest_.core.status = kHdrRatioUpdateFlags;
  (void)AEUpdateSplitAndEnque(&hdrRatioRequest_.core, false, nullptr, nullptr, nullptr);
  return 0;
}

uint32_t CImageCaptureQ3::PropertyFrameSkipping(uint32_t value, bool write) {
  if (!write) return frameSkip_.interval;
  if (!ProjectorAttached() || value == 0) {
    frameSkip_.interval = static_cast<uint16_t>(value);
    frameSkip_.working = static_cast<uint16_t>(value);
    frameSkip_.counter = 0;
    return 0;
  }
  // With a projector the value selects the control table's filler entry; a change rebuilds a
  // table that exists, under the table lock.
  projector.FillerCountSet(static_cast<uint8_t>(value - 1));
  return 0;
}

uint32_t CImageCaptureQ3::PropertyOisCalibration(uint32_t value) {
  if (sensor_ == nullptr) return 0;
  if (sensor_->OisCalFudgeFactorSet(static_cast<float>(value) / 256.0f) != 0) return 0;
  q6isp::sOisCalData record{};
  (void)sensor_->OisCalDataGet(&record);
  auto* model = static_cast<COisModelDrv*>(oisModel_);
  if (ois_ != nullptr && model != nullptr) {
    (void)ois_->OisCalibrationDataSet(&record);
    model->SetCalibrationData(&record);
  }
  return 0;
}

uint32_t CImageCaptureQ3::PropertyWarmStartKeep(uint32_t value, bool write) {
  if (!write) return capture_.keepValues;
  capture_.keepValues = value != 0 ? 1 : 0;
  if (value == 0) capture_.warmStart.valid = false;
  return 0;
}

uint32_t CImageCaptureQ3::PropertyBioCapReplay() {
  static constexpr char kBioCapStore[] = "/BioCap";
  static constexpr uint32_t kBioCapFrames = 10;
  storeReplay_.path = kBioCapStore;
  storeReplay_.source = 0;
  storeReplay_.secondWord = 0;
  storeReplay_.frameCount = kBioCapFrames;
  if (CFSM::Get(fsm_) == ic_fsm::kFrameDone) {
    (void)CFSM::PostCallback(fsm_, ic_fsm::kNextFrame);
    storeReplay_.requested = 1;
    CmdDeferringRequest();
  }
  return 0;
}

uint32_t CImageCaptureQ3::PropertyDeviceReset(uint32_t device) {
  switch (static_cast<DeviceResetTarget>(device)) {
    case kResetBus:
      if (bus_ != nullptr) (void)bus_->Reset();
      break;
    case kResetMipi:
      if (mipi_ != nullptr) (void)mipi_->Reset();
      break;
    case kResetLpdp:
      if (lpdp_ != nullptr) (void)lpdp_->Reset();
      break;
    case kResetPowerSupply:
      if (CPowerSupply::instance != nullptr) (void)CPowerSupply::instance->Reset();
      break;
    case kResetSensor:
      SensorBootReset();
      break;
    case kResetProjector:
      if (ProjectorAttached()) strobe_->Resume();
      break;
  }
  return 0;
}

void CImageCaptureQ3::SensorBootReset() {
  if (sensor_ == nullptr) return;
  sCImageSensorInfo info{};
  (void)sensor_->InfoGet(&info);
  if (info.sensorKind != kBootedSensorKind || sensor_->IsBootRequired() == 0) return;
  (void)sensor_->Reset();
  if (!SensorBootSpawn()) return;
  CLogger::Print("%s sensor task scheduled @%llu\n", NameGet(),
                 static_cast<unsigned long long>(IspTimeCodeGet()));
}

bool CImageCaptureQ3::SensorBootSpawn() {
  static constexpr size_t kSensorBootStack = 1536;
  CTaskPool* tasks = CTaskPool::instance;
  if (tasks == nullptr) return false;
  // One above the calling task's priority (the smaller number is the more urgent), with the
  // floating-point unit.
  const int priority = std::max(CTaskPool::PriorityGet(0) - 1, 0);
  return tasks->Spawn("SensorBootTask", priority, kSensorBootStack,
                      &CImageCaptureQ3::SensorBootTask, this, true) != 0;
}

uint32_t CImageCaptureQ3::PropertySplitPD(uint32_t value, bool write) {
  uint32_t& state = frame_.splitPDState;
  if (!write) return state;
  if (value == 0) {
    if (state != kSplitPDOff) state = kSplitPDOffRequested;
  } else if (state != kSplitPDOn) {
    state = kSplitPDOnRequested;
  }
  return 0;
}

uint32_t CImageCaptureQ3::PropertyBusSelect(uint32_t value, bool write) {
  if (!write) return busSelection_;
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (sensor_ == nullptr || configurator == nullptr) return 0;
  if (value == bits::kBusSelectDummy) {
    sensor_->SMBusControllerSet(configurator->DummyInstanceGet());
    busSelection_ = value;
    return 0;
  }
  // A bus without a controller is refused: the filter keeps the one it has.
  CSMBusController* controller = configurator->SMBInstanceGet(value);
  if (controller == nullptr) {
    VRN_ERROR("%s: no bus controller %u; keeping the current one", NameGet(), value);
    return 0;
  }
  sensor_->SMBusControllerRestore();
  bus_ = controller;
  busSelection_ = value;
  return 0;
}

uint32_t CImageCaptureQ3::PropertyProjectorOptions(uint32_t value, bool write) {
  if (!write) return projector.Options();
  projector.SetOptions(value);
  if ((value & bits::kProjectorOptionsDeleteDriver) != 0 && ProjectorAttached()) {
    // The projector's timer may still be armed: stop the control fully before the driver goes.
    projector.ProjectorStop(true);
    delete strobe_;
    strobe_ = nullptr;
  }
  return 0;
}

uint32_t CImageCaptureQ3::PropertyDebugPrint(uint32_t value, bool write) {
  if (!write) return projector.StreamDebug();
  if (!ProjectorAttached()) {
    projector.SetStreamDebug(value & ~bits::kDebugPrintTorch);
    return 0;
  }
  const bool was = (projector.StreamDebug() & bits::kDebugPrintTorch) != 0;
  const bool now = (value & bits::kDebugPrintTorch) != 0;
  if (was && !now) strobe_->LEDTorchControl(kTorchDebugOff);
  if (!was && now) strobe_->LEDTorchControl(kTorchDebugOn);
  projector.SetStreamDebug(value);
  return 0;
}

uint32_t CImageCaptureQ3::PropertyStrobeSetting(void (CStrobeDriver::*setter)(uint32_t),
                                                uint32_t value, const char* text) {
  if (strobe_ == nullptr) return 0;
  (strobe_->*setter)(value);
  CLogger::Print(text, value);
  return 0;
}

uint32_t CImageCaptureQ3::PropertyStrobeLimit(uint32_t (CStrobeDriver::*setter)(unsigned short,
                                                                                unsigned short),
                                              uint32_t value, const char* text) {
  if (strobe_ == nullptr) return 0;
  (void)(strobe_->*setter)(0, static_cast<unsigned short>(value & 0xFFFF));
  CLogger::Print(text, value);
  return 0;
}
