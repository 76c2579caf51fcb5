// The control step of a channel whose actuator chip carries both the focus position system and
// the stabiliser, run on the lens controller's task each time the transfer that read the chip's
// sensors has completed: motion watch, readings, temperatures, thermal shutdown, the focus step,
// the stabiliser step, then the frame's status, the lens service's sample, the log and the
// statistics. Nothing here reads the chip over the bus but the thermal-shutdown status query.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsModelDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/LensController/CMotionCaptureBase.h"
#include "q6isp/service/CHistoryRing.h"
#include "rtxc/rtxc.h"

namespace {

constexpr double kMotionGap = 0.03;  ///< s.
constexpr int32_t kJumpLimit = 5120;
constexpr uint32_t kApsBackup = 0x400;
constexpr uint32_t kInnerLoopOpenState = 18;
// The share of the undelivered drive that shifts the next step's target.
constexpr float kSaturationFeedback = 0.9f;

// Raw drive is the one mode that the hold can stop; a mode not listed runs no focus step.
bool ApsStepRuns(uint32_t mode, uint8_t hold) {
  switch (mode) {
    case kApsModeClosedLoop:
    case kApsModeClosedLoopExplicit:
    case kApsModeRawDrive4:
    case kApsModeOpenLoopGravity:
    case kApsModeOpenLoopVelocity:
    case kApsModeHoldDrive:
      return true;
    case kApsModeRawDrive:
      return hold == 0;
    default:
      return false;
  }
}

double Seconds(uint64_t timeCode) {
  return static_cast<double>(timeCode) / static_cast<double>(IspTimestampFrequency());
}

}  // namespace

// The order matters: the gap check may zero the target before the control uses it, the readings
// feed the shutdown detection, and a detection redirects the stabiliser branch of this same step.
// Status and statistics come last and see the final x and y.
void CLensCtrlDrv::I2CEventApsOis(void*, unsigned) {
  const bool capable = afDevice != nullptr && afDevice->HasPositionSensor();
  // Taken once, so the gap check, the focus step, the lens sample and the log entry carry the same
  // time.
  const uint64_t now = IspTimeCodeGet();
  if (ScriptActive()) RunAFTestScript(nullptr);
  LoopCheckMotionGap(now);

  // Zeroed because the focus Hall values are not requested from a device without a position sensor
  // and then stay 0.
  TilvarSample reading{};
  oisDevice->OisGetPosition(&reading.x, &reading.y, false);
  oisDevice->OisGetRawActuatorValue(&reading.drive[0], &reading.drive[1]);
  oisDevice->OisGetRawSensorMeasurement(&reading.hall[0], &reading.hall[1], false,
                                        capable ? &reading.focusHall[0] : nullptr,
                                        capable ? &reading.focusHall[1] : nullptr);
  int32_t px = 0;
  int32_t py = 0;
  oisDevice->OisGetLastPositionWoFudge(&px, &py);
  // The latest Hall values must be stored before DetectTSDEvent, which reads them from these
  // members and not from the sample.
  oisHallLatest[0] = reading.hall[0];
  oisHallLatest[1] = reading.hall[1];
  coilCurrent[0] = reading.drive[0];
  coilCurrent[1] = reading.drive[1];
  if (capable) {
    // The focus pair is stored in swapped order, whereas RunAps below receives it as read.
    apsHallLatest[0] = reading.focusHall[1];
    apsHallLatest[1] = reading.focusHall[0];
  }

  LoopUpdateTemperatures();
  int32_t x = reading.x;
  int32_t y = reading.y;
  // A forced event skips the detection. Otherwise detection runs only until the first event, since
  // LoopEnterSafeModes raises tsdCount.
  if (tsdForce != 0 || (tsdCount == 0 && DetectTSDEvent() == 1)) LoopEnterSafeModes(x, y);
  // Stored after the detection, whose history needs the earlier position. After an event x and y
  // already hold the safe start.
  measuredPosition[0] = x;
  measuredPosition[1] = y;

  const uint32_t apsMode =
      CLensService::instance != nullptr ? CLensService::instance->GetApsRunMode(channel) : 0;
  if (ApsStepRuns(apsMode, apsLoopHold)) {
    if (capable) {
      RunAps(apsMode, px, py, 0.0f, reading.focusHall[0], reading.focusHall[1], now,
             CLensService::instance, reading.drive[0], reading.drive[1]);
    }
    apsReadPending = kReadServed;
  }
  if (oisModel != nullptr) oisModel->UpdateTemperatureModel(lensTemperature);

  // The safe state takes precedence over every mode but manual, including off, and begins in the
  // very step that detected the shutdown.
  if (oisForcedOff != 0 && oisMode != kOisModeManual) {
    int32_t drive[2];
    oisModel->SafeStateStep(&x, &y, &drive[0], &drive[1]);
    int32_t applied[2];
    oisDevice->OisMoveToPosition(drive[0], drive[1], &applied[0], &applied[1]);
  } else if (oisMode == kOisModeManual) {
    // No drive is commanded from here, so the estimator is given zero drive, and its result is
    // taken as the gravity offset.
    OisUpdateExternalDisturbanceEst(x, y, 0, 0);
    gravityOffset[0] = disturbanceEst[0];
    gravityOffset[1] = disturbanceEst[1];
    if (verbose != 0) {
      CLogger::Print(
          "FSMSOisEventHallReady: %8.8f, Estimate, %5.5f, %5.5f,  H1, %6d, H2, %6d,  "
          "B1, %6d, B2, %6d \n",
          Seconds(now), x / 256.0, y / 256.0, reading.hall[0], reading.hall[1], reading.drive[0],
          reading.drive[1]);
    }
    oisReadPending = kReadServed;
  } else if (oisMode == kOisModeOff || InnerLoopState(innerLoopFsm) == kInnerLoopOpenState) {
    // No stabiliser step: off, or the device's inner loop is open.
  } else {
    LoopOisControlStep(x, y, reading);
  }
  // Runs whichever branch was taken, so samples and statistics continue while the stabiliser is
  // off.
  LoopFrameStatus(x, y, px, py, reading, now);
  LoopStatistics(x, y);
}

