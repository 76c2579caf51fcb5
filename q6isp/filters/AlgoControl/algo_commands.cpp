// The rows of algorithm control's command set, and the store that its setters fill.
#include "q6isp/filters/AlgoControl/algo_commands.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "q6isp/filters/AlgoControl/algo_values.h"
#include "q6isp/wire/geometry.h"

namespace algo_command {
namespace {

using namespace algo_value;
using q6isp::wire::sBTRect;

constexpr Code kSelf = kCodeEnd;

template <typename Value>
constexpr Row Set(Code code, const char* name, uint8_t keys = 1, Code slot = kSelf) {
  return {code, Kind::kSet, keys, sizeof(Value), slot == kSelf ? code : slot, 0, name};
}
template <typename Value>
constexpr Row Get(Code code, const char* name, Code source, uint8_t keys = 1, int8_t absent = 0) {
  return {code, Kind::kGet, keys, sizeof(Value), source, absent, name};
}
constexpr Row Action(Code code, const char* name) {
  return {code, Kind::kAction, 1, 0, code, 0, name};
}

// clang-format off
constexpr Row kRows[] = {
    Action(kPropertyWrite, "PropertyWrite"),
    Action(kPropertyRead, "PropertyRead"),
    Set<Component>(kComponentEnable, "ComponentEnable", kComponents),
    Set<Knob8>(kRNFStrengthSet, "RNFStrengthSet", kUseCases),
    Get<Knob8>(kRNFStrengthGet, "RNFStrengthGet", kRNFStrengthSet, kUseCases),
    Set<MBNRMode>(kMBNREnable, "MBNREnable", kUseCases),
    Set<MBNRBand>(kMBNRConfig, "MBNRConfig", kUseCases * kBands),
    Action(kMBNRConfigGet, "MBNRConfigGet"),
    Action(kMsMBNRM$ConfigGet, "MsMBNRM$ConfigGet"),
    Set<Word>(kSHKnobSet, "SHKnobSet", kUseCases),
    Get<Word>(kSHKnobGet, "SHKnobGet", kSHKnobSet, kUseCases),
    Set<Word>(kLTMProcModeSet, "LTMProcModeSet"),
    Set<CTFParams>(kCTFParamSet, "CTFParamSet"),
    Set<Flag>(kSqrtToneCurveEnable, "SqrtToneCurveEnable"),
    Set<Word>(kLCEKnobSet, "LCEKnobSet", kUseCases),
    Get<Word>(kLCEKnobGet, "LCEKnobGet", kLCEKnobSet, kUseCases),
    Set<WordFlag>(kClrProcOutputFormatSet, "ClrProcOutputFormatSet"),
    Set<sBTRect>(kClrProcCropSet, "ClrProcCropSet"),
    Set<WordFlag>(kClrProcOutputEnable, "ClrProcOutputEnable"),
    Action(kBESOutputValidRectGet, "BESOutputValidRectGet"),
    Set<PyramidConfig>(kAuxSclPyrConfig, "AuxSclPyrConfig"),
    Set<Flags4>(kTileGDCEnable, "TileGDCEnable"),
    Set<FloatPair>(kTileGDCStrengthSet, "TileGDCStrengthSet"),
    Action(kMaxGDCStrengthGet, "MaxGDCStrengthGet"),
    Set<Flag>(kAuxSclCascadeEnable, "AuxSclCascadeEnable"),
    Set<Flag>(kYUVReplayEnable, "YUVReplayEnable"),
    Action(kReProcessingGo, "ReProcessingGo"),
    Set<Flag>(kVisionResEnable, "VisionResEnable", kTables),
    Set<sBTRect>(kVisionResCropSet, "VisionResCropSet", kTables),
    Set<Size>(kVisionResSizeSet, "VisionResSizeSet", kTables),
    Set<Flag>(kSuspendAWB, "SuspendAWB"),
    Set<Word>(kMSControlEnable, "MSControlEnable"),
    Set<Word>(kSlaveCameraProcessingConfig, "SlaveCameraProcessingConfig"),
    Set<Word>(kCameraProcessingConfig, "CameraProcessingConfig"),
    Set<Flags7>(kFocusPixelEnable, "FocusPixelEnable"),
    Set<Knob8>(kRawPDPEnable, "RawPDPEnable"),
    Set<MetaDataRequired>(kSetMetaDataRequired, "SetMetaDataRequired", kTables),
    Action(kWaitOutputStreamChangeReady, "WaitOutputStreamChangeReady"),
    Set<Word>(kManualControlEnable, "ManualControlEnable", kTables),
    Set<Address>(kManualControlConfigWB, "ManualControlConfigWB"),
    Set<Address>(kManualControlConfigCCM, "ManualControlConfigCCM"),
    Set<Address>(kManualControlConfigGTC, "ManualControlConfigGTC"),
    Set<Address>(kManualControlConfigLTM, "ManualControlConfigLTM"),
    Set<Address>(kManualControlConfigLTMGTC, "ManualControlConfigLTMGTC"),
    Set<Address>(kBracketingTuningSet, "BracketingTuningSet"),
    Set<Flags2>(kPDCRawEnable, "PDCRawEnable"),
    Set<Flags2>(kFPCDataEnable, "FPCDataEnable"),
    Set<Flag>(kVIOEnable, "VIOEnable"),
    Set<Flag>(kLTMRGBToneCurveEnable, "LTMRGBToneCurveEnable"),
    Set<Word>(kAEMasterSlaveRatioSet, "AEMasterSlaveRatioSet"),
    Set<Flag>(kDualRsclEnable, "DualRsclEnable"),
    Set<Flag>(kHREnable, "HREnable"),
    Get<sAlgoKeyPointConfig>(kKeyPointConfigGet, "KeyPointConfigGet", kKeyPointConfigSet),
    Set<sAlgoKeyPointConfig>(kKeyPointConfigSet, "KeyPointConfigSet"),
    Get<Flag>(kKeyPointEnableGet, "KeyPointEnableGet", kKeyPointEnableSet),
    Set<Flag>(kKeyPointEnableSet, "KeyPointEnableSet"),
    Set<Word>(kLTMMetaDataConfig, "LTMMetaDataConfig"),
    Set<Flag>(kOutputStreamOnOff, "OutputStreamEnable", kOutputs),
    Set<Flag>(kPDEEnable, "PDEEnable"),
    Get<sAlgoPyrVioOutputConfig>(kPYRVIOOutputConfig, "PYRVIOOutputConfig", kPYRVIOOutputConfig),
    Set<Flag>(kSBSEnable, "SBSEnable"),
    // Bayer.
    Set<sBTRect>(kFSCLCropSet, "FSCLCropSet"),
    Set<Size>(kFSCLOutputSizeSet, "FSCLOutputSizeSet"),
    Set<Words8>(kBLCConfig, "BLCConfig"),
    Set<Flags2>(kDPCEnable, "DPCEnable"),
    Set<Flags2>(kRNFEnable, "RNFEnable"),
    Set<Word>(kRNFBinningModeSet, "RNFBinningModeSet"),
    Set<Words2>(kRNFOptCenterSet, "RNFOptCenterSet"),
    Set<Word>(kRNFRadiusScaleSet, "RNFRadiusScaleSet"),
    Set<Address>(kRNFRadialGainsInit, "RNFRadialGainsInit"),
    Set<Word>(kRNFKnobSet, "RNFKnobSet"),
    Get<Word>(kRNFKnobGet, "RNFKnobGet", kRNFKnobSet),
    Set<Flag>(kRNFKnobGainAdaptationEnable, "RNFKnobGainAdaptationEnable"),
    Set<sAlgoGainAdaptationTable>(kRNFKnobGainAdaptationTableSet, "RNFKnobGainAdaptationTableSet"),
    Get<sAlgoGainAdaptationTable>(kRNFKnobGainAdaptationTableGet, "RNFKnobGainAdaptationTableGet",
                                  kRNFKnobGainAdaptationTableSet),
    Set<Address>(kPDAFSensorSet, "PDAFSensorSet"),
    Set<Address>(kDefectivePixelTableConfig, "DefectivePixelTableConfig"),
    Set<Address>(kLSParamsCroppedImageSet, "LSParamsCroppedImageSet"),
    Set<Address>(kLsParamsFullImageSet, "LsParamsFullImageSet"),
    Set<Address>(kFlashLsParamsFullImageSet, "FlashLsParamsFullImageSet"),
    Set<Word>(kLensShadingModeSet, "LensShadingModeSet"),
    Set<WordFlag>(kALSEnableSet, "ALSEnableSet"),
    Set<Word>(kALSCOperationModeSet, "ALSCOperationModeSet"),
    Set<Address>(kALSPolynomialTableSet, "ALSPolynomialTableSet"),
    Set<Word>(kALSTestPatternSet, "ALSTestPatternSet"),
    Set<Address>(kALS2ProfileSet, "ALS2ProfileSet"),
    Set<Flag>(kALSFastmodeEnable, "ALSFastmodeEnable"),
    Set<Flag>(kFlashLSCEnable, "FlashLSCEnable"),
    // Noise and colour.
    Set<FlaggedAddress>(kGammaMemAccess, "GammaMemAccess"),
    Set<Address>(kCSCCoefficientsSet, "CSCCoefficientsSet"),
    Set<Address>(kCSCConfigSet, "CSCConfigSet"),
    Set<Address>(kThumbnailConfigSet, "ThumbnailConfigSet"),
    Set<Address>(kLTMGridConfig, "LTMGridConfig"),
    Set<Address>(kLTMCompGainConfig, "LTMCompGainConfig"),
    Set<Address>(kTFConfig, "TFConfig"),
    Set<Flags2>(kTFEnable, "TFEnable"),
    Set<WordFlag>(kTFTNRAverageEnable, "TFTNRAverageEnable"),
    Set<Word>(kTFTNRAverageFrameCountSet, "TFTNRAverageFrameCountSet"),
    Set<Address>(kBufConfig, "BufConfig"),
    Set<Word>(kNFKnobSet, "NFKnobSet"),
    Get<Word>(kNFKnobGet, "NFKnobGet", kNFKnobSet),
    Set<Word>(kCNFKnobSet, "CNFKnobSet"),
    Get<Word>(kCNFKnobGet, "CNFKnobGet", kCNFKnobSet),
    Set<Flags2>(kCNFEnable, "CNFEnable"),
    Set<Flag>(kLuxAdaptationSuspend, "LuxAdaptationSuspend", kTables),
    Set<Flag>(kLuxAdaptationResume, "LuxAdaptationResume", kTables, kLuxAdaptationSuspend),
    Set<sAlgoLuxAdaptationTable>(kLuxAdaptationTableSet, "LuxAdaptationTableSet", kTables),
    Get<sAlgoLuxAdaptationTable>(kLuxAdaptationTableGet, "LuxAdaptationTableGet",
                                 kLuxAdaptationTableSet, kTables, -1),
    Set<Word>(kLuxAdaptationInputModeSet, "LuxAdaptationInputModeSet"),
    Get<Word>(kLuxAdaptationInputModeGet, "LuxAdaptationInputModeGet", kLuxAdaptationInputModeSet),
    Set<Word>(kLuxAdaptationOpModeSet, "LuxAdaptationOpModeSet", kTables),
    Set<Component>(kSubBlockLock, "SubBlockLock", kComponents),
    Action(kHITHBufferSizeGet, "HITHBufferSizeGet"),
    // Back-end scaler.
    Set<sBTRect>(kZoom1xCropSet, "Zoom1xCropSet", kOutputs),
    Set<sBTRect>(kScalerCropSet, "ScalerCropSet", kOutputs),
    Set<OutputFormat>(kOutputFormatSet, "OutputFormatSet", kOutputs),
    Set<OutputSize>(kOutputSizeSet, "OutputSizeSet", kOutputs),
    Set<Offset>(kChromaSampleOffsetSet, "ChromaSampleOffsetSet", kOutputs),
    Set<Word>(kScalerSharpnessKnobSet, "ScalerSharpnessKnobSet", kOutputs),
    Get<Word>(kScalerSharpnessKnobGet, "ScalerSharpnessKnobGet", kScalerSharpnessKnobSet,
              kOutputs),
    Set<StreamEnable>(kOutputStreamEnable, "OutputStreamEnable", kOutputs),
    // Channel life and references.
    Action(kDownstreamInit, "DownstreamInit"),
    Set<Flag>(kFDEnable, "FDEnable"),
    Set<Flag>(kFDSuspend, "FDSuspend"),
    Action(kReset, "Reset"),
    Set<Flag>(kStatEnable, "StatEnable", kStatUnits),
    Action(kDistortionDriverSet, "DistortionDriverSet"),
    Action(kSetSWideDistCalFromSensor, "SetSWideDistCalFromSensor"),
    Set<TFConfigValues>(kTFConfigValues, "TFConfig"),
};
// clang-format on

constexpr bool InCodeOrder() {
  for (size_t i = 1; i < std::size(kRows); ++i) {
    if (kRows[i - 1].code >= kRows[i].code) return false;
  }
  return true;
}
static_assert(InCodeOrder());

constexpr bool FitsTheRequest() {
  for (const Row& row : kRows) {
    if (row.size > sAlgoRequest::kValueRoom) return false;
  }
  return true;
}
static_assert(FitsTheRequest());

/// Row index by code; -1 for a code without a row.
constexpr auto kIndex = [] {
  std::array<int16_t, kCodeEnd> index{};
  index.fill(-1);
  for (size_t i = 0; i < std::size(kRows); ++i) index[kRows[i].code] = static_cast<int16_t>(i);
  return index;
}();

/// A setter's slot: its first byte in a channel's block, and the present-flag index.
struct Slot {
  uint32_t offset;
  uint16_t flag;
};
constexpr auto kSlots = [] {
  std::array<Slot, std::size(kRows)> slots{};
  uint32_t offset = 0;
  uint16_t flag = 0;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i].kind != Kind::kSet || kRows[i].source != kRows[i].code) continue;
    slots[i] = {offset, flag};
    offset += (kRows[i].size + 7u) / 8u * 8u * kRows[i].keys;
    flag = static_cast<uint16_t>(flag + kRows[i].keys);
  }
  return std::pair{slots, std::pair{offset, flag}};
}();
constexpr uint32_t kChannelBytes = kSlots.second.first;
constexpr uint16_t kChannelFlags = kSlots.second.second;

