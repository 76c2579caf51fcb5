// The position system's initialisation, start and stop, and the host's small commands: targets,
// disturbances, distances, focal length, offsets, raw drive values, limits and the temperature
// filter. Every command does nothing without the actuator's position system (or, where said, its
// gravity-compensated open loop).
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsModelDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "vrn/core/CFSM.h"

namespace {
constexpr char kLogSource[] = "CLensCtrlDrv";
constexpr int64_t kTargetLimit = 256000;
constexpr int kControllerNone = 23;
/// The temperature filter's step per sample: 2π / 1000.
constexpr float kTemperatureStep = 0.0062831854F;
/// Below this `apsTemperature` is not yet known.
constexpr float kTemperatureUnknown = -100.0F;
/// 2^24 / (distance / 256): an object distance (× 256) as the inverse distance the actuator maps.
int32_t InverseDistance(int32_t distance) {
  return base::DivideOrZero(int32_t{1} << 24, distance / 256);
}
int32_t ClampTarget(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, -kTargetLimit, kTargetLimit));
}
}  // namespace

void CLensCtrlDrv::ApsInitParameter() {
  if (afDevice == nullptr) return;
  if (!ApsPresent() && !GcolPresent()) {
    VRN_ERROR("ch %d APS/GCOL not available !!!!\n", static_cast<int>(channel));
    return;
  }
  if (apsCal == nullptr) apsCal = new q6isp::sApsCalData{};
  const uint32_t error = imageSensor != nullptr ? imageSensor->ApsCalDataGet(apsCal) : 1;
  if (error == 0) {
    afDevice->APSCalibrationDataSet(apsCal);
  } else if (ApsPresent()) {
    VRN_ERROR("ch %d APS Cal data fail to load err %u. Disabling APS !!!!\n",
              static_cast<int>(channel), error);
    afDevice->ApsAvailableSet(false);
  } else {
    VRN_ERROR("ch %d GCOL Cal data fail to load err %u. Disabling GCOL !!!!\n",
              static_cast<int>(channel), error);
    afDevice->GcolAvailableSet(false);
  }
  if (ApsPresent()) ApsInitCalibrated();
  apsVerbose = 0;
  idolController = afDevice->ApsControllerVersionIDOLGet() != kControllerNone ? 1 : 0;
  const int32_t neutral = ClampTarget(afDevice->ApsGetNeutralPositionValue(false));
  apsTarget = neutral;
  apsTargetOl = neutral;
  apsOutputDisturbance = 0;
  apsInputDisturbance = 0;
  apsTargetSet = 0;
  objectDistance = 25600;
  apsTemperature = -200.0F;
  closedLoop = {};
  forceBackupMode = 0;
  apsModeSwitched = 0;
  apsStatusFlags = 0x80;
  innerLoopGainOverride = 0;
}

/// What a module with a loaded calibration sets up: the model, the inner loop and the
/// calibrations' starting state.
void CLensCtrlDrv::ApsInitCalibrated() {
  if (apsExtrinsic == nullptr) apsExtrinsic = new q6isp::sExtBaseCalData{};
  if (imageSensor == nullptr || imageSensor->ExtBaseCalDataGet(apsExtrinsic) != 0) {
    VRN_ERROR("ch %d Blank Extrinsic Cal data\n", static_cast<int>(channel));
  }
  if (apsModel != nullptr) {
    apsModel->SetCalibrationData(apsCal);
    sInnerLoopParams params{};
    apsModel->QueryInnerLoopParam(&params);
    if (params.enabled != 0) {
      params.gain /= 3;
      afDevice->ApsInnerLoopParamSet(&params);
      innerLoopGain = params.gain;
    }
    ffwdEnabled = apsModel->QueryFFWDEnabled();
  }
  // The record's option bytes: the ringing control kept on during the end-stop search, and the
  // search's step selector and direction for the lens controller. Its offset limit is not
  // placed in the record, so the default applies.
  arcKept = apsCal->apsCalibrationOption & 1;
  endStopStepSelector = apsCal->optionByte2 & 1;
  endStopDirectionUp = (apsCal->optionByte2 >> 1) & 1;
  apsOffsetLimitDefault = 40.0F;
  fieldCalibration = {};
  startupCalStats = {};
  endStopDone = 0;
  saturationCheckDone = 0;
  ApsOffsetSelectCorrMode(offsetCorrScheme);
  hallUpperMargin = 600;
  hallLowerMargin = 600;
  ApsApplyHallMargins();
}

