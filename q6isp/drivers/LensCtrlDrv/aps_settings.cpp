// The position system's settings: the offset-correction scheme and what it switches on, the
// offset estimator's and start-up end-stop search's parameters (host commands 43 to 46), the
// forced backup mode and its fall-back, the inner-loop gain and optical offset set by hand, and
// two plain switches.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsModelDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"

namespace {
constexpr char kLogSource[] = "CLensCtrlDrv";

/// `apsStatusFlags` bits.
constexpr uint32_t kStatusUncalibrated = 0x80;
constexpr uint32_t kStatusForcedBackup = 0x100;
/// Clearing 0x80 keeps only the low half of the status.
constexpr uint32_t ClearUncalibrated(uint32_t status) {
  return status & 0xFFFF & ~kStatusUncalibrated;
}

/// The focus Hall sensors' full scale on each side of 0.
constexpr int32_t kHallFullScale = 2046;

/// What an offset-correction scheme switches: the end-stop search, the saturation check, the
/// stability monitor, the offset estimate and the fall-back on an offset failure. -1 leaves a
/// switch as it was.
struct CorrectionScheme {
  int8_t endStop, saturation, monitor, estimate, modeSwitch;
};
constexpr CorrectionScheme kSchemes[] = {
    {0, -1, 0, 0, 0},  // 0
    {1, 1, -1, 0, 0},  // 1
    {0, 1, 1, 1, 1},   // 2
    {1, 1, 1, 1, 0},   // 3
    {1, 1, 1, 1, 1},   // 4
};
constexpr CorrectionScheme kSchemeInvalid = {0, -1, 0, 0, 0};

void Apply(uint8_t& flag, int8_t value) {
  if (value >= 0) flag = static_cast<uint8_t>(value);
}
}  // namespace

void CLensCtrlDrv::ApsOffsetSelectCorrMode(unsigned int mode) {
  CorrectionScheme scheme = kSchemeInvalid;
  if (mode < std::size(kSchemes)) {
    scheme = kSchemes[mode];
  } else {
    VRN_ERROR("%s: Invalid Offset estimate calibration mode %u\n", NameGet(), mode);
  }
  Apply(endStopRequest, scheme.endStop);
  Apply(saturationCheckRequest, scheme.saturation);
  Apply(stabilityMonitorEnable, scheme.monitor);
  Apply(offsetEstEnable, scheme.estimate);
  Apply(offsetModeSwitchEnable, scheme.modeSwitch);
  // The calculation follows the monitor, the correction the estimate.
  offsetCalcEnable = stabilityMonitorEnable;
  offsetCorrEnable = offsetEstEnable;
  ApsResetEstimator();
  offsetCorrScheme = mode;
}

/// The estimator's and the end-stop search's state, back to their starting values.
void CLensCtrlDrv::ApsResetEstimator() {
  estimator = {};
  ApsResetSaturation();
  ApsResetMonitor();
  estimator.bestVariance = 1000.0F;
  estimator.gravityMagnitudeMax = 1.0F;
  offsetEstTimeout = 4000;
  offsetLimit = apsOffsetLimitDefault;
  endStopFirstCommandStep = 12;
  endStopTimeoutSteps = 150;
  endStopSettleSteps = 30;
  endStopRmsThreshold = 4.0F;
  endStopDriveStep = endStopStepSelector != 0 ? 1200.0F : 5.0F;
  endStopDirection = endStopDirectionUp != 0 ? 1 : -1;
}

void CLensCtrlDrv::ApsApplyHallMargins() {
  hallLow = static_cast<int32_t>(hallLowerMargin) - kHallFullScale;
  hallHigh = kHallFullScale - static_cast<int32_t>(hallUpperMargin);
}

void CLensCtrlDrv::ApsOffsetCalParamSet(sLCCmdChApsOffsetEstCal* cmd) {
  if (cmd == nullptr || afDevice == nullptr || !ApsPresent()) return;
  sLCApsOffsetEstCal record;
  std::memcpy(&record, &cmd->record, sizeof record);
  ApsOffsetSelectCorrMode(record.corrScheme);
  offsetForceBackup = record.forceBackupMode;
  if (offsetForceBackup != 0) {
    offsetCorrEnable = 0;
    apsStatusFlags |= kStatusForcedBackup;
    APSDoModeSwitch(true);
  }
  offsetEstEnable = record.offsetEstEnable;
  if (offsetEstEnable != 0) {
    apsStatusFlags = ClearUncalibrated(apsStatusFlags);
    ApsResetEstimator();
  }
  offsetLimit = static_cast<float>(record.offsetLimitQ8) / 256.0F;
  hallUpperMargin = record.hallUpperMargin;
  hallLowerMargin = record.hallLowerMargin;
  ApsApplyHallMargins();
  endStopTimeoutSteps = record.endStopTimeoutSteps;
  endStopFirstCommandStep = record.endStopFirstCommandStep;
  endStopSettleSteps = record.endStopSettleSteps;
  endStopDriveStep = static_cast<float>(record.endStopDriveStep);
  endStopRmsThreshold = static_cast<float>(record.endStopRmsThresholdQ8) / 256.0F;
  offsetEstTimeout = record.offsetEstTimeout;
}

