// A rear pair's life, its cameras' installation, interface drivers and the lens pair's
// calibration once both channels run.
#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualPrime.h"

#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/filters/Algorithm/AF/CAMSAFWrapper.h"
#include "q6isp/filters/IC/Q8/dual_distortion.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

/// Calibration layouts whose focus value the actuator takes at start.
bool CarriesFocusValue(uint32_t version) {
  // Any other version ends CalibrationLoad after the lens calibration is set, so the actuator is
  // not touched for it.
  return version == 0xC302 || version == 0xC303 || version == 0xC304 || version == 0xC305;
}
constexpr size_t kFocusValueByte = 660;
constexpr size_t kFocusTemperatureByte = 700;
// Scale to eight fractional bits: a corrected focus value of 1.5 reaches the actuator as 384.
constexpr double kFixed24_8 = 256.0;

// Copies the bytes instead of casting the pointer, because the offsets used, 660 and 700, are not
// multiples of eight and a direct double read could be misaligned. The caller must keep byte + 8
// inside the record; nothing is checked here.
double DoubleAt(const sDistortionCalData& record, size_t byte) {
  double value = 0;
  std::memcpy(&value, reinterpret_cast<const std::byte*>(&record) + byte, sizeof(value));
  return value;
}

}  // namespace

CImageCaptureQ8DualPrime::CImageCaptureQ8DualPrime(const char* name, CObject* parent, int priority,
                                                   size_t firstChannel, size_t cameraCount,
                                                   SyncCameraMaker maker)
    : CImageCaptureWrapper(name, parent, priority, firstChannel, cameraCount), maker_(maker) {
  // The master machine's actions receive the wrapper itself, while each slave machine's actions
  // receive its camera's record.
  master_ = CFSM::instance->Create(MasterFSMDefinition, "MASTER", this, kIdle, 32, 10);
  for (size_t k = 0; k < kDualCameras; ++k) {
    sSyncCameraRecord& record = records_[k];
    // Both fields are set before the machine is created, since the slave actions are static and
    // find their camera and wrapper only through this record. The records are members, so the
    // addresses given to the machines hold until the destructor deletes them.
    record.camera = static_cast<uint32_t>(k);
    record.wrapper = this;
    record.slave = CFSM::instance->Create(SlaveFSMDefinition, "SLAVE", &record, kIdle, 32, 10);
  }
  distortion_ = new CDistDrv(firstChannel == 0 ? "DistDrv" : "DistDrvUnsupported", this,
                             kLensPairTeleWide, true);
  afEstimator_ = new CAMSAFWrapper("AMSAFDrv", this);
}

CImageCaptureQ8DualPrime::~CImageCaptureQ8DualPrime() {
  if (TaskGet() != 0) {
    (void)Stop();
    (void)TearDown();
  }
  // The task ends before the machines, the distortion driver and the focus estimator are deleted,
  // so that it cannot run on freed objects.
  EndTask();
  CFSM::instance->Delete(master_);
  for (sSyncCameraRecord& record : records_) CFSM::instance->Delete(record.slave);
  delete distortion_;
  delete afEstimator_;
}

int CImageCaptureQ8DualPrime::Info() const {
  int printed = CMultiFilter::Info();
  printed += CFSM::Log(master_, CLogger::Log);
  for (const sSyncCameraRecord& record : records_) printed += CFSM::Log(record.slave, CLogger::Log);
  return printed;
}

void CImageCaptureQ8DualPrime::InstallDevices() {
  // The smaller of the two limits counts: a wrapper made with one camera installs only camera 0.
  for (size_t camera = 0; camera < kDualCameras && camera < CameraCountGet(); ++camera) {
    CameraSet(camera, InstallSyncCamera(*this, *this, FirstChannelGet() + camera,
                                        interfaces_[camera], maker_, kCameraPriority));
  }
}

void CImageCaptureQ8DualPrime::SelectSifInterface(size_t camera, uint32_t index) {
  if (camera >= kDualCameras) return;
  // The wrapper owns the driver in this slot, so the old one is deleted before its replacement is
  // made. On the first call the slot is null and the delete does nothing.
  delete interfaces_[camera].sensorInterface;
  interfaces_[camera].sensorInterface =
      NewSyncSensorInterface(*this, FirstChannelGet() + camera, index);
}

void CImageCaptureQ8DualPrime::SelectMIPIInterface(size_t camera, uint32_t index) {
  if (camera >= kDualCameras) return;
  delete interfaces_[camera].mipiReceiver;
  interfaces_[camera].mipiReceiver = NewSyncMipiReceiver(*this, index);
}

