// The base layer's rows of groups 0x08 (crops and colour calibration), 0x0A (colour, shading and
// noise reduction) and 0x0B (outputs). Many keep their state in the channel record and apply
// nothing at once; the others forward to the channel's lens-shading and tone-curve filters, to
// algorithm control or the capture filter; the output rows rebuild the channel's output buffers
// through the controller's own operations.
#pragma once

#include <array>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/family_rows.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/output_commands.h"

struct OutputCommands {
  using Row = q6isp::controller::CommandRow<CDSControllerBase>;
  using Call = q6isp::controller::CommandCall;
  using Handler = Row::Handler;

  // Crops and colour calibration.
  static int CropGet(CDSControllerBase& self, Call& call);
  static int CropScl1Get(CDSControllerBase& self, Call& call);
  static int ColorCalDataSet(CDSControllerBase& self, Call& call);
  static int ColorCalDataGet(CDSControllerBase& self, Call& call);
  static int ColorCalIdealSet(CDSControllerBase& self, Call& call);
  static int ColorCalIdealGet(CDSControllerBase& self, Call& call);
  static int ColorCalAbsGet(CDSControllerBase& self, Call& call);
  static int ColorCalAbsOverride(CDSControllerBase& self, Call& call);

  // Colour, shading and noise reduction.
  static int HistogramEnable(CDSControllerBase& self, Call& call);
  static int FullResLscTableSet(CDSControllerBase& self, Call& call);
  static int AlsEnable(CDSControllerBase& self, Call& call);
  static int AlsDisable(CDSControllerBase& self, Call& call);
  static int AlsModeSet(CDSControllerBase& self, Call& call);
  static int AlsCctManual(CDSControllerBase& self, Call& call);
  static int AlsPolynomialSet(CDSControllerBase& self, Call& call);
  static int AlsPolynomialGet(CDSControllerBase& self, Call& call);
  static int AlsTestPatternSet(CDSControllerBase& self, Call& call);
  static int AlsCctLimitSet(CDSControllerBase& self, Call& call);
  static int LscTableSourceSet(CDSControllerBase& self, Call& call);
  static int AlsSuspend(CDSControllerBase& self, Call& call);
  static int AlsResume(CDSControllerBase& self, Call& call);
  static int LscModulationEnableSet(CDSControllerBase& self, Call& call);
  static int LscModulationSuspendSet(CDSControllerBase& self, Call& call);
  static int SqrtToneCurveEnable(CDSControllerBase& self, Call& call);
  static int MbnrEnable(CDSControllerBase& self, Call& call);
  static int MbnrConfig(CDSControllerBase& self, Call& call);
  static int MbnrConfigGet(CDSControllerBase& self, Call& call);
  static int RnfStrengthSet(CDSControllerBase& self, Call& call);
  static int RnfStrengthGet(CDSControllerBase& self, Call& call);
  static int BracketingTuningSet(CDSControllerBase& self, Call& call);
  static int AlsFastmodeEnable(CDSControllerBase& self, Call& call);
  static int FlashLscEnable(CDSControllerBase& self, Call& call);

  // Outputs.
  static int OutputConfigGet(CDSControllerBase& self, Call& call);
  static int OutputConfigSet(CDSControllerBase& self, Call& call);
  static int CaptureOutputConfigSet(CDSControllerBase& self, Call& call);
  static int OutputConfigScl1Get(CDSControllerBase& self, Call& call);
  static int OutputConfigScl1Set(CDSControllerBase& self, Call& call);
  static int CaptureOutputCropSet(CDSControllerBase& self, Call& call);
  static int CaptureOutputCropGet(CDSControllerBase& self, Call& call);
  static int PreviewStreamSet(CDSControllerBase& self, Call& call);
  static int AuxSclPyrConfigSet(CDSControllerBase& self, Call& call);

  /// The output configuration without the buffer width: a record of 55 bytes or less.
  struct sCIspCmdChOutputConfigShort {
    std::byte bytes[offsetof(q6isp::wire::sCIspCmdChOutputConfigSet, bufferWidth)];
  };
  /// What an output-configuration get always writes: up to the buffer height.
  struct sCIspCmdChOutputConfigGetHead {
    std::byte bytes[offsetof(q6isp::wire::sCIspCmdChOutputConfigGet, unwritten48)];
  };

