// One sample of the position system: the position from the Hall sensors, the lens record for the
// frame's statistics, the target that follows an object distance, and the drive of the run mode
// (closed loop through the selected controller, gravity-compensated or velocity-shaped open loop,
// held or raw drive). `I2CEventApsOnly` is its sample source when only the focus actuator is read.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsModelDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/service/CHistoryRing.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CFSM.h"

namespace {
/// The drive filter's step per sample: 2π / 1000.
constexpr float kDriveStep = 0.0062831854F;
/// After a calibration the loop holds 10 µm towards the end stop.
constexpr int32_t kHoldAfterCalibration = 2560;
constexpr int32_t kRampSamples = 2;
constexpr int kInnerLoopEnabledOpen = 0x12;
constexpr int kInnerLoopClosed = 0x11;

int32_t InverseDistance(int32_t distance) {
  return base::DivideOrZero(int32_t{1} << 24, distance / 256);
}
/// Holds the lens service's lock while a ring is read or appended to.
class ServiceLockGuard {
 public:
  explicit ServiceLockGuard(CLensService& service) : lock_(service.ServiceLock()) {
    KS_lockw(lock_);
  }
  ~ServiceLockGuard() { KS_unlock(lock_); }
  ServiceLockGuard(const ServiceLockGuard&) = delete;
  ServiceLockGuard& operator=(const ServiceLockGuard&) = delete;

 private:
  RESOURCE lock_;
};

/// The 112 bytes after an APS log sample's time code.
struct ApsLogBody {
  CAutoFocusApsMetaDataSample internal;  ///< The actuator's own sample.
  int32_t target;    ///< `apsTargetOl` in the open-loop modes, else `apsTarget`.
  int32_t measured;  ///< With the output disturbance.
  int32_t position;
  int32_t openLoop;
  int32_t linear;
  int32_t drive;
  int32_t driveError;
  int32_t driveFiltered;
  int16_t hallE;
  int16_t hallW;
  int16_t rawDrive;
  uint16_t mode;
  float temperature;
  int32_t objectDistance;
  int32_t opticalPosition;
  uint32_t status;
};
static_assert(sizeof(ApsLogBody) == sizeof(q6isp::wire::sApsLogSample::body));

bool ClosedLoopMode(uint32_t mode) {
  return mode == kApsModeClosedLoop || mode == kApsModeClosedLoopExplicit;
}
}  // namespace

void CLensCtrlDrv::I2CEventApsOnly(void* /*event*/, unsigned /*value*/) {
  const uint64_t now = IspTimeCodeGet();
  const uint32_t mode = ApsModeGet();
  if (ScriptActive()) RunAFTestScript(nullptr);
  if (afDevice == nullptr) return;
  lensTemperature = afDevice->GetLensTemperture();
  ApsUpdateTemperatureDisturbanceEst(lensTemperature);
  afDevice->TemperatureSet(apsTemperature);
  short e = 0;
  short w = 0;
  int third = 0;
  if (ApsPresent()) afDevice->ApsGetRawSensorMeasurement(&e, &w, &third, false);
  const bool driven =
      mode == 1 || mode == 2 || mode == 3 || mode == 4 || mode == 6 || mode == 7 || mode == 9;
  if (driven && (ApsPresent() || GcolPresent())) {
    int x = 0;
    int y = 0;
    if (CLensService* service = CLensService::instance; service != nullptr) {
      // The stabiliser's latest lens position (µm × 256; time 0 asks for the newest record);
      // the service locks its XY history itself.
      uint64_t lower = 0;
      uint64_t upper = 0;
      bool latest = false;
      _sLenPositionXY xy{};
      if (service->GetLenXYIndexByTs(channel, 0, lower, upper, latest) == 0 &&
          service->GetLenXYByIndex(channel, lower, xy) == 0) {
        x = base::SaturateCast<int>(xy.x * 256);
        y = base::SaturateCast<int>(xy.y * 256);
      }
      const ServiceLockGuard lock(*service);
      CHistoryRing<sLensRecordEntry>* ring = service->LensRecordHistory(0);
      if (ring != nullptr && !ring->Empty()) {
        const sLensRecordEntry& newest = ring->Newest();
        afDevice->APSSetB1B2(base::SaturateCast<short>(newest.oisX),
                             base::SaturateCast<short>(newest.oisY));
        afDevice->UpdateZGravity(newest.gravity, false);
      }
    }
    RunAps(mode, x, y, 0.0F, e, w, now, nullptr, 0, 0);
  }
  apsReadPending = kReadServed;
}

