// The base layer's rows of the white-balance extensions (0x83) and the focus extensions (0x84).
// The white-balance rows hand the record's fields to the channel's white-balance filter; the
// focus rows call the channel's focus filter, the graph's focus object, the controller's focus
// operations or the phase-detection engine. The focus hint and the colour-matrix lux clip are the
// controller's own.
#pragma once

#include <array>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/family_rows.h"
#include "q6isp/wire/af_commands.h"
#include "q6isp/wire/awb_focus_ext_commands.h"
#include "q6isp/wire/channel_values.h"

struct ExtensionCommands {
  using Row = q6isp::controller::CommandRow<CDSControllerBase>;
  using Call = q6isp::controller::CommandCall;

  // White balance.
  static int AwbSchemeSet(CDSControllerBase& self, Call& call);
  static int AwbSchemeGet(CDSControllerBase& self, Call& call);
  static int AwbHistogramWeightSet(CDSControllerBase& self, Call& call);
  static int AwbProjectionPointSet(CDSControllerBase& self, Call& call);
  static int AwbHistogramXToCctLutSet(CDSControllerBase& self, Call& call);
  static int Awb2DCcmSet(CDSControllerBase& self, Call& call);
  static int AwbPreCcmGainGet(CDSControllerBase& self, Call& call);
  static int AwbCcmGet(CDSControllerBase& self, Call& call);
  static int AwbTemporalCoherenceFilterSet(CDSControllerBase& self, Call& call);
  static int AwbSuspendUponAeStableSet(CDSControllerBase& self, Call& call);
  static int AwbSuspendUponAeStableGet(CDSControllerBase& self, Call& call);
  static int AwbPostTintParamSet(CDSControllerBase& self, Call& call);
  static int AwbMixLightingXLocSet(CDSControllerBase& self, Call& call);
  static int AwbMixLightingCcmSet(CDSControllerBase& self, Call& call);
  static int AwbTileStatsYThresholdSet(CDSControllerBase& self, Call& call);
  static int AwbRatioSpace2ndGainThresholdSet(CDSControllerBase& self, Call& call);
  static int AwbHistogramTrimFilterVSet(CDSControllerBase& self, Call& call);
  static int AwbHistogramTrimFilterHSet(CDSControllerBase& self, Call& call);
  static int AwbHistogramTrimScaleProfileSet(CDSControllerBase& self, Call& call);
  static int AwbCcmLuxClipSet(CDSControllerBase& self, Call& call);
  static int AwbSkinToWhiteLutSet(CDSControllerBase& self, Call& call);
  static int AwbCalibrationMatrixGet(CDSControllerBase& self, Call& call);
  static int AwbFlashProjectionConfigSet(CDSControllerBase& self, Call& call);
  static int AwbRgbColorspaceSet(CDSControllerBase& self, Call& call);
  static int AwbRgbColorspaceGet(CDSControllerBase& self, Call& call);
  static int AwbSlaveCameraColorMatchingModelSet(CDSControllerBase& self, Call& call);
  static int AwbSlaveCameraColorConfigSet(CDSControllerBase& self, Call& call);
  static int AwbDaylightProjectionPointSet(CDSControllerBase& self, Call& call);
  static int AwbSnowSceneProjectionPointSet(CDSControllerBase& self, Call& call);
  static int AwbStableGet(CDSControllerBase& self, Call& call);
  static int AwbSlaveCameraListColorMatchingModelSet(CDSControllerBase& self, Call& call);
  // Focus.
  static int AfWindowWeightGet(CDSControllerBase& self, Call& call);
  static int AfPeakPredictEnableSet(CDSControllerBase& self, Call& call);
  static int AfFocusPosOverrideSet(CDSControllerBase& self, Call& call);
  static int AfPeakTrackingEnable(CDSControllerBase& self, Call& call);
  static int AfPeakTrackingStart(CDSControllerBase& self, Call& call);
  static int AfFocusModeSet(CDSControllerBase& self, Call& call);
  static int AfFocusModeGet(CDSControllerBase& self, Call& call);
  static int AfMatrixModeConfigSet(CDSControllerBase& self, Call& call);
  static int AfMatrixModeConfigGet(CDSControllerBase& self, Call& call);
  static int AfMatrixModeDebugGet(CDSControllerBase& self, Call& call);
  static int AfScanHistoryGet(CDSControllerBase& self, Call& call);
  static int AfContinuousFocusEnable(CDSControllerBase& self, Call& call);
  static int AfFocusPixelsEnable(CDSControllerBase& self, Call& call);
  static int AfFocusPixelsControl(CDSControllerBase& self, Call& call);
  static int AfFocusHint(CDSControllerBase& self, Call& call);
  static int AfFocusTrackingEnable(CDSControllerBase& self, Call& call);

  /// A white-balance record of `kSize` bytes at byte 12; the filter's entry type has that size.
  template <size_t kSize>
  struct sAwbRecord {
    q6isp::wire::sCIspControllerCmdHdrCh head;
    std::byte entry[kSize];
  };
  static constexpr size_t kFlashProjectionConfigSize = 444;
  static constexpr size_t kColorMatchingModelSize = 76;
  static constexpr size_t kColorConfigSize = 4;

