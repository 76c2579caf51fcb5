// The base layer's rows of group 0x07: the focus actuator as the capture filter drives it, the
// optical stabiliser and the lens's absolute position sensor as the lens controller drives them,
// and their calibrations. Most rows test whether the module has the part (the gate), call one
// operation and copy its answer into the record.
#pragma once

#include <array>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/family_rows.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/lens_position_commands.h"

struct LensCommands {
  using Row = q6isp::controller::CommandRow<CDSControllerBase>;
  using Call = q6isp::controller::CommandCall;

  // Focus, through the capture filter.
  static int FocusLimitsSet(CDSControllerBase& self, Call& call);
  static int FocusLimitsGet(CDSControllerBase& self, Call& call);
  static int FocusPositionSet(CDSControllerBase& self, Call& call);
  static int FocusPositionGet(CDSControllerBase& self, Call& call);
  static int FocusStepSizeSet(CDSControllerBase& self, Call& call);
  static int FocusStepSizeGet(CDSControllerBase& self, Call& call);
  static int FocusCalBitShiftSet(CDSControllerBase& self, Call& call);
  static int FocusDacLimitingEnable(CDSControllerBase& self, Call& call);
  static int FocusDacPositionGet(CDSControllerBase& self, Call& call);
  static int FocusEnable(CDSControllerBase& self, Call& call);
  static int FocusGravityZOverride(CDSControllerBase& self, Call& call);
  static int FocusNativeLimitsSet(CDSControllerBase& self, Call& call);
  static int FocusNativeLimitsGet(CDSControllerBase& self, Call& call);
  static int FocusRingingControlSet(CDSControllerBase& self, Call& call);
  static int FocusRingingControlGet(CDSControllerBase& self, Call& call);

  // The optical stabiliser.
  static int OisPositionSet(CDSControllerBase& self, Call& call);
  static int OisPositionGet(CDSControllerBase& self, Call& call);
  static int OisRunModeSet(CDSControllerBase& self, Call& call);
  static int OisTemperatureGet(CDSControllerBase& self, Call& call);
  static int OisStatusGet(CDSControllerBase& self, Call& call);
  static int OisRunModeGet(CDSControllerBase& self, Call& call);
  static int OisAbwcParamSet(CDSControllerBase& self, Call& call);
  static int OisAbwcParamGet(CDSControllerBase& self, Call& call);
  static int OisActuatorSet(CDSControllerBase& self, Call& call);
  static int OisBoostModeSet(CDSControllerBase& self, Call& call);
  static int OisBoostModeGet(CDSControllerBase& self, Call& call);
  static int OisEndstopGet(CDSControllerBase& self, Call& call);
  static int OisActivePreviewLimit(CDSControllerBase& self, Call& call);
  static int OisActuatorGet(CDSControllerBase& self, Call& call);
  static int OisVideoContactStopSet(CDSControllerBase& self, Call& call);
  static int OisAfeOn(CDSControllerBase& self, Call& call);