void CImageCaptureQ8DualPrime::GetSensorHandles(CImageSensor** first, CImageSensor** second) {
  CSyncCamera* const camera0 = SyncCameraGet(0);
  CSyncCamera* const camera1 = SyncCameraGet(1);
  // A caller may pass null for a sensor it does not want; a camera without a filter yields a null
  // sensor.
  if (first != nullptr) *first = camera0 != nullptr ? camera0->SensorGet() : nullptr;
  if (second != nullptr) *second = camera1 != nullptr ? camera1->SensorGet() : nullptr;
}

bool CImageCaptureQ8DualPrime::SyncCaptureActiveGet(size_t camera) {
  return camera < kDualCameras && records_[camera].syncCapture != 0;
}

bool CImageCaptureQ8DualPrime::HasSensor(size_t camera) const {
  CSyncCamera* const filter = SyncCameraGet(camera);
  return filter != nullptr && filter->SensorGet() != nullptr;
}

uint32_t CImageCaptureQ8DualPrime::LensOf(size_t camera) const {
  // Camera 0 of a pair is lens 1 of the driver, camera 1 lens 0.
  if (FirstChannelGet() == 0) return camera == 0 ? 1 : 0;
  // In the pair that starts at channel 4, camera 0 is lens 2 and camera 1 has no lens number,
  // which 0xFFFFFFFF marks.
  return camera == 0 ? 2 : 0xFFFF'FFFF;
}

void CImageCaptureQ8DualPrime::AllChannelsReady() {
  for (size_t camera = 0; camera < kDualCameras; ++camera) CalibrationLoad(camera);
  AFDefaultsLoad();
}

// Runs once per camera and reuses the same scratch records, so calibration_ and extrinsic_ hold
// the last camera's data afterwards. A camera without a sensor is skipped.
void CImageCaptureQ8DualPrime::CalibrationLoad(size_t camera) {
  CSyncCamera* const filter = SyncCameraGet(camera);
  CImageSensor* const sensor = filter != nullptr ? filter->SensorGet() : nullptr;
  if (sensor == nullptr || distortion_ == nullptr) return;
  // A nonzero result means that no calibration was read; returning here keeps the other camera's
  // leftover data from being set for this lens.
  if (sensor->DistCalDataGet(&calibration_) != 0) return;
  // Reading the extrinsics is not enough to use them: the pair at channel 4 passes them on with
  // any one sensor, the pair at channel 0 only when both cameras have one. Otherwise the driver
  // gets null in their place.
  const bool extrinsicRead = sensor->ExtBaseCalDataGet(&extrinsic_) == 0;
  const bool extrinsicUsed =
      extrinsicRead &&
      (FirstChannelGet() == 4 || (FirstChannelGet() == 0 && HasSensor(0) && HasSensor(1)));
  distortion_->SetCalibrationData(LensOf(camera), &calibration_,
                                  extrinsicUsed ? &extrinsic_ : nullptr);
  // The filter needs no check of its own here, because a sensor was obtained through it above.
  CAutoFocusDevice* const focus = filter->CaptureChannelGet()->FocusActuatorGet();
  if (focus == nullptr || !CarriesFocusValue(calibration_.version.get())) return;
  // The calibration's focus value, corrected to 25 °C, as the actuator's current position.
  const float corrected = focus->CorrectForTempTo25(DoubleAt(calibration_, kFocusValueByte),
                                                    DoubleAt(calibration_, kFocusTemperatureByte));
  (void)focus->APSGetOpticalFocusPosition(
      base::SaturateCast<int>(static_cast<double>(corrected) * kFixed24_8));
}

void CImageCaptureQ8DualPrime::AFDefaultsLoad() {
  CTuningParamService* const service = CTuningParamService::instance;
  CSensorTuningParam* const tuning =
      service != nullptr ? service->ChannelTuningParams(static_cast<uint32_t>(FirstChannelGet()))
                         : nullptr;
  // Without tuning the members keep their initial values, slope 2.72 and offset -4.2.
  if (tuning == nullptr) return;
  float value = 0;
  // Each value is taken only if its own read succeeds, so a failed slope read leaves the default
  // slope but does not stop the offset from being loaded.
  if (tuning->MSEstimatorDefaultSlopeGet(&value) == 0) afDefaultSlope_ = value;
  if (tuning->MSEstimatorDefaultOffsetGet(&value) == 0) afDefaultOffset_ = value;
}

}  // namespace q6isp::ic