void CLensCtrlDrv::ApsStart(bool keepTarget) {
  if (!ApsPresent()) return;
  startupCalStats = {};
  ApsSelectControllerRunTime();
  sInnerLoopParams params{};
  if (apsModel != nullptr) apsModel->QueryInnerLoopParam(&params);
  if (params.enabled != 0) afDevice->ApsInnerLoopGainSet(params.gain / 3);
  closedLoop = {};
  closedLoop.firstSample = 1;
  if (apsModel != nullptr) {
    if (!keepTarget) {
      const int32_t neutral = ClampTarget(afDevice->ApsGetNeutralPositionValue(false));
      apsTarget = neutral;
      apsTargetOl = neutral;
    }
    apsModel->InitController(static_cast<float>(apsTarget));
  }
  if (endStopDone == 0 && (endStopRequest != 0 || stabilityMonitorEnable != 0)) {
    apsStatusFlags &= 0xFFFF & ~uint32_t{0x80};
  }
  apsOutputDisturbance = 0;
  apsInputDisturbance = 0;
  CAutoFocusDeviceInfoGet info{};
  afDevice->AFDeviceInfoGet(&info);
  apsRawDacCommand = static_cast<int16_t>(info.info[0] | info.info[1] << 8);
  if (apsInnerLoop != nullptr && ApsModeGet() != kApsModeMeasure) {
    CFSM::PostCallback(apsInnerLoop, 1);
  }
}

void CLensCtrlDrv::ApsStop() {
  if (!ApsPresent()) return;
  if (apsInnerLoop != nullptr) CFSM::PostCallback(apsInnerLoop, 0);
  if (apsModel != nullptr) apsModel->ResetController();
  if (tsdCount == 0) return;
  forceBackupMode = 0;
  apsRequestedMode = kApsModeAutomatic;
  ApsAutoModeUpdate(kApsModeAutomatic);
}

void CLensCtrlDrv::ApsOutputDisturbanceSet(sLCCmdApsPositionSet* cmd) {
  if (cmd != nullptr) apsOutputDisturbance = cmd->position;
}

void CLensCtrlDrv::ApsInputDisturbanceSet(sLCCmdApsPositionSet* cmd) {
  if (cmd != nullptr) apsInputDisturbance = cmd->position;
}

void CLensCtrlDrv::ApsPositionGet(sLCCmdApsPositionGet* cmd) {
  if (cmd == nullptr || afDevice == nullptr) return;
  float offset[3] = {0, 0, 0};
  afDevice->ApsGetZOffsetEst(&offset[0], &offset[1], &offset[2]);
  cmd->word[0] = static_cast<uint32_t>(apsZ);
  cmd->word[1] = static_cast<uint32_t>(apsZLinear);
  cmd->word[2] = static_cast<uint32_t>(static_cast<int32_t>(apsW));
  cmd->word[3] = 0;
  cmd->word[4] = 0;
  cmd->word[5] = afDevice->ZOffsetGet();
  cmd->word[6] = static_cast<uint32_t>(base::SaturateCast<int32_t>(apsTemperature * 256));
  cmd->word[7] = HasOis() ? static_cast<uint32_t>(measuredPosition[0]) : 0;
  cmd->word[8] = HasOis() ? static_cast<uint32_t>(measuredPosition[1]) : 0;
  apsOpticalPosition = afDevice->APSGetOpticalFocusPosition(apsZ);
  apsObjectDistance = afDevice->APSGetObjectDistance(apsOpticalPosition);
}