/// More than 30 ms without a motion sample: the target falls to the centre and the gap counts.
void CLensCtrlDrv::LoopCheckMotionGap(uint64_t now) {
  // Subtracting the low words as unsigned survives their wrap: from 0xFFFFFFF0 to 0x10 is 0x20
  // ticks.
  const uint32_t elapsed = base::Low32(now) - base::Low32(lastMotionTime);
  const double gap = ClockToMicroSecondConvert(elapsed) / 1000000.0;
  // A zero time means that no motion sample has been noted yet, which is not counted as a gap.
  if (!(gap > kMotionGap) || lastMotionTime == 0) return;
  // Restarting the interval makes a lasting silence count about once per 30 ms and not on every
  // step: 100 ms counts at most three times.
  lastMotionTime = now;
  target[0] = target[1] = 0;
  if (lensStaging != nullptr) lensStaging->frameValid = lensStaging->frameValid | 2u;
  ++CMotionCaptureBase::noMotionData;
  ++motionGapCount;
  // These two counters separate the causes. A capture that has started but delivers nothing raises
  // only the general counts above.
  if (CMotionCaptureBase::pInstance == nullptr) {
    ++CMotionCaptureBase::noInstanceDuringChecking;
  } else if (!CMotionCaptureBase::pInstance->CaptureStarted()) {
    ++CMotionCaptureBase::noMcStarted;
  }
}

