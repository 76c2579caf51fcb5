// Algorithm control's setters and getters: each posts its command with the channel and its value
// (algo_commands.cpp says what the task does with it).
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/algo_values.h"

using namespace algo_value;
using algo_command::Code;
using q6isp::wire::sBTRect;

namespace {
uint8_t B(bool value) { return value ? 1 : 0; }
}  // namespace

int CAlgoControl::PropertyWrite(unsigned long channel, unsigned int id, unsigned int value) {
  return Set(Code::kPropertyWrite, channel, Words2{id, value});
}

int CAlgoControl::PropertyRead(unsigned long channel, unsigned int id, unsigned int* value) {
  Words2 pair{id, 0};
  const int status = Get(Code::kPropertyRead, channel, 0, pair);
  *value = pair.b;
  return status;
}

int CAlgoControl::ComponentEnable(unsigned long channel, unsigned int component, bool on,
                                  bool apply) {
  return Set(Code::kComponentEnable, channel, component, Component{B(on), B(apply)});
}

int CAlgoControl::RNFStrengthSet(unsigned long channel, uint8_t strength,
                                 eCIspNoiseReductionUseCase useCase) {
  return Set(Code::kRNFStrengthSet, channel, useCase, Knob8{strength});
}

int CAlgoControl::RNFStrengthGet(unsigned long channel, uint8_t& strength,
                                 eCIspNoiseReductionUseCase useCase) {
  Knob8 value{};
  const int status = Get(Code::kRNFStrengthGet, channel, useCase, value);
  strength = value.knob;
  return status;
}

int CAlgoControl::MBNREnable(unsigned long channel, eCIspMBNRMode mode, bool chroma,
                             eCIspNoiseReductionUseCase useCase) {
  return Set(Code::kMBNREnable, channel, useCase, MBNRMode{mode, B(chroma)});
}

/// Bands 0 to 4 of a use case; any other band is no slot of the store (refused and logged), so
/// that it never lands on a band of the next use case.
int CAlgoControl::MBNRConfig(unsigned long channel, uint8_t first, uint8_t second, uint8_t band,
                             eCIspNoiseReductionUseCase useCase) {
  const uint32_t key = band < kBands ? useCase * kBands + band : uint32_t{kUseCases} * kBands;
  return Set(Code::kMBNRConfig, channel, key, MBNRBand{first, second});
}

int CAlgoControl::MBNRConfigGet(unsigned long channel, eCIspNoiseReductionUseCase useCase,
                                sIspMBNRConfigInfo* out) {
  return Get(Code::kMBNRConfigGet, channel, useCase, *out);
}

int CAlgoControl::MsMBNRM$ConfigGet(unsigned long channel, unsigned int width, unsigned int lines,
                                    unsigned int levels, sMsMbnrM$ConfigInfo* out) {
  struct {
    uint32_t width, lines, levels;
  } asked{width, lines, levels};
  static_assert(sizeof(asked) <= sizeof(sMsMbnrM$ConfigInfo));
  sMsMbnrM$ConfigInfo answer{};
  __builtin_memcpy(&answer, &asked, sizeof(asked));
  const int status = Get(Code::kMsMBNRM$ConfigGet, channel, 0, answer);
  *out = answer;
  return status;
}

int CAlgoControl::SHKnobSet(unsigned long channel, unsigned int knob,
                            eCIspNoiseReductionUseCase useCase) {
  return Set(Code::kSHKnobSet, channel, useCase, Word{knob});
}

int CAlgoControl::SHKnobGet(unsigned long channel, unsigned int* knob,
                            eCIspNoiseReductionUseCase useCase) {
  Word value{};
  const int status = Get(Code::kSHKnobGet, channel, useCase, value);
  *knob = value.value;
  return status;
}

int CAlgoControl::LTMProcModeSet(unsigned long channel, unsigned int mode) {
  return Set(Code::kLTMProcModeSet, channel, Word{mode});
}

int CAlgoControl::CTFParamSet(unsigned long channel, const uint32_t* a, const uint32_t* b,
                              const uint32_t* c, const uint32_t* d) {
  return Set(Code::kCTFParamSet, channel, CTFParams{{a, b, c, d}});
}

int CAlgoControl::SqrtToneCurveEnable(unsigned long channel, bool on) {
  return Set(Code::kSqrtToneCurveEnable, channel, Flag{B(on)});
}

int CAlgoControl::LCEKnobSet(unsigned long channel, unsigned int knob, uint32_t useCase) {
  return Set(Code::kLCEKnobSet, channel, useCase, Word{knob});
}