/// The row whose slot `row` reads or writes.
const Row& SlotRow(const Row& row) {
  const Row* owner = RowOf(row.source);
  return owner != nullptr ? *owner : row;
}

}  // namespace

const Row* RowOf(int code) {
  if (code < 0 || code >= kCodeEnd || kIndex[static_cast<size_t>(code)] < 0) return nullptr;
  return &kRows[static_cast<size_t>(kIndex[static_cast<size_t>(code)])];
}

std::span<const Row> Rows() { return kRows; }

SettingStore::SettingStore(size_t channels)
    : channels_(channels),
      bytes_(new std::byte[channels * kChannelBytes]()),
      present_(new bool[channels * kChannelFlags]()) {}

SettingStore::~SettingStore() {
  delete[] bytes_;
  delete[] present_;
}

/// The slot's place counted in present flags, or SIZE_MAX out of range.
size_t SettingStore::SlotOf(const Row& row, size_t channel, uint32_t key) const {
  const Row& owner = SlotRow(row);
  if (owner.kind != Kind::kSet || channel >= channels_ || key >= owner.keys) return SIZE_MAX;
  const size_t index = static_cast<size_t>(&owner - kRows);
  return channel * kChannelFlags + kSlots.first[index].flag + key;
}

bool SettingStore::Put(const Row& row, size_t channel, uint32_t key,
                       std::span<const std::byte> value) {
  const size_t flag = SlotOf(row, channel, key);
  const Row& owner = SlotRow(row);
  if (flag == SIZE_MAX || value.size() != owner.size) return false;
  const size_t index = static_cast<size_t>(&owner - kRows);
  std::byte* slot = bytes_ + channel * kChannelBytes + kSlots.first[index].offset +
                    key * ((owner.size + 7u) / 8u * 8u);
  std::memcpy(slot, value.data(), value.size());
  present_[flag] = true;
  return true;
}

const std::byte* SettingStore::Find(const Row& row, size_t channel, uint32_t key) const {
  const size_t flag = SlotOf(row, channel, key);
  if (flag == SIZE_MAX || !present_[flag]) return nullptr;
  const Row& owner = SlotRow(row);
  const size_t index = static_cast<size_t>(&owner - kRows);
  return bytes_ + channel * kChannelBytes + kSlots.first[index].offset +
         key * ((owner.size + 7u) / 8u * 8u);
}

void SettingStore::Clear(size_t channel) {
  if (channel >= channels_) return;
  std::memset(bytes_ + channel * kChannelBytes, 0, kChannelBytes);
  std::fill_n(present_ + channel * kChannelFlags, kChannelFlags, false);
}

}  // namespace algo_command
