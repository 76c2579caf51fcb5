// The block processors: each operation is the same-named operation of algorithm control, on the
// primary and the secondary instance (setters) or on the primary alone (getters).
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"

CAlgoControlProcBase::CAlgoControlProcBase(const char* name, CObject* parent,
                                           unsigned long channelCount, eAlgoControlMapping mapping)
    : CObject(name, parent), channelCount_(channelCount), mapping_(mapping) {}

int CAlgoControlProcBase::InitHandle(unsigned long instance, CAlgoControl* primary,
                                     CAlgoControl* secondary) {
  if (instance != 0) return -1;
  primary_ = primary;
  secondary_ = secondary;
  return 0;
}

/// Mapping 1, the only one the graph gives, keeps the channel; a channel past the count stays as
/// given, and the instance does not keep it.
unsigned long CAlgoControlProcBase::Map(unsigned long channel) const { return channel; }

int CAlgoControlProcBase::Info() const {
  int length = CObject::Info();
  length +=
      InfoPrint("  channels = %lu, mapping = %u\n", channelCount_, static_cast<unsigned>(mapping_));
  length +=
      InfoPrint("  primary = %s, secondary = %s\n", primary_ != nullptr ? primary_->NameGet() : "-",
                secondary_ != nullptr ? secondary_->NameGet() : "-");
  return length;
}

int CAlgoControlProcBase::PropertyWrite(unsigned long channel, unsigned int id,
                                        unsigned int value) {
  return Both(&CAlgoControl::PropertyWrite, channel, id, value);
}

int CAlgoControlProcBase::PropertyRead(unsigned long channel, unsigned int id,
                                       unsigned int* value) {
  return Primary(&CAlgoControl::PropertyRead, channel, id, value);
}

int CAlgoControlProcBase::ComponentEnable(unsigned long channel, unsigned int component, bool on,
                                          bool apply) {
  return Both(&CAlgoControl::ComponentEnable, channel, component, on, apply);
}

// Bayer.

int CAlgoControlBayerProc::FSCLCropSet(unsigned long channel, const q6isp::wire::sBTRect* crop) {
  return Both(&CAlgoControl::FSCLCropSet, channel, crop);
}

int CAlgoControlBayerProc::FSCLOutputSizeSet(unsigned long channel, uint16_t width,
                                             uint16_t height) {
  return Both(&CAlgoControl::FSCLOutputSizeSet, channel, width, height);
}

int CAlgoControlBayerProc::BLCConfig(unsigned long channel, unsigned int w0, unsigned int w1,
                                     unsigned int w2, unsigned int w3, unsigned int w4,
                                     unsigned int w5, unsigned int w6, unsigned int w7) {
  return Both(&CAlgoControl::BLCConfig, channel, w0, w1, w2, w3, w4, w5, w6, w7);
}

int CAlgoControlBayerProc::DPCEnable(unsigned long channel, bool on, bool apply) {
  return Both(&CAlgoControl::DPCEnable, channel, on, apply);
}

int CAlgoControlBayerProc::RNFEnable(unsigned long channel, bool on, bool apply) {
  return Both(&CAlgoControl::RNFEnable, channel, on, apply);
}

int CAlgoControlBayerProc::RNFBinningModeSet(unsigned long channel, unsigned int mode) {
  return Both(&CAlgoControl::RNFBinningModeSet, channel, mode);
}

int CAlgoControlBayerProc::RNFOptCenterSet(unsigned long channel, unsigned int x, unsigned int y) {
  return Both(&CAlgoControl::RNFOptCenterSet, channel, x, y);
}

int CAlgoControlBayerProc::RNFRadiusScaleSet(unsigned long channel, unsigned int scale) {
  return Both(&CAlgoControl::RNFRadiusScaleSet, channel, scale);
}

int CAlgoControlBayerProc::RNFRadialGainsInit(unsigned long channel, const void* gains) {
  return Both(&CAlgoControl::RNFRadialGainsInit, channel, gains);
}