  // The absolute position sensor and the calibrations.
  static int ApsPositionSet(CDSControllerBase& self, Call& call);
  static int ApsPositionGet(CDSControllerBase& self, Call& call);
  static int ApsDistanceSet(CDSControllerBase& self, Call& call);
  static int ApsDistanceGet(CDSControllerBase& self, Call& call);
  static int ApsRunModeSet(CDSControllerBase& self, Call& call);
  static int ApsRunModeGet(CDSControllerBase& self, Call& call);
  static int ApsFocusOffsetOverwrite(CDSControllerBase& self, Call& call);
  static int ApsGetEfl(CDSControllerBase& self, Call& call);
  static int ApsActuatorSet(CDSControllerBase& self, Call& call);
  static int ApsRawOffset(CDSControllerBase& self, Call& call);
  static int PwmModeSet(CDSControllerBase& self, Call& call);
  static int ApsAfSearchLimitsSet(CDSControllerBase& self, Call& call);
  static int ApsFieldCalibration(CDSControllerBase& self, Call& call);
  static int ApsFieldCalibrationSet(CDSControllerBase& self, Call& call);
  static int ApsClampingModeSet(CDSControllerBase& self, Call& call);
  static int ApsClampingModeGet(CDSControllerBase& self, Call& call);
  static int ApsAfeOn(CDSControllerBase& self, Call& call);
  static int TlrIdentCalibration(CDSControllerBase& self, Call& call);
  static int TlrIdentCalibrationSet(CDSControllerBase& self, Call& call);
  static int AfIdentCalibration(CDSControllerBase& self, Call& call);
  static int AfIdentCalibrationSet(CDSControllerBase& self, Call& call);
  static int ApsTlrIntrCalibration(CDSControllerBase& self, Call& call);
  static int ApsTlrIntrCalibrationSet(CDSControllerBase& self, Call& call);
  static int TlrEndStopCalibration(CDSControllerBase& self, Call& call);
  static int TlrEndStopCalibrationSet(CDSControllerBase& self, Call& call);
  static int ApsRunModeInUseGet(CDSControllerBase& self, Call& call);
  static int PflDacFitGet(CDSControllerBase& self, Call& call);
  static int ApsModeSwitchEnableSet(CDSControllerBase& self, Call& call);
  static int ApsOffsetCalculationEnableSet(CDSControllerBase& self, Call& call);
  static int ApsOffsetCorrectionEnableSet(CDSControllerBase& self, Call& call);
  static int DacClampEnableSet(CDSControllerBase& self, Call& call);
  static int ApsOffsetManualSet(CDSControllerBase& self, Call& call);
  static int ApsOffsetEstCalibrationGet(CDSControllerBase& self, Call& call);
  static int ApsOffsetEstCalibrationSet(CDSControllerBase& self, Call& call);
  static int ApsStartupCalStatsGet(CDSControllerBase& self, Call& call);
  static int ApsOffsetCorrectionSchemeSet(CDSControllerBase& self, Call& call);
  static int ApsActuatorGet(CDSControllerBase& self, Call& call);
  static int LensTemperatureGet(CDSControllerBase& self, Call& call);