int CAlgoControl::LCEKnobGet(unsigned long channel, unsigned int* knob, uint32_t useCase) {
  Word value{};
  const int status = Get(Code::kLCEKnobGet, channel, useCase, value);
  *knob = value.value;
  return status;
}

int CAlgoControl::ClrProcOutputFormatSet(unsigned long channel, unsigned int format, bool flag) {
  return Set(Code::kClrProcOutputFormatSet, channel, WordFlag{format, B(flag)});
}

int CAlgoControl::ClrProcCropSet(unsigned long channel, const sBTRect* crop) {
  return Set(Code::kClrProcCropSet, channel, *crop);
}

int CAlgoControl::ClrProcOutputEnable(unsigned long channel, bool on, unsigned int value) {
  return Set(Code::kClrProcOutputEnable, channel, WordFlag{value, B(on)});
}

int CAlgoControl::BESOutputValidRectGet(unsigned long channel, unsigned int configuration,
                                        sBTRect* result) {
  sBTRect rect{};
  const int status = Get(Code::kBESOutputValidRectGet, channel, configuration, rect);
  *result = rect;
  return status;
}

int CAlgoControl::AuxSclPyrConfig(unsigned long channel, bool a, bool b, unsigned int value) {
  return Set(Code::kAuxSclPyrConfig, channel, PyramidConfig{B(a), B(b), value});
}

int CAlgoControl::TileGDCEnable(unsigned long channel, bool a, bool b, bool c, bool d) {
  return Set(Code::kTileGDCEnable, channel, Flags4{B(a), B(b), B(c), B(d)});
}

int CAlgoControl::TileGDCStrengthSet(unsigned long channel, float a, float b) {
  return Set(Code::kTileGDCStrengthSet, channel, FloatPair{a, b});
}

int CAlgoControl::MaxGDCStrengthGet(unsigned long channel, unsigned int configuration, float* out) {
  float strength = 0.0f;
  const int status = Get(Code::kMaxGDCStrengthGet, channel, configuration, strength);
  *out = strength;
  return status;
}

int CAlgoControl::AuxSclCascadeEnable(unsigned long channel, bool on) {
  return Set(Code::kAuxSclCascadeEnable, channel, Flag{B(on)});
}

int CAlgoControl::YUVReplayEnable(unsigned long channel, bool on) {
  return Set(Code::kYUVReplayEnable, channel, Flag{B(on)});
}

int CAlgoControl::ReProcessingGo(unsigned long channel) {
  return Act(Code::kReProcessingGo, channel);
}

int CAlgoControl::VisionResEnable(unsigned long channel, bool on, unsigned int id) {
  return Set(Code::kVisionResEnable, channel, id, Flag{B(on)});
}

int CAlgoControl::VisionResCropSet(unsigned long channel, sBTRect crop, unsigned int id) {
  return Set(Code::kVisionResCropSet, channel, id, crop);
}

int CAlgoControl::VisionResSizeSet(unsigned long channel, uint16_t width, uint16_t height,
                                   unsigned int id) {
  return Set(Code::kVisionResSizeSet, channel, id, Size{width, height});
}

int CAlgoControl::SuspendAWB(unsigned long channel, bool on) {
  return Set(Code::kSuspendAWB, channel, Flag{B(on)});
}

/// Not of a channel: kept with channel 0.
int CAlgoControl::MSControlEnable(unsigned int mask) {
  return Set(Code::kMSControlEnable, 0, Word{mask});
}

int CAlgoControl::SlaveCameraProcessingConfig(unsigned long channel, unsigned int mode) {
  return Set(Code::kSlaveCameraProcessingConfig, channel, Word{mode});
}

int CAlgoControl::CameraProcessingConfig(unsigned long channel, unsigned int mode) {
  return Set(Code::kCameraProcessingConfig, channel, Word{mode});
}

int CAlgoControl::FocusPixelEnable(unsigned long channel, bool a, bool b, bool c, bool d, bool e,
                                   bool f, bool g) {
  return Set(Code::kFocusPixelEnable, channel, Flags7{{B(a), B(b), B(c), B(d), B(e), B(f), B(g)}});
}

int CAlgoControl::RawPDPEnable(unsigned long channel, uint8_t value) {
  return Set(Code::kRawPDPEnable, channel, Knob8{value});
}