int CAlgoControlBayerProc::RNFKnobSet(unsigned long channel, unsigned int knob) {
  return Both(&CAlgoControl::RNFKnobSet, channel, knob);
}

int CAlgoControlBayerProc::RNFKnobGet(unsigned long channel, unsigned int* knob) {
  return Primary(&CAlgoControl::RNFKnobGet, channel, knob);
}

int CAlgoControlBayerProc::RNFKnobGainAdaptationEnable(unsigned long channel, bool on) {
  return Both(&CAlgoControl::RNFKnobGainAdaptationEnable, channel, on);
}

int CAlgoControlBayerProc::RNFKnobGainAdaptationTableSet(unsigned long channel,
                                                         const sAlgoGainAdaptationTable* table) {
  return Both(&CAlgoControl::RNFKnobGainAdaptationTableSet, channel, table);
}

int CAlgoControlBayerProc::RNFKnobGainAdaptationTableGet(unsigned long channel,
                                                         sAlgoGainAdaptationTable* table) {
  return Primary(&CAlgoControl::RNFKnobGainAdaptationTableGet, channel, table);
}

int CAlgoControlBayerProc::SBSEnable(unsigned long channel, bool on) {
  return Both(&CAlgoControl::SBSEnable, channel, on);
}

int CAlgoControlBayerProc::PDAFSensorSet(unsigned long channel, const void* sensor) {
  return Both(&CAlgoControl::PDAFSensorSet, channel, sensor);
}

int CAlgoControlBayerProc::DefectivePixelTableConfig(unsigned long channel, const void* table) {
  return Both(&CAlgoControl::DefectivePixelTableConfig, channel, table);
}

int CAlgoControlBayerProc::LSParamsCroppedImageSet(unsigned long channel, const void* parameters) {
  return Both(&CAlgoControl::LSParamsCroppedImageSet, channel, parameters);
}

int CAlgoControlBayerProc::LsParamsFullImageSet(unsigned long channel, const void* parameters) {
  return Both(&CAlgoControl::LsParamsFullImageSet, channel, parameters);
}

int CAlgoControlBayerProc::FlashLsParamsFullImageSet(unsigned long channel,
                                                     const void* parameters) {
  return Both(&CAlgoControl::FlashLsParamsFullImageSet, channel, parameters);
}

int CAlgoControlBayerProc::LensShadingModeSet(unsigned long channel, unsigned int mode) {
  return Both(&CAlgoControl::LensShadingModeSet, channel, mode);
}

int CAlgoControlBayerProc::ALSEnableSet(unsigned long channel, bool on, uint32_t method) {
  return Both(&CAlgoControl::ALSEnableSet, channel, on, method);
}

int CAlgoControlBayerProc::ALSCOperationModeSet(unsigned long channel, unsigned int mode) {
  return Both(&CAlgoControl::ALSCOperationModeSet, channel, mode);
}

int CAlgoControlBayerProc::ALSPolynomialTableSet(unsigned long channel, const void* table) {
  return Both(&CAlgoControl::ALSPolynomialTableSet, channel, table);
}

int CAlgoControlBayerProc::ALSTestPatternSet(unsigned long channel, unsigned int pattern) {
  return Both(&CAlgoControl::ALSTestPatternSet, channel, pattern);
}

int CAlgoControlBayerProc::ALS2ProfileSet(unsigned long channel, const void* profile) {
  return Both(&CAlgoControl::ALS2ProfileSet, channel, profile);
}

int CAlgoControlBayerProc::ALSFastmodeEnable(unsigned long channel, bool on) {
  return Both(&CAlgoControl::ALSFastmodeEnable, channel, on);
}

int CAlgoControlBayerProc::FlashLSCEnable(unsigned long channel, bool on) {
  return Both(&CAlgoControl::FlashLSCEnable, channel, on);
}

// Noise and colour.