/// The sensor temperature from the channel's history (at least 1 °C), else the lens's.
void CLensCtrlDrv::LoopUpdateTemperatures() {
  if (CLensService* service = CLensService::instance) {
    // The lock covers both the lookup and the read of the newest entry, and is released whether or
    // not a history exists. An empty history leaves the former temperature in place.
    KS_lockw(service->ServiceLock());
    if (auto* history = service->TemperatureHistory(channel); history != nullptr) {
      if (!history->Empty()) sensorTemperature = history->Newest().temperature;
    }
    KS_unlock(service->ServiceLock());
  }
  sensorTemperature = std::max(sensorTemperature, 1.0f);
  // Comes after the 1 °C floor, so the lens's temperature replaces the value without being limited
  // by it.
  if (sensorTemperatureValid == 0) sensorTemperature = afDevice->GetLensTemperture();
  ApsUpdateTemperatureDisturbanceEst(sensorTemperature);
  afDevice->TemperatureSet(lensTemperature);
}

/// A thermal shutdown: the focus loop to its open-loop backup, the stabiliser to its safe state
/// from where it last was, and the chip restarted. The step's position becomes the safe start.
void CLensCtrlDrv::LoopEnterSafeModes(int32_t& x, int32_t& y) {
  CLogger::Log("%s: %s TSD condition detected, forcing backup modes! Occurance %u\n", NameGet(),
               "I2CEventApsOis", tsdCount);
  afDevice->ThermalShutdownEnableSet(false);
  ApsInnerLoopSet(false);
  apsStatusFlags |= kApsBackup;
  ApsOffsetForceBackupMode(true);
  // Saved before the target is replaced, because the jump is old minus new, limited both ways:
  // 8000 to 1000 would be 7000 and becomes 5120.
  const int32_t previous = apsTargetOl;
  apsTargetOl = afDevice->GetZGCOLTarget();
  apsTargetJump = std::clamp(previous - apsTargetOl, -kJumpLimit, kJumpLimit);
  if (apsModel != nullptr) {
    for (int i = 0; i < 5; ++i) apsModel->StepIDOL(apsTargetOl);
  }
  oisLoopForcedOpen = 1;
  OisInnerLoopSet(false);
  // This flag is what sends the rest of the step, and later ones, to SafeStateStep.
  oisForcedOff = 1;
  // The caller's x and y come from the readings that accompanied the event, so the start is taken
  // from the detector's history instead.
  const int32_t startX = tsdDetection.previousPositionX;
  const int32_t startY = tsdDetection.previousPositionY;
  if (oisModel != nullptr) {
    oisModel->LoadSafeStateParams({.decay = 0.99f,
                                   .mode = 0,
                                   .startX = startX,
                                   .startY = startY,
                                   .restX = disturbanceEst[0],
                                   .restY = disturbanceEst[1]});
  }
  // Written through the references, so the caller records the safe start as the measured position
  // and continues from it.
  x = startX;
  y = startY;
  afDevice->ControlRegSet();
  afDevice->Start();
  tsdReported = 1;
  // Clearing the request makes a forced event run once; the raised count ends further automatic
  // detection.
  tsdForce = 0;
  ++tsdCount;
}

