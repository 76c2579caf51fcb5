// The base layer's rows of group 0x07: the focus actuator as the capture filter drives it, the
// optical stabiliser and the lens's absolute position sensor as the lens controller drives them,
// and their calibrations. Most rows test whether the module has the part (the gate), call one
// operation and copy its answer into the record.
#pragma once

#include <array>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/lens_position_commands.h"

namespace q6isp::controller::lens_commands {

using Row = CommandRow<CDSControllerBase>;
using Call = CommandCall;

// Focus, through the capture filter.
int FocusLimitsSet(CDSControllerBase& self, Call& call);
int FocusLimitsGet(CDSControllerBase& self, Call& call);
int FocusPositionSet(CDSControllerBase& self, Call& call);
int FocusPositionGet(CDSControllerBase& self, Call& call);
int FocusStepSizeSet(CDSControllerBase& self, Call& call);
int FocusStepSizeGet(CDSControllerBase& self, Call& call);
int FocusCalBitShiftSet(CDSControllerBase& self, Call& call);
int FocusDacLimitingEnable(CDSControllerBase& self, Call& call);
int FocusDacPositionGet(CDSControllerBase& self, Call& call);
int FocusEnable(CDSControllerBase& self, Call& call);
int FocusGravityZOverride(CDSControllerBase& self, Call& call);
int FocusNativeLimitsSet(CDSControllerBase& self, Call& call);
int FocusNativeLimitsGet(CDSControllerBase& self, Call& call);
int FocusRingingControlSet(CDSControllerBase& self, Call& call);
int FocusRingingControlGet(CDSControllerBase& self, Call& call);

// The optical stabiliser.
int OisPositionSet(CDSControllerBase& self, Call& call);
int OisPositionGet(CDSControllerBase& self, Call& call);
int OisRunModeSet(CDSControllerBase& self, Call& call);
int OisTemperatureGet(CDSControllerBase& self, Call& call);
int OisStatusGet(CDSControllerBase& self, Call& call);
int OisRunModeGet(CDSControllerBase& self, Call& call);
int OisAbwcParamSet(CDSControllerBase& self, Call& call);
int OisAbwcParamGet(CDSControllerBase& self, Call& call);
int OisActuatorSet(CDSControllerBase& self, Call& call);
int OisBoostModeSet(CDSControllerBase& self, Call& call);
int OisBoostModeGet(CDSControllerBase& self, Call& call);
int OisEndstopGet(CDSControllerBase& self, Call& call);
int OisActivePreviewLimit(CDSControllerBase& self, Call& call);
int OisActuatorGet(CDSControllerBase& self, Call& call);
int OisVideoContactStopSet(CDSControllerBase& self, Call& call);
int OisAfeOn(CDSControllerBase& self, Call& call);

// The absolute position sensor and the calibrations.
int ApsPositionSet(CDSControllerBase& self, Call& call);
int ApsPositionGet(CDSControllerBase& self, Call& call);
int ApsDistanceSet(CDSControllerBase& self, Call& call);
int ApsDistanceGet(CDSControllerBase& self, Call& call);
int ApsRunModeSet(CDSControllerBase& self, Call& call);
int ApsRunModeGet(CDSControllerBase& self, Call& call);
int ApsFocusOffsetOverwrite(CDSControllerBase& self, Call& call);
int ApsGetEfl(CDSControllerBase& self, Call& call);
int ApsActuatorSet(CDSControllerBase& self, Call& call);
int ApsRawOffset(CDSControllerBase& self, Call& call);
int PwmModeSet(CDSControllerBase& self, Call& call);
int ApsAfSearchLimitsSet(CDSControllerBase& self, Call& call);
int ApsFieldCalibration(CDSControllerBase& self, Call& call);
int ApsFieldCalibrationSet(CDSControllerBase& self, Call& call);
int ApsClampingModeSet(CDSControllerBase& self, Call& call);
int ApsClampingModeGet(CDSControllerBase& self, Call& call);
int ApsAfeOn(CDSControllerBase& self, Call& call);
int TlrIdentCalibration(CDSControllerBase& self, Call& call);
int TlrIdentCalibrationSet(CDSControllerBase& self, Call& call);
int AfIdentCalibration(CDSControllerBase& self, Call& call);
int AfIdentCalibrationSet(CDSControllerBase& self, Call& call);
int ApsTlrIntrCalibration(CDSControllerBase& self, Call& call);
int ApsTlrIntrCalibrationSet(CDSControllerBase& self, Call& call);
int TlrEndStopCalibration(CDSControllerBase& self, Call& call);
int TlrEndStopCalibrationSet(CDSControllerBase& self, Call& call);
int ApsRunModeInUseGet(CDSControllerBase& self, Call& call);
int PflDacFitGet(CDSControllerBase& self, Call& call);
int ApsModeSwitchEnableSet(CDSControllerBase& self, Call& call);
int ApsOffsetCalculationEnableSet(CDSControllerBase& self, Call& call);
int ApsOffsetCorrectionEnableSet(CDSControllerBase& self, Call& call);
int DacClampEnableSet(CDSControllerBase& self, Call& call);
int ApsOffsetManualSet(CDSControllerBase& self, Call& call);
int ApsOffsetEstCalibrationGet(CDSControllerBase& self, Call& call);
int ApsOffsetEstCalibrationSet(CDSControllerBase& self, Call& call);
int ApsStartupCalStatsGet(CDSControllerBase& self, Call& call);
int ApsOffsetCorrectionSchemeSet(CDSControllerBase& self, Call& call);
int ApsActuatorGet(CDSControllerBase& self, Call& call);
int LensTemperatureGet(CDSControllerBase& self, Call& call);

using namespace q6isp::wire;
template <typename Record>
consteval Row LensRow(uint16_t id, Row::Handler handler, const char* trace = nullptr) {
  return Row<Record, CDSControllerBase>(id, handler, trace);
}

inline constexpr std::array kRows{
    LensRow<sCIspCmdChPair<uint16_t>>(CISP_CMD_CH_FOCUS_LIMITS_SET, FocusLimitsSet,
                                      "[%s] CH = 0x%x   Focus Limit Set [%u, %u] %s\n"),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_FOCUS_LIMITS_GET, FocusLimitsGet),
    LensRow<sCIspCmdChFocusPositionSet>(CISP_CMD_CH_FOCUS_POSITION_SET, FocusPositionSet,
                                        "[%s] CH = 0x%x   AF Focus Position Set [%u] %s\n"),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_FOCUS_POSITION_GET, FocusPositionGet,
                                      "[%s] CH = 0x%x   AF Focus Position Get [%u] %s\n"),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_FOCUS_STEP_SIZE_SET, FocusStepSizeSet,
                                      "[%s] CH = 0x%x   Focus Step size Set [%u] %s\n"),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_FOCUS_STEP_SIZE_GET, FocusStepSizeGet,
                                      "[%s] CH = 0x%x   Focus Step size Get [%u] %s\n"),
    LensRow<sCIspCmdChFocusCalBitShiftSet>(CISP_CMD_CH_FOCUS_CAL_BITSHIFT_SET,
                                           FocusCalBitShiftSet),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_FOCUS_DAC_LIMITING_ENABLE, FocusDacLimitingEnable,
                                      "[%s] CH = 0x%x   Focus DAC Limiting Enable [%u] %s\n"),
    LensRow<sCIspCmdChValue<uint16_t>>(CISP_CMD_CH_FOCUS_DAC_POSITION_GET, FocusDacPositionGet),
    LensRow<sCIspCmdChFocusEnable>(CISP_CMD_CH_FOCUS_ENABLE, FocusEnable,
                                   "[%s] CH = 0x%x   Focus Enable [%u, %u  %u] %s %s\n"),
    LensRow<sCIspCmdChFocusGravityZOverride>(
        CISP_CMD_CH_FOCUS_GRAVITY_Z_OVERRIDE, FocusGravityZOverride,
        "[%s] CH = 0x%x   Focus Gravity Z Override [%u %d] %s\n"),
    LensRow<sCIspCmdChPair<uint16_t>>(CISP_CMD_CH_FOCUS_NATIVE_LIMITS_SET, FocusNativeLimitsSet,
                                      "[%s] CH = 0x%x   Native Focus Limit Set [%u, %u] %s\n"),
    LensRow<sCIspCmdChNativeFocusLimitsGet>(
        CISP_CMD_CH_FOCUS_NATIVE_LIMITS_GET, FocusNativeLimitsGet,
        "[%s] CH = 0x%x   Native Focus Limit Get [%u, %u  %u bits] %s\n"),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_FOCUS_RINGING_CONTROL_SET,
                                      FocusRingingControlSet),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_FOCUS_RINGING_CONTROL_GET,
                                      FocusRingingControlGet),

    LensRow<sCIspCmdChPair<int32_t>>(CISP_CMD_CH_OIS_POSITION_SET, OisPositionSet,
                                     "[%s] CH = 0x%x   OIS POS SET [%f, %f] %s\n"),
    LensRow<sCIspCmdChArray<uint32_t, 3>>(CISP_CMD_CH_OIS_POSITION_GET, OisPositionGet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_OIS_RUN_MODE_SET, OisRunModeSet,
                                       "[%s] CH = 0x%x  Set OIS run mode [%u] %s\n"),
    LensRow<sCIspCmdChValue<uint16_t>>(CISP_CMD_CH_OIS_TEMPERATURE_GET, OisTemperatureGet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_OIS_STATUS_GET, OisStatusGet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_OIS_RUN_MODE_GET, OisRunModeGet),
    LensRow<sCIspCmdChArray<uint32_t, 6>>(CISP_CMD_CH_OIS_ABWC_PARAM_SET, OisAbwcParamSet),
    LensRow<sCIspCmdChArray<uint32_t, 6>>(CISP_CMD_CH_OIS_ABWC_PARAM_GET, OisAbwcParamGet),
    LensRow<sCIspCmdChPair<int16_t>>(CISP_CMD_CH_OIS_ACTUATOR_SET, OisActuatorSet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_OIS_BOOST_MODE, OisBoostModeSet,
                                       "[%s] CH = 0x%x  Set OIS boost mode [%u] %s\n"),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_OIS_BOOST_MODE_GET, OisBoostModeGet),
    LensRow<sCIspCmdChArray<uint32_t, 4>>(CISP_CMD_CH_OIS_ENDSTOP_GET, OisEndstopGet),
    LensRow<sCIspCmdChValue<int32_t>>(CISP_CMD_CH_OIS_ACTIVE_PREVIEW_LIMIT, OisActivePreviewLimit),
    LensRow<sCIspCmdChPair<int16_t>>(CISP_CMD_CH_OIS_ACTUATOR_GET, OisActuatorGet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_OIS_VIDEO_CONTACT_STOP_SET,
                                       OisVideoContactStopSet),

    LensRow<sCIspCmdChValue<int32_t>>(CISP_CMD_CH_APS_POSITION_SET, ApsPositionSet,
                                      "[%s] CH = 0x%x   APS POS SET [%f] %s\n"),
    LensRow<sCIspCmdChArray<uint32_t, 9>>(CISP_CMD_CH_APS_POSITION_GET, ApsPositionGet),
    LensRow<sCIspCmdChValue<int32_t>>(CISP_CMD_CH_APS_DISTANCE_SET, ApsDistanceSet,
                                      "[%s] CH = 0x%x   APS DIS SET [%f] %s\n"),
    LensRow<sCIspCmdChPair<uint32_t>>(CISP_CMD_CH_APS_DISTANCE_GET, ApsDistanceGet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_APS_RUN_MODE_SET, ApsRunModeSet,
                                       "[%s] CH = 0x%x  Set APS run mode [%u] %s\n"),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_APS_RUN_MODE_GET, ApsRunModeGet),
    FixedRow<CDSControllerBase, kDone>(CISP_CMD_CH_APS_BETA_OVERWRITE),
    LensRow<sCIspCmdChApsFocusOffsetOverwrite>(
        CISP_CMD_CH_APS_FOCUS_OFFSET_OVERWRITE, ApsFocusOffsetOverwrite,
        "[%s] CH = 0x%x   Overwrite Focus Offset with [%f] with flag %d %s\n"),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_APS_GET_EFL, ApsGetEfl),
    LensRow<sCIspCmdChValue<int16_t>>(CISP_CMD_CH_APS_ACTUATOR_SET, ApsActuatorSet),
    LensRow<sCIspCmdChApsRawOffset>(
        CISP_CMD_CH_APS_RAW_OFFSET, ApsRawOffset,
        "[%s] CH = 0x%x   Set APS Raw Offset with [%d %d %f %f %d %f %f] %s\n"),
    LensRow<sCIspCmdChPair<int8_t>>(CISP_CMD_CH_PWM_MODE_SET, PwmModeSet,
                                    "[%s] CH = 0x%x   Set PWM mode [%d %d] %s\n"),
    LensRow<sCIspCmdChPair<uint32_t>>(
        CISP_CMD_CH_APS_AF_SEARCH_LIMITS_SET, ApsAfSearchLimitsSet,
        "[%s] CH = 0x%x   Set closed loop AF search limit with [ %f %f] %s\n"),
    LensRow<sCIspCmdChApsFieldCalibration>(CISP_CMD_CH_CAMERA_APS_FIELD_CALIBRATION,
                                           ApsFieldCalibration),
    LensRow<sCIspCmdChApsFieldCalibration>(CISP_CMD_CH_CAMERA_APS_FIELD_CALIBRATION_SET,
                                           ApsFieldCalibrationSet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAMERA_APS_CLAMPING_MODE_SET,
                                       ApsClampingModeSet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAMERA_APS_CLAMPING_MODE_GET,
                                       ApsClampingModeGet),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_APS_AFE_ON, ApsAfeOn,
                                      "[%s] CH = 0x%x   Set APS AFE mode [%s] %s\n"),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_OIS_AFE_ON, OisAfeOn,
                                      "[%s] CH = 0x%x   Set OIS AFE mode  [%s] %s\n"),
    LensRow<sCIspCmdChTlrIdentCalibration>(CISP_CMD_CH_CAMERA_TLR_IDENT_CALIBRATION,
                                           TlrIdentCalibration),
    LensRow<sCIspCmdChTlrIdentCalibration>(CISP_CMD_CH_CAMERA_TLR_IDENT_CALIBRATION_SET,
                                           TlrIdentCalibrationSet),
    LensRow<sCIspCmdChAfIdentCalibration>(CISP_CMD_CH_CAMERA_AF_IDENT_CALIBRATION,
                                          AfIdentCalibration),
    LensRow<sCIspCmdChAfIdentCalibration>(CISP_CMD_CH_CAMERA_AF_IDENT_CALIBRATION_SET,
                                          AfIdentCalibrationSet),
    LensRow<sCIspCmdChApsTlrIntrCalibration>(CISP_CMD_CH_CAMERA_APS_TLR_INTR_CALIBRATION,
                                             ApsTlrIntrCalibration),
    LensRow<sCIspCmdChApsTlrIntrCalibration>(CISP_CMD_CH_CAMERA_APS_TLR_INTR_CALIBRATION_SET,
                                             ApsTlrIntrCalibrationSet),
    LensRow<sCIspCmdChTlrEndStopCalibration>(CISP_CMD_CH_CAMERA_TLR_ENDSTOP_CALIBRATION,
                                             TlrEndStopCalibration),
    LensRow<sCIspCmdChTlrEndStopCalibration>(CISP_CMD_CH_CAMERA_TLR_ENDSTOP_CALIBRATION_SET,
                                             TlrEndStopCalibrationSet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_APS_RUN_MODE_INUSE_GET, ApsRunModeInUseGet),
    LensRow<sCIspCmdChArray<uint32_t, 3>>(CISP_CMD_CH_PFL_DAC_FIT_GET, PflDacFitGet),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_APS_MODE_SWITCH_ENABLE_SET,
                                      ApsModeSwitchEnableSet),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_APS_OFFSET_CALCULATION_ENABLE_SET,
                                      ApsOffsetCalculationEnableSet),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_APS_OFFSET_CORRECTION_ENABLE_SET,
                                      ApsOffsetCorrectionEnableSet),
    LensRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_DAC_CLAMP_ENABLE_SET, DacClampEnableSet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_APS_OFFSET_MANUAL_SET, ApsOffsetManualSet),
    LensRow<sCIspCmdChApsOffsetEstCalibration>(CISP_CMD_CH_APS_OFFSET_EST_CALIBRATION_GET,
                                               ApsOffsetEstCalibrationGet),
    LensRow<sCIspCmdChApsOffsetEstCalibration>(CISP_CMD_CH_APS_OFFSET_EST_CALIBRATION_SET,
                                               ApsOffsetEstCalibrationSet),
    LensRow<sCIspCmdChApsStartupCalStats>(CISP_CMD_CH_APS_STARTUP_CAL_STATS_GET,
                                          ApsStartupCalStatsGet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_APS_OFFSET_CORRECTION_SCHEME_SET,
                                       ApsOffsetCorrectionSchemeSet),
    LensRow<sCIspCmdChValue<int16_t>>(CISP_CMD_CH_APS_ACTUATOR_GET, ApsActuatorGet),
    LensRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_LENS_TEMPERATURE_GET, LensTemperatureGet),
};

}  // namespace q6isp::controller::lens_commands
