// The base layer's rows of the scene classifier (0x8002), context switching and the sensor noise
// model (0x81), the exposure filter's extensions (0x82), the tile weights (0xC002) and the tone
// curve with its high-dynamic-range ratio controls (0xC3). Nearly every row calls one operation
// of the channel's exposure, tone-curve or capture filter; the context switch, the noise-model
// table, metering, flicker and the pseudo-luma weights are the controller's own.
#pragma once

#include <array>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/family_rows.h"
#include "q6isp/wire/camera_service_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/exposure_ext_commands.h"

// Gathers the static handlers for the scene, exposure, tile-weight and tone-curve channel
// commands, together with the table that ties each command id to its handler and its wire record
// type. Every handler has the same signature, a controller and a call in and an int result out, so
// none needs an instance. What must last between commands therefore lives in the controller or in
// the channel record reached through the call. A handler has to read the call through the record
// type that its row names, so the two must change together. A new command needs a declaration, a
// definition and a row.
struct SceneCommands {
  using Row = q6isp::controller::CommandRow<CDSControllerBase>;
  using Call = q6isp::controller::CommandCall;

  static int SceneClassifierSet(CDSControllerBase& self, Call& call);
  // The enable command brings a 16-bit value, while its disable counterpart brings only the
  // channel header. The channel record keeps the resulting kind of state as one mode number, 0 for
  // off and 1 to 3 otherwise.
  static int ContextSwitchEnable(CDSControllerBase& self, Call& call);
  static int ContextSwitchDisable(CDSControllerBase& self, Call& call);
  // Set and get are registered with one record type, so a change of that layout reaches both
  // directions at once.
  static int SensorNoiseModelSet(CDSControllerBase& self, Call& call);
  static int SensorNoiseModelGet(CDSControllerBase& self, Call& call);
  // Takes the same 16-bit value record as the enable command; only the command id tells the two
  // apart, so their rows must not be swapped.
  static int ContextSwitchSet(CDSControllerBase& self, Call& call);
  // The settings travel in this command's own record. Start and stop below carry nothing but the
  // channel header, so they cannot bring or change a setting themselves.
  static int DynamicSceneMeteringConfigSet(CDSControllerBase& self, Call& call);
  static int DynamicSceneMeteringStart(CDSControllerBase& self, Call& call);
  static int DynamicSceneMeteringStop(CDSControllerBase& self, Call& call);
  // The record holds four one-byte weights, so a single weight cannot exceed 255.
  static int WindowWeightSet(CDSControllerBase& self, Call& call);
  // The row of this command adds a log format with one %u between the channel and the closing
  // string. A change to the type of the logged value has to be matched in that format.
  static int MeteringModeSet(CDSControllerBase& self, Call& call);
  static int MeteringModeGet(CDSControllerBase& self, Call& call);
  static int FlickerFreqSet(CDSControllerBase& self, Call& call);
  static int MaxFrameRateGainLimitSet(CDSControllerBase& self, Call& call);
  static int MaxFrameRateGainLimitGet(CDSControllerBase& self, Call& call);
  static int TilesMatrixMetaDataEnable(CDSControllerBase& self, Call& call);
  // The two thresholds come as a pair of 32-bit values in one record, so one command replaces both
  // together.
  static int BinningGainLuxThresholdSet(CDSControllerBase& self, Call& call);
  static int PseudoYWeightSet(CDSControllerBase& self, Call& call);
  // Shares its record type with the get command further down: what the host sends here has the
  // same layout as what it reads back there.
  static int FDSceneMeteringConfigSet(CDSControllerBase& self, Call& call);
  static int GainConvergenceNormalizationSet(CDSControllerBase& self, Call& call);
  static int GainConvergenceNormalizationGet(CDSControllerBase& self, Call& call);
  static int FDSceneMeteringConfigGet(CDSControllerBase& self, Call& call);
  static int FlickerFreqUpdateCurrentSet(CDSControllerBase& self, Call& call);
  // Its row names the head type declared below instead of the full tile-weight record, so the row
  // by itself makes no statement on how many weights follow the head.
  static int TileWeightSet(CDSControllerBase& self, Call& call);
  static int ToneCurveAdaptationStart(CDSControllerBase& self, Call& call);
  static int ToneCurveAdaptationStop(CDSControllerBase& self, Call& call);
  // The five values are signed 16-bit numbers both here and in the get command, and their order in
  // the array is the order of the filter's parameters.
  static int ToneCurveParamSet(CDSControllerBase& self, Call& call);
  static int ToneCurveParamGet(CDSControllerBase& self, Call& call);
  // Suspension and resumption do nothing and report done while local tone mapping drives the
  // curve, so a done result alone does not prove that the filter was called.
  static int ToneCurveUpdateSuspend(CDSControllerBase& self, Call& call);
  static int ToneCurveUpdateResume(CDSControllerBase& self, Call& call);
  // This handler and the two after it each write one 32-bit property of the tone-curve filter;
  // none of them keeps a copy in the channel record.
  static int HdrRatioClipScoreIirStrengthSet(CDSControllerBase& self, Call& call);
  static int HdrRatioHighlightClipSensitivitySet(CDSControllerBase& self, Call& call);
  static int HdrRatioManualSet(CDSControllerBase& self, Call& call);