void CLensCtrlDrv::RunAps(uint32_t mode, int oisX, int oisY, float /*unused*/, int16_t hallE,
                          int16_t hallW, uint64_t timeCode, CLensService* lensService,
                          int16_t oisSample1, int16_t oisSample2) {
  if (afDevice == nullptr) return;
  if (apsModel != nullptr) apsModel->SetTemperature(apsTemperature);
  int z = 0;
  afDevice->APSDeltaGetPosition(&z, oisX, oisY, 0.0F, false, false);
  short raw = 0;
  afDevice->APSGetRawActuatorValue(&raw);
  apsW = hallW;
  apsE = hallE;
  apsRawDac = raw;
  const int32_t openLoopZ = static_cast<int32_t>(afDevice->OLZEstimateGet());
  apsZLinear = static_cast<int32_t>(afDevice->ApsLinearZGet());
  apsZ = z;
  apsZOpenLoop = openLoopZ;
  const int32_t zm = z + apsOutputDisturbance;

  const bool openLoop = mode == kApsModeOpenLoopGravity || mode == kApsModeOpenLoopVelocity;
  apsOpticalPosition = afDevice->APSGetOpticalFocusPosition(openLoop ? openLoopZ : zm);
  apsObjectDistance = afDevice->APSGetObjectDistance(apsOpticalPosition);
  if (lensService != nullptr) {
    const ServiceLockGuard lock(*lensService);
    CHistoryRing<sLensRecordEntry>* ring = lensService->LensRecordHistory(channel % 2);
    if (ring != nullptr && (ring->Empty() || timeCode > ring->Newest().timestamp)) {
      sLensRecordEntry record{};
      record.afCurrent = afDevice->GetAFCurrent(raw);
      record.oisX = oisSample1;
      record.oisY = oisSample2;
      record.gravity = motionAccum.gravityZ;  // What the actuator was last given.
      record.timestamp = timeCode;
      record.focalLength = afDevice->ApsGetEFL() / 65536.0F;
      record.opticalPosition = static_cast<float>(apsOpticalPosition) / 65536.0F;
      ring->Append(record);
    }
  }
  ApsFrameStatistics(zm, z, openLoopZ, openLoop);

  if (mode == kApsModeClosedLoopExplicit ||
      (mode == kApsModeOpenLoopVelocity && apsRequestedMode == kApsModeClosedLoopExplicit)) {
    const int32_t target =
        afDevice->APSGetPositionFromObjectDistance(InverseDistance(objectDistance));
    apsTarget = target;
    apsTargetOl = target;
  }
  const bool innerClosed = apsInnerLoop != nullptr && CFSM::Get(apsInnerLoop) == kInnerLoopClosed;
  int drive = 0;
  if (ClosedLoopMode(mode) || innerClosed) {
    // The start-up calibrations run here; while either runs the loop is not driven.
    if (saturationCheckRequest != 0) ApsSaturationCheck(hallE, hallW);
    if (endStopRequest != 0) ApsEndStopCalibration(apsZLinear);
    if (saturationCheckRequest != 0 || endStopRequest != 0) {
      calibratingBefore = 1;
      ApsSampleEnd(mode, timeCode, zm, openLoopZ, raw);
      return;
    }
  }
  switch (mode) {
    case kApsModeOpenLoopGravity: {
      int target = apsTargetOl;
      if (idolController != 0 && apsModel != nullptr)
        apsModel->Step(apsTargetOl, zm, &target, nullptr);
      afDevice->APSMoveToPositionOL(target, &drive);
      driveError = 0;
      if (stabilityMonitorEnable != 0) ApsUpdateStabilityMonitor(apsTargetOl, zm, drive, 1);
      break;
    }
    case kApsModeOpenLoopVelocity:
      afDevice->APSMoveToPositionVelOL(apsTargetOl, &drive);
      driveError = apsTargetOl - drive;
      break;
    case kApsModeHoldDrive:
      afDevice->APSMaintainDACVelOL();
      break;
    case kApsModeRawDrive:
    case kApsModeRawDrive4:
      if (stabilityMonitorEnable != 0) ApsUpdateStabilityMonitor(apsTarget, zm, raw, 1);
      if (raw != apsRawDacCommand) afDevice->ApsSetRawActuatorValue(apsRawDacCommand);
      break;
    case kApsModeClosedLoop:
    case kApsModeClosedLoopExplicit:
      ApsClosedLoopStep(zm, openLoopZ);
      afDevice->APSGetLastDriveValue(&drive);
      if (stabilityMonitorEnable != 0) ApsUpdateStabilityMonitor(apsTarget, zm, drive, 1);
      break;
    default:
      break;
  }
  calibratingBefore = 0;
  if (mode == 1 || mode == 3 || mode == 6 || mode == 7 || mode == 9) {
    driveFiltered +=
        base::SaturateCast<int32_t>(static_cast<float>((zm - drive) - driveFiltered) * kDriveStep);
    if (apsVerbose != 0) {
      InfoPrint(
          "CH = %u: APS:%4.4f, aps_w:%4d aps_e:%4d temp:%5.5f Est:%5.5f Targ:%f OutC:%f "
          "Delta:%5.5f Drive:%5.5f Delta:%d\n",
          static_cast<unsigned>(channel), static_cast<double>(zm) / 256, apsW, apsE,
          static_cast<double>(apsTemperature), static_cast<double>(driveFiltered) / 256,
          static_cast<double>(apsTarget) / 256, static_cast<double>(drive) / 256,
          static_cast<double>(apsTarget - zm) / 256, static_cast<double>(drive),
          static_cast<int>(driveError));
    }
  } else if (apsVerbose != 0) {
    InfoPrint(
        "CH = %u: APS t:%8.8f, aps_w:%4d aps_e:%4d temp: %5.5f Estimate:%5.5f "
        "oFocusPos:%6f fDist:%6f Delta:%d\n",
        static_cast<unsigned>(channel),
        static_cast<double>(IspTimeCodeToMicroSeconds(timeCode)) / 1e6, apsW, apsE,
        static_cast<double>(apsTemperature), static_cast<double>(driveFiltered) / 256,
        static_cast<double>(apsOpticalPosition) / 65536, static_cast<double>(apsObjectDistance),
        static_cast<int>(driveError));
  }
  ApsSampleEnd(mode, timeCode, zm, openLoopZ, drive);
}