/// The model's step with the oscillation detector and the saturation feedback.
void CLensCtrlDrv::LoopOisControlStep(int32_t& x, int32_t& y, const TilvarSample& reading) {
  if (esCountersEnabled != 0) {
    sLCDynamicEsBuffer buffer{contactStopOffset[0], contactStopOffset[1], contactStopOffset[2],
                              contactStopOffset[3]};
    // The error handed over equals x − (target − feedback), so detection judges against the same
    // shifted target that Step receives below. It sees the position before the output disturbance
    // is added.
    const uint32_t state =
        oisModel->EsDetection(target[0], target[1], targetUnclamped[0], targetUnclamped[1],
                              x - target[0] + oisSatFeedback[0], y - target[1] + oisSatFeedback[1],
                              x, y, electrostaticBuffer != 0 ? &buffer : nullptr);
    // Copied back only when the buffer was handed over; otherwise the detector got a null pointer
    // and the offsets stand.
    if (electrostaticBuffer != 0) {
      contactStopOffset[0] = buffer.xPositive;
      contactStopOffset[1] = buffer.xNegative;
      contactStopOffset[2] = buffer.yPositive;
      contactStopOffset[3] = buffer.yNegative;
    }
    if (state == sLCOisEsDetection::kDetected && esdRecovery != 0) {
      oisModel->SetOisEsdRecoveryMode(x, y, disturbanceEst[0], disturbanceEst[1]);
    }
  }
  // x and y are references, so the injected disturbance also shows in the caller's status, log and
  // statistics.
  x += outputDisturbance[0];
  y += outputDisturbance[1];
  int32_t u[2];
  oisModel->Step(target[0] - oisSatFeedback[0], target[1] - oisSatFeedback[1], x, y, &u[0], &u[1]);
  // Added after the model's step, so it acts as a disturbance at the actuator's input, and it
  // counts in the saturation difference below.
  u[0] += inputDisturbance[0];
  u[1] += inputDisturbance[1];
  int32_t applied[2];
  oisDevice->OisMoveToPosition(u[0], u[1], &applied[0], &applied[1]);
  // The estimator gets the drive that was applied, not the one requested, since only the former
  // moved the lens.
  OisUpdateExternalDisturbanceEst(x, y, applied[0], applied[1]);
  // The estimate just updated becomes the target for the next step; this step's drive was computed
  // from the old one.
  if (oisMode == kOisMode7) {
    target[0] = disturbanceEst[0];
    target[1] = disturbanceEst[1];
    OisGravityOffsetConstrained(target[0], target[1], true);
  } else if (oisMode == kOisMode2 && hostPositionSet == 0) {
    target[0] = disturbanceEst[0];
    target[1] = disturbanceEst[1];
  }
  ++oisStepCount;
  for (int axis = 0; axis < 2; ++axis) {
    // Recomputed from this step alone, not accumulated: 1000 requested and 900 applied give 90,
    // which the next step subtracts from its target. With nothing cut off it returns to 0.
    oisSatFeedback[axis] = base::SaturateCast<int32_t>(kSaturationFeedback *
                                                       static_cast<float>(u[axis] - applied[axis]));
    DelayLine& line = oisDelayLine[axis];
    // Must be read before the slot is overwritten: it is the input stored nine steps ago, against
    // which the present position is compared.
    const int32_t leaving = line.value[line.cursor];
    line.value[line.cursor] = oisDelayInput[axis];
    line.cursor = (line.cursor + 1) % 9;
    const int32_t position = axis == 0 ? x : y;
    oisTrackErrSum[axis] += static_cast<uint32_t>(std::abs(position - leaving));
    HallHistory& history = oisHallHistory[axis];
    // A running sum over 250 readings: a new 510 replacing an old 500 adds 10. Sum and ring must
    // be reset together, or the sum stays off for good.
    history.sum += reading.hall[axis] - history.value[history.cursor];
    history.value[history.cursor] = reading.hall[axis];
    history.cursor = (history.cursor + 1) % 250;
  }
  int32_t last[2];
  oisDevice->OisGetLastDriveValue(&last[0], &last[1]);
  // The estimator runs only while settling is being watched, and the statistics are updated only
  // when it returns nonzero.
  if (settleActive != 0 && OisSettlingEstimator(x, y) != 0) OisUpdateSettlingStats();
  if (verbose != 0) {
    CLogger::Print(
        "OIS: %4.4f, T: %5.5f, %5.5f, E, %5.5f, %5.5f, D, %5.5f, %5.5f,(um)h1, %d, h2, "
        "%d, b1, %d, b2, %d \n",
        Seconds(IspTimeCodeGet()), target[0] / 256.0, target[1] / 256.0, x / 256.0, y / 256.0,
        disturbanceEst[0] / 256.0, disturbanceEst[1] / 256.0, reading.hall[0], reading.hall[1],
        last[0], last[1]);
  }
  oisReadPending = kReadServed;
}