  /// The tile-weight record up to its first weight.
  struct sCIspCmdVelmoChTileWeightHead {
    // A plain byte array has no padding and an alignment of 1, so the size of this type is exactly
    // the offset of the first weight. If the weights began at byte 20, the head would be 20 bytes
    // long. Taking the length from offsetof keeps it right when a field is added before the
    // weights.
    std::byte bytes[offsetof(q6isp::wire::sCIspCmdVelmoChTileWeightSet, weights)];
  };

  // The array takes its element type and its length from the rows, so a new row needs no count,
  // but every row must have the same type, the handlerless one made by DoneRow included. The
  // handlers and the head type have to stay above the table, because the initialiser of a static
  // member sees only names that are already declared.
  static constexpr std::array kRows{
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdSceneClassifierSet>(
          q6isp::wire::CISP_CMD_SCENE_CLASSIFIER_SET, SceneClassifierSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_CONTEXTSWITCH_ENABLE, ContextSwitchEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_VELMO_CH_CONTEXTSWITCH_DISABLE, ContextSwitchDisable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChSensorNoiseModel>(
          q6isp::wire::CISP_CMD_VELMO_CH_SENSOR_NOISE_MODEL_SET, SensorNoiseModelSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChSensorNoiseModel>(
          q6isp::wire::CISP_CMD_VELMO_CH_SENSOR_NOISE_MODEL_GET, SensorNoiseModelGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_CONTEXTSWITCH_SET, ContextSwitchSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAEDynamicSceneMeteringConfigSet>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_DYNAMIC_SCENE_METERING_CONFIG_SET,
          DynamicSceneMeteringConfigSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_DYNAMIC_SCENE_METERING_START,
          DynamicSceneMeteringStart),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_DYNAMIC_SCENE_METERING_STOP, DynamicSceneMeteringStop),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint8_t, 4>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_WINDOW_WEIGHT_SET, WindowWeightSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_METERING_MODE_SET, MeteringModeSet,
          "[%s] CH = 0x%x   AE Metering Mode Set [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_METERING_MODE_GET, MeteringModeGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAEFlickerFreqSet>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_FLICKER_FREQ_SET, FlickerFreqSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_MAX_FRAMERATE_GAIN_LIMIT_SET, MaxFrameRateGainLimitSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_MAX_FRAMERATE_GAIN_LIMIT_GET, MaxFrameRateGainLimitGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_TILES_MATRIX_METADATA_ENABLE,
          TilesMatrixMetaDataEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<uint32_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_BINNING_GAIN_LUX_THRESHOLD_SET,
          BinningGainLuxThresholdSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint16_t, 3>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_PSEUDO_Y_WEIGHT_SET, PseudoYWeightSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAEFDSceneMeteringConfig>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_FD_SCENE_METERING_CONFIG_SET, FDSceneMeteringConfigSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_GAIN_CONVERGENCE_NORMALIZATION_SET,
          GainConvergenceNormalizationSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_GAIN_CONVERGENCE_NORMALIZATION_GET,
          GainConvergenceNormalizationGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdVelmoChAEFDSceneMeteringConfig>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_FD_SCENE_METERING_CONFIG_GET, FDSceneMeteringConfigGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_AE_FLICKER_FREQ_UPDATE_CURRENT_SET,
          FlickerFreqUpdateCurrentSet,
          "[%s] CH = 0x%x AE FlickerFreqUpdateCurrentSet freq=%d %s \n"),
      q6isp::controller::FamilyRow<sCIspCmdVelmoChTileWeightHead>(
          q6isp::wire::CISP_CMD_VELMO_CH_TILE_WEIGHT_SET, TileWeightSet),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_VELMO_CH_COLOR_LSC_IDEAL_TABLE_SET),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_START, ToneCurveAdaptationStart),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_STOP, ToneCurveAdaptationStop),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<int16_t, 5>>(
          q6isp::wire::CISP_CMD_VELMO_CH_TONE_CURVE_PARAM_SET, ToneCurveParamSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<int16_t, 5>>(
          q6isp::wire::CISP_CMD_VELMO_CH_TONE_CURVE_PARAM_GET, ToneCurveParamGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_VELMO_CH_TONE_CURVE_UPDATE_SUSPEND, ToneCurveUpdateSuspend),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_VELMO_CH_TONE_CURVE_UPDATE_RESUME, ToneCurveUpdateResume),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_HDRRATIO_CLIPSCORE_IIRSTRENGTH_SET,
          HdrRatioClipScoreIirStrengthSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_HDRRATIO_HIGHLIGHTCLIP_DETECTION_SENSITIVITY_SET,
          HdrRatioHighlightClipSensitivitySet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_VELMO_CH_HDRRATIO_MANUAL_SET, HdrRatioManualSet),
  };
};