/// Step 11 of a sample, also while a start-up calibration holds the loop: the logical open-loop
/// position for the lens service, the sample's capture, the count.
void CLensCtrlDrv::ApsSampleEnd(uint32_t mode, uint64_t timeCode, int32_t zm, int32_t openLoopZ,
                                int drive) {
  if (CLensService::instance != nullptr) {
    CLensService::instance->SetLogicalOLPosFromDAC(
        channel, static_cast<uint16_t>(afDevice->GetLogicalOLPosFromCurrentDAC()));
  }
  ApsCaptureSample(mode, timeCode, zm, openLoopZ, drive);
  ++sampleCount;
}

/// The sample into the capture buffers that are switched on and not full: the actuator's internal
/// sample and the loop's values in the full log, the measured position in the reduced one.
void CLensCtrlDrv::ApsCaptureSample(uint32_t mode, uint64_t timeCode, int32_t zm, int32_t openLoopZ,
                                    int drive) {
  if (apsLogEnabled != 0 && apsLog != nullptr && apsLog->count < q6isp::wire::kLensLogSamples) {
    ApsLogBody body{};
    afDevice->APSInternalDataGet(&body.internal);
    const bool openLoop = mode == kApsModeOpenLoopGravity || mode == kApsModeOpenLoopVelocity;
    body.target = openLoop ? apsTargetOl : apsTarget;
    body.measured = zm;
    body.position = apsZ;
    body.openLoop = openLoopZ;
    body.linear = apsZLinear;
    body.drive = drive;
    body.driveError = driveError;
    body.driveFiltered = driveFiltered;
    body.hallE = apsE;
    body.hallW = apsW;
    body.rawDrive = apsRawDac;
    body.mode = static_cast<uint16_t>(mode);
    body.temperature = apsTemperature;
    body.objectDistance = apsObjectDistance;
    body.opticalPosition = apsOpticalPosition;
    body.status = apsStatusFlags;
    q6isp::wire::sApsLogSample& entry = apsLog->samples[apsLog->count];
    entry.timeCode = timeCode;
    std::memcpy(entry.body, &body, sizeof body);
    apsLog->count = static_cast<uint16_t>(apsLog->count + 1);
  }
  if (apsReducedLogEnabled != 0 && apsReducedLog != nullptr &&
      apsReducedLog->count < q6isp::wire::kLensLogSamples) {
    q6isp::wire::sApsReducedLogEntry& entry = apsReducedLog->entries[apsReducedLog->count];
    entry.timeCode = timeCode;
    entry.value = static_cast<uint32_t>(zm);
    apsReducedLog->count = static_cast<uint16_t>(apsReducedLog->count + 1);
  }
}