int CAlgoControlNoiClrProc::GammaMemAccess(unsigned long channel, void* table, bool write) {
  return Both(&CAlgoControl::GammaMemAccess, channel, table, write);
}

int CAlgoControlNoiClrProc::CSCCoefficientsSet(unsigned long channel, const int16_t* coefficients) {
  return Both(&CAlgoControl::CSCCoefficientsSet, channel, coefficients);
}

int CAlgoControlNoiClrProc::CSCConfigSet(unsigned long channel, const void* config) {
  return Both(&CAlgoControl::CSCConfigSet, channel, config);
}

int CAlgoControlNoiClrProc::ThumbnailConfigSet(unsigned long channel, const void* config) {
  return Both(&CAlgoControl::ThumbnailConfigSet, channel, config);
}

int CAlgoControlNoiClrProc::LTMGridConfig(unsigned long channel, const void* config) {
  return Both(&CAlgoControl::LTMGridConfig, channel, config);
}

int CAlgoControlNoiClrProc::LTMCompGainConfig(unsigned long channel, const void* config) {
  return Both(&CAlgoControl::LTMCompGainConfig, channel, config);
}

int CAlgoControlNoiClrProc::TFConfig(unsigned long channel, const void* config) {
  return Both(
      static_cast<int (CAlgoControl::*)(unsigned long, const void*)>(&CAlgoControl::TFConfig),
      channel, config);
}

int CAlgoControlNoiClrProc::TFConfig(unsigned long channel, uint16_t first, uint16_t second,
                                     bool motionHistory, bool apply) {
  return Both(static_cast<int (CAlgoControl::*)(unsigned long, uint16_t, uint16_t, bool, bool)>(
                  &CAlgoControl::TFConfig),
              channel, first, second, motionHistory, apply);
}

int CAlgoControlNoiClrProc::TFEnable(unsigned long channel, bool on, bool apply) {
  return Both(&CAlgoControl::TFEnable, channel, on, apply);
}

int CAlgoControlNoiClrProc::TFTNRAverageEnable(unsigned long channel, bool on, uint32_t mode) {
  return Both(&CAlgoControl::TFTNRAverageEnable, channel, on, mode);
}

int CAlgoControlNoiClrProc::TFTNRAverageFrameCountSet(unsigned long channel, unsigned int count) {
  return Both(&CAlgoControl::TFTNRAverageFrameCountSet, channel, count);
}

int CAlgoControlNoiClrProc::BufConfig(unsigned long channel, const void* config) {
  return Both(&CAlgoControl::BufConfig, channel, config);
}

int CAlgoControlNoiClrProc::NFKnobSet(unsigned long channel, unsigned int knob) {
  return Both(&CAlgoControl::NFKnobSet, channel, knob);
}

int CAlgoControlNoiClrProc::NFKnobGet(unsigned long channel, unsigned int* knob) {
  return Primary(&CAlgoControl::NFKnobGet, channel, knob);
}

int CAlgoControlNoiClrProc::CNFKnobSet(unsigned long channel, unsigned int knob) {
  return Both(&CAlgoControl::CNFKnobSet, channel, knob);
}

int CAlgoControlNoiClrProc::CNFKnobGet(unsigned long channel, unsigned int* knob) {
  return Primary(&CAlgoControl::CNFKnobGet, channel, knob);
}

int CAlgoControlNoiClrProc::CNFEnable(unsigned long channel, bool on, bool capture) {
  return Both(&CAlgoControl::CNFEnable, channel, on, capture);
}

int CAlgoControlNoiClrProc::LuxAdaptationSuspend(unsigned long channel, uint16_t tableId) {
  return Both(&CAlgoControl::LuxAdaptationSuspend, channel, tableId);
}

int CAlgoControlNoiClrProc::LuxAdaptationResume(unsigned long channel, uint16_t tableId) {
  return Both(&CAlgoControl::LuxAdaptationResume, channel, tableId);
}