  static constexpr std::array kRows{
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_FOCUS_LIMITS_SET, FocusLimitsSet,
          "[%s] CH = 0x%x   Focus Limit Set [%u, %u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_FOCUS_LIMITS_GET, FocusLimitsGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChFocusPositionSet>(
          q6isp::wire::CISP_CMD_CH_FOCUS_POSITION_SET, FocusPositionSet,
          "[%s] CH = 0x%x   AF Focus Position Set [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_FOCUS_POSITION_GET, FocusPositionGet,
          "[%s] CH = 0x%x   AF Focus Position Get [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_FOCUS_STEP_SIZE_SET, FocusStepSizeSet,
          "[%s] CH = 0x%x   Focus Step size Set [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_FOCUS_STEP_SIZE_GET, FocusStepSizeGet,
          "[%s] CH = 0x%x   Focus Step size Get [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChFocusCalBitShiftSet>(
          q6isp::wire::CISP_CMD_CH_FOCUS_CAL_BITSHIFT_SET, FocusCalBitShiftSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_FOCUS_DAC_LIMITING_ENABLE, FocusDacLimitingEnable,
          "[%s] CH = 0x%x   Focus DAC Limiting Enable [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_FOCUS_DAC_POSITION_GET, FocusDacPositionGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChFocusEnable>(
          q6isp::wire::CISP_CMD_CH_FOCUS_ENABLE, FocusEnable,
          "[%s] CH = 0x%x   Focus Enable [%u, %u  %u] %s %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChFocusGravityZOverride>(
          q6isp::wire::CISP_CMD_CH_FOCUS_GRAVITY_Z_OVERRIDE, FocusGravityZOverride,
          "[%s] CH = 0x%x   Focus Gravity Z Override [%u %d] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_FOCUS_NATIVE_LIMITS_SET, FocusNativeLimitsSet,
          "[%s] CH = 0x%x   Native Focus Limit Set [%u, %u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChNativeFocusLimitsGet>(
          q6isp::wire::CISP_CMD_CH_FOCUS_NATIVE_LIMITS_GET, FocusNativeLimitsGet,
          "[%s] CH = 0x%x   Native Focus Limit Get [%u, %u  %u bits] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_FOCUS_RINGING_CONTROL_SET, FocusRingingControlSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_FOCUS_RINGING_CONTROL_GET, FocusRingingControlGet),

      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<int32_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_POSITION_SET, OisPositionSet,
          "[%s] CH = 0x%x   OIS POS SET [%f, %f] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint32_t, 3>>(
          q6isp::wire::CISP_CMD_CH_OIS_POSITION_GET, OisPositionGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_RUN_MODE_SET, OisRunModeSet,
          "[%s] CH = 0x%x  Set OIS run mode [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_TEMPERATURE_GET, OisTemperatureGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_STATUS_GET, OisStatusGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_RUN_MODE_GET, OisRunModeGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint32_t, 6>>(
          q6isp::wire::CISP_CMD_CH_OIS_ABWC_PARAM_SET, OisAbwcParamSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint32_t, 6>>(
          q6isp::wire::CISP_CMD_CH_OIS_ABWC_PARAM_GET, OisAbwcParamGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<int16_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_ACTUATOR_SET, OisActuatorSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_BOOST_MODE, OisBoostModeSet,
          "[%s] CH = 0x%x  Set OIS boost mode [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_BOOST_MODE_GET, OisBoostModeGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint32_t, 4>>(
          q6isp::wire::CISP_CMD_CH_OIS_ENDSTOP_GET, OisEndstopGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<int32_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_ACTIVE_PREVIEW_LIMIT, OisActivePreviewLimit),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<int16_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_ACTUATOR_GET, OisActuatorGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_VIDEO_CONTACT_STOP_SET, OisVideoContactStopSet),

      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<int32_t>>(
          q6isp::wire::CISP_CMD_CH_APS_POSITION_SET, ApsPositionSet,
          "[%s] CH = 0x%x   APS POS SET [%f] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint32_t, 9>>(
          q6isp::wire::CISP_CMD_CH_APS_POSITION_GET, ApsPositionGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<int32_t>>(
          q6isp::wire::CISP_CMD_CH_APS_DISTANCE_SET, ApsDistanceSet,
          "[%s] CH = 0x%x   APS DIS SET [%f] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_APS_DISTANCE_GET, ApsDistanceGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_APS_RUN_MODE_SET, ApsRunModeSet,
          "[%s] CH = 0x%x  Set APS run mode [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_APS_RUN_MODE_GET, ApsRunModeGet),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_APS_BETA_OVERWRITE),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChApsFocusOffsetOverwrite>(
          q6isp::wire::CISP_CMD_CH_APS_FOCUS_OFFSET_OVERWRITE, ApsFocusOffsetOverwrite,
          "[%s] CH = 0x%x   Overwrite Focus Offset with [%f] with flag %d %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_APS_GET_EFL, ApsGetEfl),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<int16_t>>(
          q6isp::wire::CISP_CMD_CH_APS_ACTUATOR_SET, ApsActuatorSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChApsRawOffset>(
          q6isp::wire::CISP_CMD_CH_APS_RAW_OFFSET, ApsRawOffset,
          "[%s] CH = 0x%x   Set APS Raw Offset with [%d %d %f %f %d %f %f] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<int8_t>>(
          q6isp::wire::CISP_CMD_CH_PWM_MODE_SET, PwmModeSet,
          "[%s] CH = 0x%x   Set PWM mode [%d %d] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_APS_AF_SEARCH_LIMITS_SET, ApsAfSearchLimitsSet,
          "[%s] CH = 0x%x   Set closed loop AF search limit with [ %f %f] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChApsFieldCalibration>(
          q6isp::wire::CISP_CMD_CH_CAMERA_APS_FIELD_CALIBRATION, ApsFieldCalibration),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChApsFieldCalibration>(
          q6isp::wire::CISP_CMD_CH_CAMERA_APS_FIELD_CALIBRATION_SET, ApsFieldCalibrationSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_APS_CLAMPING_MODE_SET, ApsClampingModeSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_APS_CLAMPING_MODE_GET, ApsClampingModeGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_APS_AFE_ON, ApsAfeOn,
          "[%s] CH = 0x%x   Set APS AFE mode [%s] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_AFE_ON, OisAfeOn,
          "[%s] CH = 0x%x   Set OIS AFE mode  [%s] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChTlrIdentCalibration>(
          q6isp::wire::CISP_CMD_CH_CAMERA_TLR_IDENT_CALIBRATION, TlrIdentCalibration),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChTlrIdentCalibration>(
          q6isp::wire::CISP_CMD_CH_CAMERA_TLR_IDENT_CALIBRATION_SET, TlrIdentCalibrationSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChAfIdentCalibration>(
          q6isp::wire::CISP_CMD_CH_CAMERA_AF_IDENT_CALIBRATION, AfIdentCalibration),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChAfIdentCalibration>(
          q6isp::wire::CISP_CMD_CH_CAMERA_AF_IDENT_CALIBRATION_SET, AfIdentCalibrationSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChApsTlrIntrCalibration>(
          q6isp::wire::CISP_CMD_CH_CAMERA_APS_TLR_INTR_CALIBRATION, ApsTlrIntrCalibration),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChApsTlrIntrCalibration>(
          q6isp::wire::CISP_CMD_CH_CAMERA_APS_TLR_INTR_CALIBRATION_SET, ApsTlrIntrCalibrationSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChTlrEndStopCalibration>(
          q6isp::wire::CISP_CMD_CH_CAMERA_TLR_ENDSTOP_CALIBRATION, TlrEndStopCalibration),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChTlrEndStopCalibration>(
          q6isp::wire::CISP_CMD_CH_CAMERA_TLR_ENDSTOP_CALIBRATION_SET, TlrEndStopCalibrationSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_APS_RUN_MODE_INUSE_GET, ApsRunModeInUseGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint32_t, 3>>(
          q6isp::wire::CISP_CMD_CH_PFL_DAC_FIT_GET, PflDacFitGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_APS_MODE_SWITCH_ENABLE_SET, ApsModeSwitchEnableSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_APS_OFFSET_CALCULATION_ENABLE_SET,
          ApsOffsetCalculationEnableSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_APS_OFFSET_CORRECTION_ENABLE_SET, ApsOffsetCorrectionEnableSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_DAC_CLAMP_ENABLE_SET, DacClampEnableSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_APS_OFFSET_MANUAL_SET, ApsOffsetManualSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChApsOffsetEstCalibration>(
          q6isp::wire::CISP_CMD_CH_APS_OFFSET_EST_CALIBRATION_GET, ApsOffsetEstCalibrationGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChApsOffsetEstCalibration>(
          q6isp::wire::CISP_CMD_CH_APS_OFFSET_EST_CALIBRATION_SET, ApsOffsetEstCalibrationSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChApsStartupCalStats>(
          q6isp::wire::CISP_CMD_CH_APS_STARTUP_CAL_STATS_GET, ApsStartupCalStatsGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_APS_OFFSET_CORRECTION_SCHEME_SET, ApsOffsetCorrectionSchemeSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<int16_t>>(
          q6isp::wire::CISP_CMD_CH_APS_ACTUATOR_GET, ApsActuatorGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_LENS_TEMPERATURE_GET, LensTemperatureGet),
  };
};