/// Step 9 of a sample in the closed-loop modes: hold after a calibration, run the controller on
/// the errors from the start target, or take the first sample's position as the start.
void CLensCtrlDrv::ApsClosedLoopStep(int32_t zm, int32_t openLoopZ) {
  ApsClosedLoopStart& s = closedLoop;
  const bool innerOpen =
      apsInnerLoop != nullptr && CFSM::Get(apsInnerLoop) == kInnerLoopEnabledOpen;
  int drive = 0;
  if (calibratingBefore != 0) {
    s.holdTarget = zm + endStopDirection * kHoldAfterCalibration;
    s.driveOffset = s.holdTarget - static_cast<int32_t>(afDevice->ApsGetNeutralPositionValue(true));
    s.startTarget = s.holdTarget;
    s.rampCount = kRampSamples;
    // The hold is the loop's start: a calibration that ran from the first sample leaves no
    // first sample to take, and the controller would otherwise never be stepped.
    s.firstSample = 0;
    ApsInnerLoopCheckSettle(true);
  } else if (s.firstSample == 0 && !innerOpen) {
    int clamped = apsTarget;
    afDevice->APSEndStopClampCompute(apsTarget, zm, &clamped);
    if (apsModel != nullptr) apsModel->StepIDOL(openLoopZ);
    int e1 = clamped - s.startTarget - (ffwdEnabled != 0 ? 0 : driveError);
    const int e2 = zm - s.startTarget;
    if (s.rampCount != 0) e1 = e2;
    int u = 0;
    int f = 0;
    if (apsModel != nullptr) apsModel->Step(e1, e2, &u, &f);
    u += apsInputDisturbance;
    if (s.rampCount != 0) {
      u = 0;
      f = 0;
    }
    if (ffwdEnabled == 0) {
      afDevice->APSMoveToPosition(s.driveOffset + u, &drive);
      driveError = s.driveOffset + u - drive;
    } else {
      afDevice->APSMoveToPosition(u, &drive, s.startTarget + f);
      driveError = u - drive;
    }
    if (s.rampCount != 0) --s.rampCount;
  } else if (s.rampCount == 0) {
    s.startTarget = zm;
    s.holdTarget = zm;
    s.rampCount = kRampSamples;
    s.driveOffset = 0;
    afDevice->APSMoveToPosition(0, &drive);
    s.firstSample = 0;
  }
}

/// Step 4 of a sample: the frame's sums, squares and extremes, which the frame latch reads.
void CLensCtrlDrv::ApsFrameStatistics(int32_t zm, int32_t z, int32_t openLoopZ, bool openLoop) {
  ApsFrameAccumulators& a = apsAccum;
  const float p = static_cast<float>(zm) / 256;
  const float error = static_cast<float>(apsTarget - zm) / 256;
  if (a.count == 0) {
    a.maxP = p;
    a.minP = p;
  }
  ++a.count;
  a.sumP += p;
  a.sumP2 += p * p;
  a.maxP = std::max(a.maxP, p);
  a.minP = std::min(a.minP, p);
  a.sumE += error;
  a.sumE2 += error * error;
  a.maxAbsE = std::max(a.maxAbsE, std::fabs(error));
  a.sumMeasured += static_cast<float>(z);
  a.sumInput0 += static_cast<float>(apsE);
  a.sumInput1 += static_cast<float>(apsW);
  a.sumCurrent += afDevice->GetAFCurrent(apsRawDac);
  a.meanSums[0] += static_cast<float>(openLoopZ);
  a.meanSums[1] += static_cast<float>(apsObjectDistance);
  a.meanSums[2] += apsTemperature;
  a.meanSums[3] += afDevice->ApsGetEFL();
  a.meanSums[4] += afDevice->ApsGetDDF();
  int corrected = 0;
  afDevice->APSDeltaGetTempCorrZ(&corrected);
  a.meanSums[5] += static_cast<float>(corrected);
  a.openLoop = openLoop ? 1 : 0;
}