void CLensCtrlDrv::ApsDistanceSet(int distance) {
  if (!ApsPresent() && !GcolPresent()) return;
  objectDistance = distance;
  const int32_t target = afDevice->APSGetPositionFromObjectDistance(InverseDistance(distance));
  apsTarget = target;
  apsTargetOl = target;
  int logical = 0;
  afDevice->APSGetZLogicalFocusPosFromObjectDist(
      distance, static_cast<eLCAbsolutePositionSystemMode>(ApsModeGet()), &logical);
  afDevice->RequestedPositionSet(static_cast<uint16_t>(std::clamp(logical, 0, 255)));
}

void CLensCtrlDrv::ApsDistanceGet(sLCCmdApsDistanceGet* cmd) {
  if (cmd == nullptr) return;
  cmd->word0 = static_cast<uint32_t>(apsObjectDistance);
  cmd->objectDistance = static_cast<uint32_t>(apsOpticalPosition);
}

void CLensCtrlDrv::ApsGetEFL(sLCCmdApsGetEFL* cmd) {
  if (cmd == nullptr || (!ApsPresent() && !GcolPresent())) return;
  cmd->efl = base::SaturateCast<uint32_t>(afDevice->ApsGetEFL());
}

void CLensCtrlDrv::ApsFocusOffsetOverwrite(sLCCmdApsFocusOffsetOverwrite* cmd) {
  if (cmd == nullptr || afDevice == nullptr) return;
  afDevice->SetRecalibratedOffsetValue(cmd->offset, cmd->enable != 0);
}

void CLensCtrlDrv::ApsRawOffset(sLCCmdApsRawOffset* cmd) {
  if (cmd == nullptr || !ApsPresent()) return;
  afDevice->SetRecalibratedApsRawOffsetValue(cmd->value[0], cmd->value[1],
                                             static_cast<float>(cmd->value[2]) / 256.0F,
                                             cmd->value[3], cmd->first, cmd->second, false);
}

void CLensCtrlDrv::ApsActuatorSet(sLCCmdApsActuator* cmd) {
  if (cmd == nullptr) return;
  const uint32_t mode = ApsModeGet();
  if (mode != kApsModeRawDrive && mode != kApsModeRawDrive4 && mode != kApsModeHoldDrive) {
    ApsModeSet(kApsModeRawDrive);
  }
  if (ApsPresent() || GcolPresent()) apsRawDacCommand = cmd->value;
}

void CLensCtrlDrv::ApsActuatorGet(sLCCmdApsActuator* cmd) {
  if (cmd == nullptr) {
    VRN_ERROR("%s: Invalid NULL param\n", NameGet());
    return;
  }
  if (!ApsPresent()) {
    VRN_ERROR("%s: Error, APS Missing\n", NameGet());
    return;
  }
  short raw = 0;
  afDevice->APSGetRawActuatorValue(&raw);
  cmd->value = raw;
}

void CLensCtrlDrv::AFSearchLimitsSet(sLCCmdAFSearchLimitsSet* cmd) {
  if (cmd == nullptr || (!ApsPresent() && !GcolPresent())) return;
  afDevice->ClosedLoopFocusSearchLimitsSet(cmd->nearLimit, cmd->farLimit);
}

void CLensCtrlDrv::APSClampingModeSet(eLCAPSClampingMode mode) {
  if (afDevice != nullptr) afDevice->setEndStopClampFlag(static_cast<int>(mode));
}

void CLensCtrlDrv::APSClampingModeGet(sLCCmdApsClampingModeGet* cmd) {
  if (cmd != nullptr && afDevice != nullptr) cmd->mode = afDevice->EndStopClampFlagGet();
}

void CLensCtrlDrv::ApsUpdateTemperatureDisturbanceEst(float temperature) {
  const float lens = std::max(temperature, 1.0F);
  if (apsTemperature < kTemperatureUnknown) {
    apsTemperature = lens;
  } else {
    apsTemperature += (lens - apsTemperature) * kTemperatureStep;
  }
  if (apsModel != nullptr) apsModel->SetTemperature(apsTemperature);
}