  static constexpr std::array kRows{
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_SCHEME_SET, AwbSchemeSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_SCHEME_GET, AwbSchemeGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAWBHistogramWeightSet>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_HISTOGRAM_WEIGHT_SET, AwbHistogramWeightSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChList>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_PROJECTION_POINT_SET, AwbProjectionPointSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChList>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_HISTOGRAM_X_TO_CCT_LUT_SET, AwbHistogramXToCctLutSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAWB2DCCMSet>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_2D_CCM_SET, Awb2DCcmSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint32_t, 3>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_PRE_CCM_GAIN_GET, AwbPreCcmGainGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<int32_t, 9>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_CCM_GET, AwbCcmGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_TEMPORAL_COHERENCE_FILTER_SET,
          AwbTemporalCoherenceFilterSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_SUSPEND_UPON_AE_STABLE_SET, AwbSuspendUponAeStableSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_SUSPEND_UPON_AE_STABLE_GET, AwbSuspendUponAeStableGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChList>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_POST_TINT_PARAM_SET, AwbPostTintParamSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint16_t, 3>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_MIX_LIGHTING_X_LOC_SET, AwbMixLightingXLocSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<int16_t, 9>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_MIX_LIGHTING_CCM_SET, AwbMixLightingCcmSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint16_t, 2>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_TILE_STATS_Y_THRESHOLD_SET, AwbTileStatsYThresholdSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint16_t, 2>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_RATIO_SPACE_2ND_GAIN_THRESHOLD_SET,
          AwbRatioSpace2ndGainThresholdSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint16_t, 13>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_HISTOGRAM_TRIM_FILTER_V_SET,
          AwbHistogramTrimFilterVSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint16_t, 3>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_HISTOGRAM_TRIM_FILTER_H_SET,
          AwbHistogramTrimFilterHSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint16_t, 32>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_HISTOGRAM_TRIM_SCALE_PROFILE_SET,
          AwbHistogramTrimScaleProfileSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_CCM_LUX_CLIP_SET, AwbCcmLuxClipSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChList>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_SKIN_TO_WHITE_LUT_SET, AwbSkinToWhiteLutSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAWBCalibrationMatrixGet>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_CALIBRATION_MATRIX_GET, AwbCalibrationMatrixGet),
      q6isp::controller::FamilyRow<sAwbRecord<kFlashProjectionConfigSize>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_FLASH_PROJECTION_CONFIG_SET,
          AwbFlashProjectionConfigSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_RGB_COLORSPACE_SET, AwbRgbColorspaceSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_RGB_COLORSPACE_GET, AwbRgbColorspaceGet),
      q6isp::controller::FamilyRow<sAwbRecord<kColorMatchingModelSize>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_SLAVE_CAMERA_COLOR_MATCHING_MODEL_SET,
          AwbSlaveCameraColorMatchingModelSet),
      q6isp::controller::FamilyRow<sAwbRecord<kColorConfigSize>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_SLAVE_CAMERA_COLOR_CONFIG_SET,
          AwbSlaveCameraColorConfigSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChList>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_DAYLIGHT_PROJECTION_POINT_SET,
          AwbDaylightProjectionPointSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChList>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_SNOWSCENE_PROJECTION_POINT_SET,
          AwbSnowSceneProjectionPointSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_STABLE_GET, AwbStableGet,
          "[%s] CH = 0x%x   AWB Stable Get [%u]  %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChList>(
          q6isp::wire::CISP_CMD_VELMO_CH_AWB_SLAVE_CAMERA_LIST_COLOR_MATCHING_MODEL_SET,
          AwbSlaveCameraListColorMatchingModelSet),

      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint8_t, 16>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_WINDOW_WEIGHT_GET, AfWindowWeightGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_PEAK_PREDICT_ENABLE_SET, AfPeakPredictEnableSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_FOCUS_POS_OVERRIDE_SET, AfFocusPosOverrideSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_PEAK_TRACKING_ENABLE, AfPeakTrackingEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<uint32_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_PEAK_TRACKING_START, AfPeakTrackingStart),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_FOCUS_MODE_SET, AfFocusModeSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_FOCUS_MODE_GET, AfFocusModeGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfigSet>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_MATRIX_MODE_CONFIG_SET, AfMatrixModeConfigSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfigGet>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_MATRIX_MODE_CONFIG_GET, AfMatrixModeConfigGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAFMatrixModeDebugGet>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_MATRIX_MODE_DEBUG_GET, AfMatrixModeDebugGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAFScanHistoryGet>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_SCAN_HISTORY_GET, AfScanHistoryGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAFContinuousFocusEnable>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_CONTINUOUS_FOCUS_ENABLE, AfContinuousFocusEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_FOCUS_PIXELS_ENABLE, AfFocusPixelsEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAFFocusPixelsControl>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_FOCUS_PIXELS_CONTROL, AfFocusPixelsControl),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_FOCUS_HINT, AfFocusHint),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AF_FOCUS_TRACKING_ENABLE, AfFocusTrackingEnable),
  };
};