  static constexpr std::array kRows{
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChCropGet>(
          q6isp::wire::CISP_CMD_CH_CROP_GET, CropGet,
          "[%s] CH = 0x%x   CROP <- [%d, %d][%d, %d] within [%d, %d][%d, %d]\n"),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_BPC_START),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_BPC_STOP),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_COLOR_CAL_DATA_SET, ColorCalDataSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChColorCalDataGet>(
          q6isp::wire::CISP_CMD_CH_COLOR_CAL_DATA_GET, ColorCalDataGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint16_t, 4>>(
          q6isp::wire::CISP_CMD_CH_COLOR_CAL_IDEAL_SET, ColorCalIdealSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChColorCalValues>(
          q6isp::wire::CISP_CMD_CH_COLOR_CAL_IDEAL_GET, ColorCalIdealGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChColorCalValues>(
          q6isp::wire::CISP_CMD_CH_COLOR_CAL_ABS_GET, ColorCalAbsGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChColorCalValues>(
          q6isp::wire::CISP_CMD_CH_COLOR_CAL_ABS_OVERRIDE, ColorCalAbsOverride),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChCropGet>(
          q6isp::wire::CISP_CMD_CH_CROP_SCL1_GET, CropScl1Get,
          "[%s] CH = 0x%x   CROP <- [%d, %d][%d, %d] within [%d, %d][%d, %d]\n"),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_TONE_CURVE_CUSTOM_SET),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_COLOR_LSC_START),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_COLOR_LSC_STOP),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_NOISE_REDUCTION_SET),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_HISTOGRAM_ENABLE, HistogramEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint16_t, 4>>(
          q6isp::wire::CISP_CMD_CH_COLOR_FULL_RES_LSC_TABLE_SET, FullResLscTableSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_ALS_ENABLE, AlsEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_CH_ALS_DISABLE, AlsDisable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_ALS_MODE_SET, AlsModeSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_ALS_CCT_MANUAL, AlsCctManual),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChAlsPolynomial>(
          q6isp::wire::CISP_CMD_CH_ALS_POLYNOMIAL_SET, AlsPolynomialSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChAlsPolynomial>(
          q6isp::wire::CISP_CMD_CH_ALS_POLYNOMIAL_GET, AlsPolynomialGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_ALS_TEST_PATTERN_SET, AlsTestPatternSet),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_COLOR_LSC_IDEAL_TABLE_SET),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPair<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_ALS_CCT_LIMIT_SET, AlsCctLimitSet),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_TONE_CURVE_CUSTOM_BRACKETING_SET),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_MANUAL_BPC_GAIN_THRESHOLD_SET),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_COLOR_LSC_TABLE_SOURCE_SET, LscTableSourceSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_CH_ALS_SUSPEND, AlsSuspend),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_CH_ALS_RESUME, AlsResume),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_LSC_MODULATION_ENABLE_SET, LscModulationEnableSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_LSC_MODULATION_SUSPEND_SET, LscModulationSuspendSet),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_ALS2_PROFILE_SET),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_SQRT_TONECURVE_ENABLE, SqrtToneCurveEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChMbnrEnable>(
          q6isp::wire::CISP_CMD_CH_MBNR_ENABLE, MbnrEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChMbnrConfig>(
          q6isp::wire::CISP_CMD_CH_MBNR_CONFIG, MbnrConfig),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChMbnrConfigGet>(
          q6isp::wire::CISP_CMD_CH_MBNR_CONFIG_GET, MbnrConfigGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChRnfStrength>(
          q6isp::wire::CISP_CMD_CH_RNF_STRENGTH_SET, RnfStrengthSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChRnfStrength>(
          q6isp::wire::CISP_CMD_CH_RNF_STRENGTH_GET, RnfStrengthGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChBracketingTuningSet>(
          q6isp::wire::CISP_CMD_CH_BRACKETING_TUNING_SET, BracketingTuningSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_ALS_FASTMODE_ENABLE, AlsFastmodeEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_FLASH_LSC_ENABLE, FlashLscEnable),
      q6isp::controller::FamilyRow<sCIspCmdChOutputConfigGetHead>(
          q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_GET, OutputConfigGet,
          "[%s] CH = 0x%x   Current output config -> format = %d, size = %dx%d\n"),
      q6isp::controller::FamilyRow<sCIspCmdChOutputConfigShort>(
          q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_SET, OutputConfigSet,
          "[%s] CH = 0x%x Scl=%d Output Config: format=%d,range=%d,size=%dx%d,paddingRows=%d,"
          "cmpEn=%d\n"),
      q6isp::controller::FamilyRow<sCIspCmdChOutputConfigShort>(
          q6isp::wire::CISP_CMD_CH_CAPTURE_OUTPUT_CONFIG_SET, CaptureOutputConfigSet,
          "[%s] CH = 0x%x   Capture Output config -> format = %d, range %d, size = %dx%d, "
          "bufferWidth=%d, bufHeight=%d\n"),
      q6isp::controller::FamilyRow<sCIspCmdChOutputConfigGetHead>(
          q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_SCL1_GET, OutputConfigScl1Get,
          "[%s] CH = 0x%x   Current output config -> format = %d, size = %dx%d\n"),
      q6isp::controller::FamilyRow<sCIspCmdChOutputConfigShort>(
          q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_SCL1_SET, OutputConfigScl1Set,
          "[%s] CH = 0x%x Scl=%d Output Config: format=%d,range=%d,size=%dx%d,paddingRows=%d,"
          "cmpEn=%d\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChCaptureOutputCrop>(
          q6isp::wire::CISP_CMD_CH_CAPTURE_OUTPUT_CROP_SET, CaptureOutputCropSet,
          "[%s] CH = 0x%x  CAPTURE CROP -> [%d, %d][%d, %d]\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChCaptureOutputCrop>(
          q6isp::wire::CISP_CMD_CH_CAPTURE_OUTPUT_CROP_GET, CaptureOutputCropGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_PREVIEW_STREAM_SET, PreviewStreamSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChAuxSclPyrConfigSet>(
          q6isp::wire::CISP_CMD_CH_AUXSCL_PYR_CONFIG_SET, AuxSclPyrConfigSet),
  };

 private:
  /// Outputs 0 and 1.
  static int ScalerOutputConfigSet(CDSControllerBase& self, Call& call, size_t output);
};