void CLensCtrlDrv::ApsOffsetCalParamGet(sLCCmdChApsOffsetEstCalP* cmd) {
  if (cmd == nullptr || cmd->result == nullptr || afDevice == nullptr || !ApsPresent()) return;
  sLCApsOffsetEstCal record{};
  record.corrScheme = offsetCorrScheme;
  record.forceBackupMode = offsetForceBackup;
  record.offsetEstEnable = offsetEstEnable;
  record.offsetEstTimeout = offsetEstTimeout;
  // The Q8 inputs come back as whole units, not multiplied back.
  record.offsetLimitQ8 = static_cast<int32_t>(base::SaturateCast<uint32_t>(offsetLimit));
  record.hallUpperMargin = hallUpperMargin;
  record.hallLowerMargin = hallLowerMargin;
  record.endStopTimeoutSteps = endStopTimeoutSteps;
  record.endStopFirstCommandStep = endStopFirstCommandStep;
  record.endStopSettleSteps = endStopSettleSteps;
  record.endStopDriveStep = base::SaturateCast<uint32_t>(endStopDriveStep);
  record.endStopRmsThresholdQ8 = base::SaturateCast<uint32_t>(endStopRmsThreshold);
  std::memcpy(cmd->result, &record, sizeof record);
}

void CLensCtrlDrv::ApsStartupCalStatsGet(sLCCmdChApsStartupCalStatsP* cmd) {
  if (cmd == nullptr || cmd->result == nullptr || afDevice == nullptr || !ApsPresent()) return;
  std::memcpy(cmd->result, &startupCalStats, sizeof startupCalStats);
}

void CLensCtrlDrv::ApsOffsetCorrModeSet(sLCCmdChApsOffsetCorrScehmeP* cmd) {
  if (cmd == nullptr || afDevice == nullptr || !ApsPresent()) return;
  ApsOffsetSelectCorrMode(cmd->value);
}

void CLensCtrlDrv::ApsOffsetCalculationEnable(bool on) {
  offsetCalcEnable = on ? 1 : 0;
  if (on) apsStatusFlags = ClearUncalibrated(apsStatusFlags);
}

void CLensCtrlDrv::EnableOffsetCorrection(bool on) {
  offsetCorrEnable = on ? 1 : 0;
  if (!on) return;
  offsetCalcEnable = 1;
  apsStatusFlags = ClearUncalibrated(apsStatusFlags);
}

void CLensCtrlDrv::ApsOffsetForceBackupMode(bool on) {
  offsetForceBackup = on ? 1 : 0;
  if (!on) return;
  offsetCorrEnable = 0;
  apsStatusFlags |= kStatusForcedBackup;
  APSDoModeSwitch(true);
}

void CLensCtrlDrv::ApsControlArchSet(unsigned int arch) {
  if (apsModel == nullptr) return;
  apsModel->SetControlArch(static_cast<APSControlArchTypes>(arch));
}

void CLensCtrlDrv::ApsILGainSetManual(unsigned int gain) {
  ilGainManual = 1;
  ilGainManualValue = static_cast<float>(gain);
  if (afDevice != nullptr) afDevice->ApsInnerLoopGainSet(static_cast<float>(gain));
}

void CLensCtrlDrv::ApsOpticalOffsetSetManual(unsigned int offset) {
  if (afDevice == nullptr) return;
  afDevice->OpticalOffsetSet(base::SaturateCast<int32_t>(static_cast<float>(offset)));
}

void CLensCtrlDrv::EnableCLToOLFocusPosMapping(bool on) { clToOlFocusPosMapping = on ? 1 : 0; }

void CLensCtrlDrv::AFSyncForFactoryEnableSet(bool on) { afSyncForFactory = on ? 1 : 0; }

bool CLensCtrlDrv::AFSyncForFactoryEnableGet() const { return afSyncForFactory != 0; }

void CLensCtrlDrv::APSDoModeSwitch(bool force) {
  // The actuator stops estimating its offset.
  if (afDevice != nullptr) afDevice->ZOffsetEstEnableSet(false);
  if (force || (autoModeSwitchArmed != 0 && apsRequestedMode == kApsModeAutomatic)) {
    autoModeSwitchArmed = 0;
    if (ApsModeGet() != kApsModeOpenLoopGravity) {
      if (!force) {
        apsModeSwitched = 1;
        ApsInnerLoopSet(false);
      }
      if (monitorVerbose != 0) {
        InfoPrint("%s: ********** ch %d aps mode switched to %d\n", NameGet(),
                  static_cast<int>(channel), static_cast<int>(kApsModeOpenLoopGravity));
      }
      ApsAutoModeUpdate(kApsModeOpenLoopGravity);
    }
  }
  // The stability monitor's step state.
  monitor.stepSample = 0;
  monitor.stepOffsetCount = 0;
  monitor.stepOffsetMean = 0;
  stabilityMonitorEnable = 0;
  offsetModeSwitchEnable = 0;
  endStopRequest = 0;
  endStopRunning = 0;
  endStopDone = 1;
  saturationCheckRequest = 0;
  saturationCheckRunning = 0;
  saturationCheckDone = 1;
}

// The lens controller's property writes of the position system's switches.

/// 1366: the prints of the saturation check and the end-stop search.
void CLensCtrlDrv::ApsSaturationCheckSwitchSet(bool on) { saturationVerbose = on ? 1 : 0; }

/// 1375: the forced backup mode, which the automatic mode update and the inner loop read.
void CLensCtrlDrv::ApsLoopSwitchSet(bool on) { forceBackupMode = on ? 1 : 0; }

/// 1376: the automatic mode's closed-loop choice that the fall-back reads.
void CLensCtrlDrv::ApsModeSwitchFlagSet(bool on) { autoModeSwitchArmed = on ? 1 : 0; }

/// 1378: the prints of the stability monitor and the fall-back.
void CLensCtrlDrv::ApsMonitorValueSet(uint32_t value) { monitorVerbose = value; }
