// The base layer's rows of groups 0x08 (crops and colour calibration), 0x0A (colour, shading and
// noise reduction) and 0x0B (outputs). Many keep their state in the channel record and apply
// nothing at once; the others forward to the channel's lens-shading and tone-curve filters, to
// algorithm control or the capture filter; the output rows rebuild the channel's output buffers
// through the controller's own operations.
#pragma once

#include <array>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/output_commands.h"

namespace q6isp::controller::output_commands {

using Row = CommandRow<CDSControllerBase>;
using Call = CommandCall;
using Handler = Row::Handler;

// Crops and colour calibration.
int CropGet(CDSControllerBase& self, Call& call);
int CropScl1Get(CDSControllerBase& self, Call& call);
int ColorCalDataSet(CDSControllerBase& self, Call& call);
int ColorCalDataGet(CDSControllerBase& self, Call& call);
int ColorCalIdealSet(CDSControllerBase& self, Call& call);
int ColorCalIdealGet(CDSControllerBase& self, Call& call);
int ColorCalAbsGet(CDSControllerBase& self, Call& call);
int ColorCalAbsOverride(CDSControllerBase& self, Call& call);

// Colour, shading and noise reduction.
int HistogramEnable(CDSControllerBase& self, Call& call);
int FullResLscTableSet(CDSControllerBase& self, Call& call);
int AlsEnable(CDSControllerBase& self, Call& call);
int AlsDisable(CDSControllerBase& self, Call& call);
int AlsModeSet(CDSControllerBase& self, Call& call);
int AlsCctManual(CDSControllerBase& self, Call& call);
int AlsPolynomialSet(CDSControllerBase& self, Call& call);
int AlsPolynomialGet(CDSControllerBase& self, Call& call);
int AlsTestPatternSet(CDSControllerBase& self, Call& call);
int AlsCctLimitSet(CDSControllerBase& self, Call& call);
int LscTableSourceSet(CDSControllerBase& self, Call& call);
int AlsSuspend(CDSControllerBase& self, Call& call);
int AlsResume(CDSControllerBase& self, Call& call);
int LscModulationEnableSet(CDSControllerBase& self, Call& call);
int LscModulationSuspendSet(CDSControllerBase& self, Call& call);
int SqrtToneCurveEnable(CDSControllerBase& self, Call& call);
int MbnrEnable(CDSControllerBase& self, Call& call);
int MbnrConfig(CDSControllerBase& self, Call& call);
int MbnrConfigGet(CDSControllerBase& self, Call& call);
int RnfStrengthSet(CDSControllerBase& self, Call& call);
int RnfStrengthGet(CDSControllerBase& self, Call& call);
int BracketingTuningSet(CDSControllerBase& self, Call& call);
int AlsFastmodeEnable(CDSControllerBase& self, Call& call);
int FlashLscEnable(CDSControllerBase& self, Call& call);

// Outputs.
int OutputConfigGet(CDSControllerBase& self, Call& call);
int OutputConfigSet(CDSControllerBase& self, Call& call);
int CaptureOutputConfigSet(CDSControllerBase& self, Call& call);
int OutputConfigScl1Get(CDSControllerBase& self, Call& call);
int OutputConfigScl1Set(CDSControllerBase& self, Call& call);
int CaptureOutputCropSet(CDSControllerBase& self, Call& call);
int CaptureOutputCropGet(CDSControllerBase& self, Call& call);
int PreviewStreamSet(CDSControllerBase& self, Call& call);
int AuxSclPyrConfigSet(CDSControllerBase& self, Call& call);

/// The output configuration without the buffer width: a record of 55 bytes or less.
struct sCIspCmdChOutputConfigShort {
  std::byte bytes[offsetof(wire::sCIspCmdChOutputConfigSet, bufferWidth)];
};
/// What an output-configuration get always writes: up to the buffer height.
struct sCIspCmdChOutputConfigGetHead {
  std::byte bytes[offsetof(wire::sCIspCmdChOutputConfigGet, unwritten48)];
};

using namespace q6isp::wire;
template <typename Record>
consteval Row OutputRow(uint16_t id, Handler handler, const char* trace = nullptr) {
  return Row<Record, CDSControllerBase>(id, handler, trace);
}
consteval Row Done(uint16_t id) { return FixedRow<CDSControllerBase, kDone>(id); }

inline constexpr std::array kRows{
    OutputRow<sCIspCmdChCropGet>(
        CISP_CMD_CH_CROP_GET, CropGet,
        "[%s] CH = 0x%x   CROP <- [%d, %d][%d, %d] within [%d, %d][%d, %d]\n"),
    Done(CISP_CMD_CH_BPC_START),
    Done(CISP_CMD_CH_BPC_STOP),
    OutputRow<sCIspCmdChPair<uint16_t>>(CISP_CMD_CH_COLOR_CAL_DATA_SET, ColorCalDataSet),
    OutputRow<sCIspCmdChColorCalDataGet>(CISP_CMD_CH_COLOR_CAL_DATA_GET, ColorCalDataGet),
    OutputRow<sCIspCmdChArray<uint16_t, 4>>(CISP_CMD_CH_COLOR_CAL_IDEAL_SET, ColorCalIdealSet),
    OutputRow<sCIspCmdChColorCalValues>(CISP_CMD_CH_COLOR_CAL_IDEAL_GET, ColorCalIdealGet),
    OutputRow<sCIspCmdChColorCalValues>(CISP_CMD_CH_COLOR_CAL_ABS_GET, ColorCalAbsGet),
    OutputRow<sCIspCmdChColorCalValues>(CISP_CMD_CH_COLOR_CAL_ABS_OVERRIDE, ColorCalAbsOverride),
    OutputRow<sCIspCmdChCropGet>(
        CISP_CMD_CH_CROP_SCL1_GET, CropScl1Get,
        "[%s] CH = 0x%x   CROP <- [%d, %d][%d, %d] within [%d, %d][%d, %d]\n"),
    Done(CISP_CMD_CH_TONE_CURVE_CUSTOM_SET),
    Done(CISP_CMD_CH_COLOR_LSC_START),
    Done(CISP_CMD_CH_COLOR_LSC_STOP),
    Done(CISP_CMD_CH_NOISE_REDUCTION_SET),
    OutputRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_HISTOGRAM_ENABLE, HistogramEnable),
    OutputRow<sCIspCmdChArray<uint16_t, 4>>(CISP_CMD_CH_COLOR_FULL_RES_LSC_TABLE_SET,
                                            FullResLscTableSet),
    OutputRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_ALS_ENABLE, AlsEnable),
    OutputRow<sCIspControllerCmdHdrCh>(CISP_CMD_CH_ALS_DISABLE, AlsDisable),
    OutputRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_ALS_MODE_SET, AlsModeSet),
    OutputRow<sCIspCmdChPair<uint32_t>>(CISP_CMD_CH_ALS_CCT_MANUAL, AlsCctManual),
    OutputRow<sCIspCmdChAlsPolynomial>(CISP_CMD_CH_ALS_POLYNOMIAL_SET, AlsPolynomialSet),
    OutputRow<sCIspCmdChAlsPolynomial>(CISP_CMD_CH_ALS_POLYNOMIAL_GET, AlsPolynomialGet),
    OutputRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_ALS_TEST_PATTERN_SET, AlsTestPatternSet),
    Done(CISP_CMD_CH_COLOR_LSC_IDEAL_TABLE_SET),
    OutputRow<sCIspCmdChPair<uint32_t>>(CISP_CMD_CH_ALS_CCT_LIMIT_SET, AlsCctLimitSet),
    Done(CISP_CMD_CH_TONE_CURVE_CUSTOM_BRACKETING_SET),
    Done(CISP_CMD_CH_MANUAL_BPC_GAIN_THRESHOLD_SET),
    OutputRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_COLOR_LSC_TABLE_SOURCE_SET, LscTableSourceSet),
    OutputRow<sCIspControllerCmdHdrCh>(CISP_CMD_CH_ALS_SUSPEND, AlsSuspend),
    OutputRow<sCIspControllerCmdHdrCh>(CISP_CMD_CH_ALS_RESUME, AlsResume),
    OutputRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_LSC_MODULATION_ENABLE_SET,
                                        LscModulationEnableSet),
    OutputRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_LSC_MODULATION_SUSPEND_SET,
                                        LscModulationSuspendSet),
    Done(CISP_CMD_CH_ALS2_PROFILE_SET),
    OutputRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_SQRT_TONECURVE_ENABLE, SqrtToneCurveEnable),
    OutputRow<sCIspCmdChMbnrEnable>(CISP_CMD_CH_MBNR_ENABLE, MbnrEnable),
    OutputRow<sCIspCmdChMbnrConfig>(CISP_CMD_CH_MBNR_CONFIG, MbnrConfig),
    OutputRow<sCIspCmdChMbnrConfigGet>(CISP_CMD_CH_MBNR_CONFIG_GET, MbnrConfigGet),
    OutputRow<sCIspCmdChRnfStrength>(CISP_CMD_CH_RNF_STRENGTH_SET, RnfStrengthSet),
    OutputRow<sCIspCmdChRnfStrength>(CISP_CMD_CH_RNF_STRENGTH_GET, RnfStrengthGet),
    OutputRow<sCIspCmdChBracketingTuningSet>(CISP_CMD_CH_BRACKETING_TUNING_SET,
                                             BracketingTuningSet),
    OutputRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_ALS_FASTMODE_ENABLE, AlsFastmodeEnable),
    OutputRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_FLASH_LSC_ENABLE, FlashLscEnable),
    OutputRow<sCIspCmdChOutputConfigGetHead>(
        CISP_CMD_CH_OUTPUT_CONFIG_GET, OutputConfigGet,
        "[%s] CH = 0x%x   Current output config -> format = %d, size = %dx%d\n"),
    OutputRow<sCIspCmdChOutputConfigShort>(
        CISP_CMD_CH_OUTPUT_CONFIG_SET, OutputConfigSet,
        "[%s] CH = 0x%x Scl=%d Output Config: format=%d,range=%d,size=%dx%d,paddingRows=%d,"
        "cmpEn=%d\n"),
    OutputRow<sCIspCmdChOutputConfigShort>(
        CISP_CMD_CH_CAPTURE_OUTPUT_CONFIG_SET, CaptureOutputConfigSet,
        "[%s] CH = 0x%x   Capture Output config -> format = %d, range %d, size = %dx%d, "
        "bufferWidth=%d, bufHeight=%d\n"),
    OutputRow<sCIspCmdChOutputConfigGetHead>(
        CISP_CMD_CH_OUTPUT_CONFIG_SCL1_GET, OutputConfigScl1Get,
        "[%s] CH = 0x%x   Current output config -> format = %d, size = %dx%d\n"),
    OutputRow<sCIspCmdChOutputConfigShort>(
        CISP_CMD_CH_OUTPUT_CONFIG_SCL1_SET, OutputConfigScl1Set,
        "[%s] CH = 0x%x Scl=%d Output Config: format=%d,range=%d,size=%dx%d,paddingRows=%d,"
        "cmpEn=%d\n"),
    OutputRow<sCIspCmdChCaptureOutputCrop>(CISP_CMD_CH_CAPTURE_OUTPUT_CROP_SET,
                                           CaptureOutputCropSet,
                                           "[%s] CH = 0x%x  CAPTURE CROP -> [%d, %d][%d, %d]\n"),
    OutputRow<sCIspCmdChCaptureOutputCrop>(CISP_CMD_CH_CAPTURE_OUTPUT_CROP_GET,
                                           CaptureOutputCropGet),
    OutputRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_PREVIEW_STREAM_SET, PreviewStreamSet),
    OutputRow<sCIspCmdChAuxSclPyrConfigSet>(CISP_CMD_CH_AUXSCL_PYR_CONFIG_SET, AuxSclPyrConfigSet),
};

}  // namespace q6isp::controller::output_commands