int CAlgoControl::SetMetaDataRequired(unsigned long channel, unsigned int index, bool on,
                                      eCIspMetaDataUseCase useCase) {
  return Set(Code::kSetMetaDataRequired, channel, index, MetaDataRequired{B(on), useCase});
}

int CAlgoControl::WaitOutputStreamChangeReady(unsigned long channel) {
  return Act(Code::kWaitOutputStreamChangeReady, channel);
}

int CAlgoControl::ManualControlEnable(unsigned long channel, unsigned int type, unsigned int mode) {
  return Set(Code::kManualControlEnable, channel, type, Word{mode});
}

int CAlgoControl::ManualControlConfigWB(unsigned long channel, const void* config) {
  return Set(Code::kManualControlConfigWB, channel, Address{config});
}

int CAlgoControl::ManualControlConfigCCM(unsigned long channel, const void* config) {
  return Set(Code::kManualControlConfigCCM, channel, Address{config});
}

int CAlgoControl::ManualControlConfigGTC(unsigned long channel, const void* config) {
  return Set(Code::kManualControlConfigGTC, channel, Address{config});
}

int CAlgoControl::ManualControlConfigLTM(unsigned long channel, const void* config) {
  return Set(Code::kManualControlConfigLTM, channel, Address{config});
}

int CAlgoControl::ManualControlConfigLTMGTC(unsigned long channel, const void* config) {
  return Set(Code::kManualControlConfigLTMGTC, channel, Address{config});
}

int CAlgoControl::BracketingTuningSet(unsigned long channel, sCIspBracketingTuningInfo* tuning) {
  return Set(Code::kBracketingTuningSet, channel, Address{tuning});
}

int CAlgoControl::PDCRawEnable(unsigned long channel, bool a, bool b) {
  return Set(Code::kPDCRawEnable, channel, Flags2{B(a), B(b)});
}

int CAlgoControl::FPCDataEnable(unsigned long channel, bool a, bool b) {
  return Set(Code::kFPCDataEnable, channel, Flags2{B(a), B(b)});
}

int CAlgoControl::VIOEnable(unsigned long channel, bool on) {
  return Set(Code::kVIOEnable, channel, Flag{B(on)});
}

int CAlgoControl::LTMRGBToneCurveEnable(unsigned long channel, bool on) {
  return Set(Code::kLTMRGBToneCurveEnable, channel, Flag{B(on)});
}

int CAlgoControl::AEMasterSlaveRatioSet(unsigned long channel, unsigned int ratio) {
  return Set(Code::kAEMasterSlaveRatioSet, channel, Word{ratio});
}

int CAlgoControl::DualRsclEnable(unsigned long channel, bool on) {
  return Set(Code::kDualRsclEnable, channel, Flag{B(on)});
}

int CAlgoControl::HREnable(unsigned long channel, bool on) {
  return Set(Code::kHREnable, channel, Flag{B(on)});
}

int CAlgoControl::KeyPointConfigGet(unsigned long channel, sAlgoKeyPointConfig* config) {
  return Get(Code::kKeyPointConfigGet, channel, 0, *config);
}

int CAlgoControl::KeyPointConfigSet(unsigned long channel, const sAlgoKeyPointConfig* config) {
  return Set(Code::kKeyPointConfigSet, channel, *config);
}

int CAlgoControl::KeyPointEnableGet(unsigned long channel, bool* on) {
  Flag value{};
  const int status = Get(Code::kKeyPointEnableGet, channel, 0, value);
  *on = value.on != 0;
  return status;
}

int CAlgoControl::KeyPointEnableSet(unsigned long channel, bool on) {
  return Set(Code::kKeyPointEnableSet, channel, Flag{B(on)});
}

int CAlgoControl::LTMMetaDataConfig(unsigned long channel, unsigned int config) {
  return Set(Code::kLTMMetaDataConfig, channel, Word{config});
}

int CAlgoControl::OutputStreamEnable(unsigned long channel, unsigned int output, bool on) {
  return Set(Code::kOutputStreamOnOff, channel, output, Flag{B(on)});
}

int CAlgoControl::PDEEnable(unsigned long channel, bool on) {
  return Set(Code::kPDEEnable, channel, Flag{B(on)});
}

int CAlgoControl::PYRVIOOutputConfig(unsigned long channel, sAlgoPyrVioOutputConfig* config) {
  return Get(Code::kPYRVIOOutputConfig, channel, 0, *config);
}

int CAlgoControl::SBSEnable(unsigned long channel, bool on) {
  return Set(Code::kSBSEnable, channel, Flag{B(on)});
}