int CAlgoControlNoiClrProc::LuxAdaptationTableSet(unsigned long channel, uint16_t tableId,
                                                  const sAlgoLuxAdaptationTable* table) {
  return Both(&CAlgoControl::LuxAdaptationTableSet, channel, tableId, table);
}

int CAlgoControlNoiClrProc::LuxAdaptationTableGet(unsigned long channel, uint16_t tableId,
                                                  sAlgoLuxAdaptationTable* table) {
  return Primary(&CAlgoControl::LuxAdaptationTableGet, channel, tableId, table);
}

int CAlgoControlNoiClrProc::LuxAdaptationInputModeSet(unsigned long channel, unsigned int mode) {
  return Both(&CAlgoControl::LuxAdaptationInputModeSet, channel, mode);
}

int CAlgoControlNoiClrProc::LuxAdaptationInputModeGet(unsigned long channel, unsigned int* mode) {
  return Primary(&CAlgoControl::LuxAdaptationInputModeGet, channel, mode);
}

int CAlgoControlNoiClrProc::LuxAdaptationOpModeSet(unsigned long channel, uint16_t tableId,
                                                   unsigned int mode) {
  return Both(&CAlgoControl::LuxAdaptationOpModeSet, channel, tableId, mode);
}

int CAlgoControlNoiClrProc::SubBlockLock(unsigned long channel, unsigned int component, bool lock,
                                         bool apply) {
  return Both(&CAlgoControl::SubBlockLock, channel, component, lock, apply);
}

int CAlgoControlNoiClrProc::HITHBufferSizeGet(unsigned long channel, uint32_t& size) {
  return Primary(&CAlgoControl::HITHBufferSizeGet, channel, size);
}

// Back-end scaler.

int CAlgoControlBESProc::Zoom1xCropSet(unsigned long channel, const q6isp::wire::sBTRect* rectangle,
                                       unsigned int output) {
  return Both(&CAlgoControl::Zoom1xCropSet, channel, rectangle, output);
}

int CAlgoControlBESProc::ScalerCropSet(unsigned long channel, const q6isp::wire::sBTRect* rectangle,
                                       unsigned int output) {
  return Both(&CAlgoControl::ScalerCropSet, channel, rectangle, output);
}

int CAlgoControlBESProc::OutputFormatSet(unsigned long channel, unsigned int output,
                                         unsigned int format, unsigned int pack, bool compression) {
  return Both(&CAlgoControl::OutputFormatSet, channel, output, format, pack, compression);
}

int CAlgoControlBESProc::OutputSizeSet(unsigned long channel, unsigned int output, uint16_t width,
                                       uint16_t height, uint32_t bufferWidth, uint32_t bufferHeight,
                                       uint32_t paddingRows) {
  return Both(&CAlgoControl::OutputSizeSet, channel, output, width, height, bufferWidth,
              bufferHeight, paddingRows);
}

int CAlgoControlBESProc::ChromaSampleOffsetSet(unsigned long channel, unsigned int output, int x,
                                               int y) {
  return Both(&CAlgoControl::ChromaSampleOffsetSet, channel, output, x, y);
}

int CAlgoControlBESProc::ScalerSharpnessKnobSet(unsigned long channel, unsigned int output,
                                                unsigned int knob) {
  return Both(&CAlgoControl::ScalerSharpnessKnobSet, channel, output, knob);
}

int CAlgoControlBESProc::ScalerSharpnessKnobGet(unsigned long channel, unsigned int output,
                                                unsigned int* knob) {
  return Primary(&CAlgoControl::ScalerSharpnessKnobGet, channel, output, knob);
}

int CAlgoControlBESProc::OutputStreamEnable(unsigned long channel, unsigned int output, bool on,
                                            unsigned int sequence) {
  return Both(static_cast<int (CAlgoControl::*)(unsigned long, unsigned int, bool, unsigned int)>(
                  &CAlgoControl::OutputStreamEnable),
              channel, output, on, sequence);
}