// Bayer.

int CAlgoControl::FSCLCropSet(unsigned long channel, const sBTRect* crop) {
  return Set(Code::kFSCLCropSet, channel, *crop);
}

int CAlgoControl::FSCLOutputSizeSet(unsigned long channel, uint16_t width, uint16_t height) {
  return Set(Code::kFSCLOutputSizeSet, channel, Size{width, height});
}

int CAlgoControl::BLCConfig(unsigned long channel, unsigned int a, unsigned int b, unsigned int c,
                            unsigned int d, unsigned int e, unsigned int f, unsigned int g,
                            unsigned int h) {
  return Set(Code::kBLCConfig, channel, Words8{{a, b, c, d, e, f, g, h}});
}

int CAlgoControl::DPCEnable(unsigned long channel, bool on, bool apply) {
  return Set(Code::kDPCEnable, channel, Flags2{B(on), B(apply)});
}

int CAlgoControl::RNFEnable(unsigned long channel, bool on, bool apply) {
  return Set(Code::kRNFEnable, channel, Flags2{B(on), B(apply)});
}

int CAlgoControl::RNFBinningModeSet(unsigned long channel, unsigned int mode) {
  return Set(Code::kRNFBinningModeSet, channel, Word{mode});
}

int CAlgoControl::RNFOptCenterSet(unsigned long channel, unsigned int x, unsigned int y) {
  return Set(Code::kRNFOptCenterSet, channel, Words2{x, y});
}

int CAlgoControl::RNFRadiusScaleSet(unsigned long channel, unsigned int scale) {
  return Set(Code::kRNFRadiusScaleSet, channel, Word{scale});
}

int CAlgoControl::RNFRadialGainsInit(unsigned long channel, const void* gains) {
  return Set(Code::kRNFRadialGainsInit, channel, Address{gains});
}

int CAlgoControl::RNFKnobSet(unsigned long channel, unsigned int knob) {
  return Set(Code::kRNFKnobSet, channel, Word{knob});
}

int CAlgoControl::RNFKnobGet(unsigned long channel, unsigned int* knob) {
  Word value{};
  const int status = Get(Code::kRNFKnobGet, channel, 0, value);
  *knob = value.value;
  return status;
}

int CAlgoControl::RNFKnobGainAdaptationEnable(unsigned long channel, bool on) {
  return Set(Code::kRNFKnobGainAdaptationEnable, channel, Flag{B(on)});
}

int CAlgoControl::RNFKnobGainAdaptationTableSet(unsigned long channel,
                                                const sAlgoGainAdaptationTable* table) {
  return Set(Code::kRNFKnobGainAdaptationTableSet, channel, *table);
}

int CAlgoControl::RNFKnobGainAdaptationTableGet(unsigned long channel,
                                                sAlgoGainAdaptationTable* table) {
  return Get(Code::kRNFKnobGainAdaptationTableGet, channel, 0, *table);
}

int CAlgoControl::PDAFSensorSet(unsigned long channel, const void* sensor) {
  return Set(Code::kPDAFSensorSet, channel, Address{sensor});
}

int CAlgoControl::DefectivePixelTableConfig(unsigned long channel, const void* table) {
  return Set(Code::kDefectivePixelTableConfig, channel, Address{table});
}

int CAlgoControl::LSParamsCroppedImageSet(unsigned long channel, const void* parameters) {
  return Set(Code::kLSParamsCroppedImageSet, channel, Address{parameters});
}

int CAlgoControl::LsParamsFullImageSet(unsigned long channel, const void* parameters) {
  return Set(Code::kLsParamsFullImageSet, channel, Address{parameters});
}

int CAlgoControl::FlashLsParamsFullImageSet(unsigned long channel, const void* parameters) {
  return Set(Code::kFlashLsParamsFullImageSet, channel, Address{parameters});
}

int CAlgoControl::LensShadingModeSet(unsigned long channel, unsigned int mode) {
  return Set(Code::kLensShadingModeSet, channel, Word{mode});
}

int CAlgoControl::ALSEnableSet(unsigned long channel, bool on, uint32_t method) {
  return Set(Code::kALSEnableSet, channel, WordFlag{method, B(on)});
}

int CAlgoControl::ALSCOperationModeSet(unsigned long channel, unsigned int mode) {
  return Set(Code::kALSCOperationModeSet, channel, Word{mode});
}

int CAlgoControl::ALSPolynomialTableSet(unsigned long channel, const void* table) {
  return Set(Code::kALSPolynomialTableSet, channel, Address{table});
}

int CAlgoControl::ALSTestPatternSet(unsigned long channel, unsigned int pattern) {
  return Set(Code::kALSTestPatternSet, channel, Word{pattern});
}

int CAlgoControl::ALS2ProfileSet(unsigned long channel, const void* profile) {
  return Set(Code::kALS2ProfileSet, channel, Address{profile});
}

int CAlgoControl::ALSFastmodeEnable(unsigned long channel, bool on) {
  return Set(Code::kALSFastmodeEnable, channel, Flag{B(on)});
}

int CAlgoControl::FlashLSCEnable(unsigned long channel, bool on) {
  return Set(Code::kFlashLSCEnable, channel, Flag{B(on)});
}

// Noise and colour.

int CAlgoControl::GammaMemAccess(unsigned long channel, void* table, bool write) {
  return Set(Code::kGammaMemAccess, channel, FlaggedAddress{table, B(write)});
}

int CAlgoControl::CSCCoefficientsSet(unsigned long channel, const int16_t* coefficients) {
  return Set(Code::kCSCCoefficientsSet, channel, Address{coefficients});
}

int CAlgoControl::CSCConfigSet(unsigned long channel, const void* config) {
  return Set(Code::kCSCConfigSet, channel, Address{config});
}

int CAlgoControl::ThumbnailConfigSet(unsigned long channel, const void* config) {
  return Set(Code::kThumbnailConfigSet, channel, Address{config});
}

int CAlgoControl::LTMGridConfig(unsigned long channel, const void* config) {
  return Set(Code::kLTMGridConfig, channel, Address{config});
}

int CAlgoControl::LTMCompGainConfig(unsigned long channel, const void* config) {
  return Set(Code::kLTMCompGainConfig, channel, Address{config});
}

int CAlgoControl::TFConfig(unsigned long channel, const void* config) {
  return Set(Code::kTFConfig, channel, Address{config});
}

int CAlgoControl::TFConfig(unsigned long channel, uint16_t first, uint16_t second,
                           bool motionHistory, bool apply) {
  return Set(Code::kTFConfigValues, channel,
             TFConfigValues{first, second, B(motionHistory), B(apply)});
}

int CAlgoControl::TFEnable(unsigned long channel, bool on, bool apply) {
  return Set(Code::kTFEnable, channel, Flags2{B(on), B(apply)});
}

int CAlgoControl::TFTNRAverageEnable(unsigned long channel, bool on, uint32_t mode) {
  return Set(Code::kTFTNRAverageEnable, channel, WordFlag{mode, B(on)});
}

int CAlgoControl::TFTNRAverageFrameCountSet(unsigned long channel, unsigned int count) {
  return Set(Code::kTFTNRAverageFrameCountSet, channel, Word{count});
}

int CAlgoControl::BufConfig(unsigned long channel, const void* config) {
  return Set(Code::kBufConfig, channel, Address{config});
}

int CAlgoControl::NFKnobSet(unsigned long channel, unsigned int knob) {
  return Set(Code::kNFKnobSet, channel, Word{knob});
}

int CAlgoControl::NFKnobGet(unsigned long channel, unsigned int* knob) {
  Word value{};
  const int status = Get(Code::kNFKnobGet, channel, 0, value);
  *knob = value.value;
  return status;
}

int CAlgoControl::CNFKnobSet(unsigned long channel, unsigned int knob) {
  return Set(Code::kCNFKnobSet, channel, Word{knob});
}

int CAlgoControl::CNFKnobGet(unsigned long channel, unsigned int* knob) {
  Word value{};
  const int status = Get(Code::kCNFKnobGet, channel, 0, value);
  *knob = value.value;
  return status;
}

int CAlgoControl::CNFEnable(unsigned long channel, bool on, bool capture) {
  return Set(Code::kCNFEnable, channel, Flags2{B(on), B(capture)});
}

int CAlgoControl::LuxAdaptationSuspend(unsigned long channel, uint16_t tableId) {
  return Set(Code::kLuxAdaptationSuspend, channel, tableId, Flag{1});
}

int CAlgoControl::LuxAdaptationResume(unsigned long channel, uint16_t tableId) {
  return Set(Code::kLuxAdaptationResume, channel, tableId, Flag{0});
}

int CAlgoControl::LuxAdaptationTableSet(unsigned long channel, uint16_t tableId,
                                        const sAlgoLuxAdaptationTable* table) {
  return Set(Code::kLuxAdaptationTableSet, channel, tableId, *table);
}

int CAlgoControl::LuxAdaptationTableGet(unsigned long channel, uint16_t tableId,
                                        sAlgoLuxAdaptationTable* table) {
  return Get(Code::kLuxAdaptationTableGet, channel, tableId, *table);
}

int CAlgoControl::LuxAdaptationInputModeSet(unsigned long channel, unsigned int mode) {
  return Set(Code::kLuxAdaptationInputModeSet, channel, Word{mode});
}

int CAlgoControl::LuxAdaptationInputModeGet(unsigned long channel, unsigned int* mode) {
  Word value{};
  const int status = Get(Code::kLuxAdaptationInputModeGet, channel, 0, value);
  *mode = value.value;
  return status;
}

int CAlgoControl::LuxAdaptationOpModeSet(unsigned long channel, uint16_t tableId,
                                         unsigned int mode) {
  return Set(Code::kLuxAdaptationOpModeSet, channel, tableId, Word{mode});
}

int CAlgoControl::SubBlockLock(unsigned long channel, unsigned int component, bool lock,
                               bool apply) {
  return Set(Code::kSubBlockLock, channel, component, Component{B(lock), B(apply)});
}

int CAlgoControl::HITHBufferSizeGet(unsigned long channel, uint32_t& size) {
  Word value{};
  const int status = Get(Code::kHITHBufferSizeGet, channel, 0, value);
  size = value.value;
  return status;
}

// Back-end scaler.

int CAlgoControl::Zoom1xCropSet(unsigned long channel, const sBTRect* rectangle,
                                unsigned int output) {
  return Set(Code::kZoom1xCropSet, channel, output, *rectangle);
}

int CAlgoControl::ScalerCropSet(unsigned long channel, const sBTRect* rectangle,
                                unsigned int output) {
  return Set(Code::kScalerCropSet, channel, output, *rectangle);
}

int CAlgoControl::OutputFormatSet(unsigned long channel, unsigned int output, unsigned int format,
                                  unsigned int pack, bool compression) {
  return Set(Code::kOutputFormatSet, channel, output, OutputFormat{format, pack, B(compression)});
}

int CAlgoControl::OutputSizeSet(unsigned long channel, unsigned int output, uint16_t width,
                                uint16_t height, uint32_t bufferWidth, uint32_t bufferHeight,
                                uint32_t paddingRows) {
  return Set(Code::kOutputSizeSet, channel, output,
             OutputSize{width, height, bufferWidth, bufferHeight, paddingRows});
}

int CAlgoControl::ChromaSampleOffsetSet(unsigned long channel, unsigned int output, int x, int y) {
  return Set(Code::kChromaSampleOffsetSet, channel, output, Offset{x, y});
}

int CAlgoControl::ScalerSharpnessKnobSet(unsigned long channel, unsigned int output,
                                         unsigned int knob) {
  return Set(Code::kScalerSharpnessKnobSet, channel, output, Word{knob});
}

int CAlgoControl::ScalerSharpnessKnobGet(unsigned long channel, unsigned int output,
                                         unsigned int* knob) {
  Word value{};
  const int status = Get(Code::kScalerSharpnessKnobGet, channel, output, value);
  *knob = value.value;
  return status;
}

int CAlgoControl::OutputStreamEnable(unsigned long channel, unsigned int output, bool on,
                                     unsigned int sequence) {
  return Set(Code::kOutputStreamEnable, channel, output, StreamEnable{B(on), sequence});
}

// Channel life.

void CAlgoControl::DownstreamInit(unsigned long channel, CMultiFilter* videoFlow,
                                  CMultiFilter* stillFlow, CIspEngineClient* client) {
  static_cast<void>(
      Set(Code::kDownstreamInit, channel, ChannelLinks{videoFlow, stillFlow, client}));
}

int CAlgoControl::FDEnable(unsigned long channel, bool enable) {
  return Set(Code::kFDEnable, channel, Flag{B(enable)});
}

/// For every channel: kept with channel 0.
int CAlgoControl::FDSuspend(bool suspend) { return Set(Code::kFDSuspend, 0, Flag{B(suspend)}); }

int CAlgoControl::Reset(unsigned long channel) { return Act(Code::kReset, channel); }

int CAlgoControl::StatEnable(unsigned long channel, unsigned int unit, bool enable) {
  return Set(Code::kStatEnable, channel, unit, Flag{B(enable)});
}
