// The channel group's sensor-clock, property, metadata, frame-history, capture and
// synchronisation rows. The clock getters copy the first word of the capture filter's answer;
// the selects pass a record whose index is the host's.
#include "q6isp/controller/channel_cmd_capture.h"

#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/chronel_commands.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/controller/hw_info_fields.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/powered_rails.h"
#include "q6isp/controller/sync_set.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDE/CPDEProc.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"

using namespace q6isp;
using namespace q6isp::controller;
using Call = CommandCall;

namespace {

constexpr const char* kLogSource = log_source::kBaseChannelCmd;

// Capture-filter properties.
constexpr uint32_t kPropertyMetaDataField = 0x502;
constexpr uint32_t kPropertyFrameSkippingRatio = 0x509;
constexpr uint32_t kPropertyMetaDataSections = 0x50E;
constexpr uint32_t kPropertySyncMode = 0x533;
constexpr uint32_t kPropertyMaster = 0x536;
constexpr uint32_t kPropertyMinimumGainPriority = 0x53D;
constexpr uint32_t kPropertySyncVariant = 0x540;
constexpr uint32_t kPropertyCameraControl3 = 0x571;
constexpr uint32_t kPropertyCameraControl4 = 0x574;
// Controller properties of the camera controls 0 to 2.
constexpr uint32_t kCameraControlProperties[] = {0x50A, 0x1402, 0x53C};
// Frame-history properties.
constexpr uint32_t kChronelAttachOldFrame = 0xD00;
constexpr uint32_t kChronelSynchronised = 0xD01;
// Exposure-filter property of the EV-minus switch.
constexpr uint32_t kAeEvMinus = 0x104;

/// The metadata fields whose lens-controller sections follow the capture filter's.
constexpr uint32_t kLensMetaDataFields[] = {13, 25, 56, 51, 49, 50};
constexpr uint32_t kPdafDebugField = 14;

constexpr uint32_t kNoMaster = 0xFFFFFFFF;
constexpr uint32_t kFrontPairMask = 0x0C;

unsigned long ChannelOf(const Call& call) { return call.info->channel; }

CICBase& CaptureOf(const Call& call) { return *call.info->captureFilter; }
CAEVelmo* ExposureFilterOf(const sDSCChannelInfo& info) {
  return static_cast<CAEVelmo*>(info.aeFilter);
}
CLTM* ToneMappingFilterOf(const sDSCChannelInfo& info) {
  return static_cast<CLTM*>(info.ltmFilter);
}

/// The first word of an answer record, as the host reads it.
template <typename Word, typename Record>
Word FirstWord(const Record& record) {
  static_assert(sizeof(Record) >= sizeof(Word));
  Word word;
  std::memcpy(&word, &record, sizeof(word));
  return word;
}

/// A select record whose index is the host's.
template <typename Record>
Record SelectRecord(uint32_t index) {
  Record record{};
  static_assert(sizeof(Record) >= sizeof(index));
  std::memcpy(&record, &index, sizeof(index));
  return record;
}

/// A getter of the capture filter's current value: its answer's first word at byte 12.
template <typename Record>
int CurrentGet(Call& call, int (CICBase::*get)(unsigned long, Record*)) {
  Record record{};
  const int result = (CaptureOf(call).*get)(ChannelOf(call), &record);
  call.As<wire::sCIspCmdChValue<uint32_t>>().value = FirstWord<uint32_t>(record);
  return result;
}

/// A getter of one selectable entry: its answer's first word at byte 16.
template <typename Record>
int EntryGet(Call& call, int (CICBase::*get)(unsigned long, Record*, unsigned int)) {
  const uint32_t index = call.Copy<wire::sCIspCmdChFrequencyGet>().index;
  Record record{};
  const int result = (CaptureOf(call).*get)(ChannelOf(call), &record, index);
  call.As<wire::sCIspCmdChFrequencyGet>().frequency = FirstWord<uint32_t>(record);
  return result;
}

/// "in config [previous/selected]".
void SelectLine(const CDSControllerBase& self, Call& call, int result, uint32_t index) {
  Line(self, call, result, index, call.info->config.previousConfig, call.info->config.sensorConfig);
}

bool SessionActive(const CDSControllerBase& self) { return self.multiCamEnabled != 0; }

}  // namespace

// Sensor clocks.

int SyncCommands::MipiFreqCurrentGet(CDSControllerBase&, Call& call) {
  return CurrentGet<sCICCurrentMipi>(call, &CICBase::SensorCurrentMipiFreqGet);
}

int SyncCommands::MipiFrequencyGet(CDSControllerBase&, Call& call) {
  return EntryGet<sCICMipiFreq>(call, &CICBase::SensorMipiFrequencyGet);
}

int SyncCommands::MipiFreqSelect(CDSControllerBase& self, Call& call) {
  const uint32_t index = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  auto record = SelectRecord<sCICCmdSensorCurrentMipiFreqSet>(index);
  const int result = CaptureOf(call).SensorMipiFreqSet(ChannelOf(call), &record);
  SelectLine(self, call, result, index);
  return result;
}

int SyncCommands::MipiFrequencyTotalGet(CDSControllerBase&, Call& call) {
  return CurrentGet<sCICCurrCfgMIPITotal>(call, &CICBase::SensorCurrentMipiFrequencyTotalGet);
}

int SyncCommands::PixFreqCurrentGet(CDSControllerBase&, Call& call) {
  return CurrentGet<sCICCurrentPix>(call, &CICBase::SensorCurrentPixFreqGet);
}

int SyncCommands::PixFrequencyGet(CDSControllerBase&, Call& call) {
  return EntryGet<sCICPixFreq>(call, &CICBase::SensorPixFrequencyGet);
}

int SyncCommands::PixFreqSelect(CDSControllerBase& self, Call& call) {
  // A new pixel clock changes the sensor's frame timing: the exposure limits are recomputed
  // from the refreshed configuration.
  sDSCChannelInfo& info = *call.info;
  const uint32_t index = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  auto record = SelectRecord<sCICCmdSensorCurrentPixFreqSet>(index);
  const unsigned long channel = ChannelOf(call);
  int result = CaptureOf(call).SensorPixFreqSet(channel, &record);
  result |=
      CaptureOf(call).ConfigurationGet(channel, info.config.sensorConfig, &info.config.cachedConfig,
                                       static_cast<eContextSwitchConfiguration>(-1));
  result |= self.AEMinMaxFrameRateSet(&info, info.commands.aeMinFrameRate, false);
  result |= self.AEMinMaxFrameRateSet(&info, info.commands.aeMaxFrameRate, true);
  result |= self.AEConfigure(&info, info.config.sensorConfig, &info.config.cachedConfig);
  return result;
}

int SyncCommands::ChargePumpFrequencyTotalGet(CDSControllerBase&, Call& call) {
  return CurrentGet<sCICCurrCfgChargePumpTotal>(call,
                                                &CICBase::SensorCurrentChargePumpFrequencyTotalGet);
}

int SyncCommands::ChargePumpFreqCurrentGet(CDSControllerBase&, Call& call) {
  return CurrentGet<sCICCurrentChargePump>(call, &CICBase::SensorCurrentChargePumpFreqGet);
}

int SyncCommands::ChargePumpFrequencyGet(CDSControllerBase&, Call& call) {
  return EntryGet<sCICChargePumpFreq>(call, &CICBase::SensorChargePumpFrequencyGet);
}

int SyncCommands::ChargePumpFreqSelect(CDSControllerBase& self, Call& call) {
  const uint32_t index = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  auto record = SelectRecord<sCICCmdSensorCurrentChargePumpFreqSet>(index);
  const int result = CaptureOf(call).SensorChargePumpFreqSet(ChannelOf(call), &record);
  SelectLine(self, call, result, index);
  return result;
}

int SyncCommands::AgileFreqArrayCurrentSet(CDSControllerBase& self, Call& call) {
  using Request = wire::sCIspCmdChCameraAgileFreqArraySet;
  const Request request = call.Copy<Request>();
  const bool explicitList = request.index == Request::kExplicitList;
  // The capture filter reads an explicit list from the record: it must lie within it.
  const uint64_t room = (call.length() - sizeof(Request)) / sizeof(uint32_t);
  if (explicitList && request.count > room) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "[%s] CH = 0x%x AGILE_FREQ_ARRAY: %u frequencies, the record holds %u\n",
               self.NameGet(), call.channelWord, uint32_t{request.count},
               static_cast<uint32_t>(room));
    return kFailed;
  }
  uint32_t taken = 0;
  const int result = CaptureOf(call).SensorCurrentAgileFreqArraySet(
      ChannelOf(call), request.index, request.count, call.record.data() + sizeof(Request), &taken);
  const auto& config = call.info->config;
  if (!explicitList) {
    self.Print("[%s] CH = 0x%x  AGILE_FREQ_ARRAY Set [%u] in config [%u/%u] %s\n", self.NameGet(),
               call.channelWord, uint32_t{request.index}, config.previousConfig,
               config.sensorConfig, FailedText(result));
  } else if (request.count >= 4) {
    uint32_t first[4];
    for (size_t i = 0; i < 4; ++i) {
      first[i] = *base::Load<base::Le<uint32_t>>(call.record, sizeof(Request) + 4 * i);
    }
    self.Print("[%s] CH = 0x%x  AGILE_FREQ_ARRAY Set [%u %u, %u %u] in config [%u/%u] %s\n",
               self.NameGet(), call.channelWord, first[0], first[1], first[2], first[3],
               config.previousConfig, config.sensorConfig, FailedText(result));
  }
  return result;
}

int SyncCommands::AgileFreqArrayCurrentGet(CDSControllerBase&, Call& call) {
  return CurrentGet<sCICCurrentAgileFreqArray>(call, &CICBase::SensorCurrentAgileFreqArrayGet);
}

int SyncCommands::AgileFreqArrayTotalGet(CDSControllerBase&, Call& call) {
  return CurrentGet<sCICAgileFreqArrayTotal>(call, &CICBase::SensorAgileFreqArrayTotalGet);
}

int SyncCommands::LpdpFrequencyGet(CDSControllerBase&, Call& call) {
  CLogger::Print("CISP_CMD_CH_CAMERA_LPDP_FREQUENCY_GET: Line:%d \n", __LINE__);
  const uint32_t index = call.Copy<wire::sCIspCmdChLpdpFrequencyGet>().index;
  sCICLpdpFreq record{};
  const int result = CaptureOf(call).SensorLpdpFrequencyGet(ChannelOf(call), &record, index);
  call.As<wire::sCIspCmdChLpdpFrequencyGet>().frequency = FirstWord<uint64_t>(record);
  return result;
}

int SyncCommands::LpdpEqualization(CDSControllerBase&, Call& call) {
  CLPDPQ8* lpdp = CSystemConfigurator::instance != nullptr
                      ? CSystemConfigurator::instance->LPDPInstanceGet()
                      : nullptr;
  if (lpdp == nullptr) return kFailed;
  const auto request = call.Copy<wire::sCIspCmdChLpdpEqualization>();
  lpdp->PHYAdaptiveEqualization(request.mode, request.gainA, request.gainB, request.tap1,
                                request.tap2, request.tap3, request.vmMode, request.trailing);
  return kDone;
}

int SyncCommands::LpdpEqualizationCoefficientsGet(CDSControllerBase&, Call& call) {
  using Reply = wire::sCIspCmdChLpdpEqualizationCoefficients;
  CLPDPQ8* lpdp = CSystemConfigurator::instance != nullptr
                      ? CSystemConfigurator::instance->LPDPInstanceGet()
                      : nullptr;
  if (lpdp == nullptr) return kFailed;
  uint32_t coefficients[Reply::kArrays][Reply::kWords] = {};
  lpdp->GetAdaptiveEqualizationCoefficients(coefficients[0], coefficients[1], coefficients[2],
                                            coefficients[3], coefficients[4], coefficients[5]);
  auto& reply = call.As<Reply>();
  for (size_t a = 0; a < Reply::kArrays; ++a) {
    for (size_t w = 0; w < Reply::kWords; ++w) reply.coefficients[a][w] = coefficients[a][w];
  }
  return kDone;
}

// Properties, calibration and metadata.

int SyncCommands::IsoParamsSet(CDSControllerBase&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChIsoParams>();
  if (request.index >= wire::sCIspCmdChIsoParams::kEntries) return kFailed;
  auto& entry = call.info->commands.isoTable[request.index];
  entry[0] = request.first;
  entry[1] = request.second;
  return CaptureOf(call).ISOChareterizationSet(ChannelOf(call), static_cast<uint8_t>(request.index),
                                               request.first, request.second);
}

int SyncCommands::IsoParamsGet(CDSControllerBase&, Call& call) {
  const uint32_t index = call.Copy<wire::sCIspCmdChIsoParams>().index;
  if (index >= wire::sCIspCmdChIsoParams::kEntries) return kFailed;
  const auto& entry = call.info->commands.isoTable[index];
  auto& reply = call.As<wire::sCIspCmdChIsoParams>();
  reply.first = entry[0];
  reply.second = entry[1];
  return kDone;
}

int SyncCommands::ErrCountGet(CDSControllerBase& self, Call& call) {
  const uint16_t source = call.Copy<wire::sCIspCmdChErrCountGet>().source;
  if (source > wire::sCIspCmdChErrCountGet::kLastSource) return kFailed;
  uint32_t count = 0;
  const int result =
      CaptureOf(call).ErrorCountGet(ChannelOf(call), static_cast<eCICErrorSource>(source), &count);
  call.As<wire::sCIspCmdChErrCountGet>().count = count;
  self.Print("CISP_CMD_CH_CAMERA_ERR_COUNT_GET ch %zu src %d count %d\n", size_t{ChannelOf(call)},
             int{source}, static_cast<int>(count));
  return result;
}

int SyncCommands::PropertyWrite(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChProperty>();
  const int result = self.PropertyWrite(call.channelWord, request.property, request.value);
  Line(self, call, result, uint32_t{request.property}, uint32_t{request.value});
  return result;
}

int SyncCommands::PropertyRead(CDSControllerBase& self, Call& call) {
  const uint32_t property = call.Copy<wire::sCIspCmdChProperty>().property;
  uint32_t value = call.Copy<wire::sCIspCmdChProperty>().value;
  const int result = self.PropertyRead(call.channelWord, property, &value);
  call.As<wire::sCIspCmdChProperty>().value = value;
  return result;
}

int SyncCommands::CameraControl(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChProperty>();
  const uint32_t control = request.property;
  const uint32_t value = request.value;
  auto& state = call.info->commands;
  int result = kDone;
  if (control < std::size(kCameraControlProperties)) {
    result = self.PropertyWrite(call.channelWord, kCameraControlProperties[control], value);
  } else if (control == 3) {
    result = CaptureOf(call).PropertyWrite(ChannelOf(call), kPropertyCameraControl3, value);
    if (result == 0) {
      state.cameraControl3 = value;
      state.cameraControl4 = 1;
    }
  } else if (control == 4) {
    result = CaptureOf(call).PropertyWrite(ChannelOf(call), kPropertyCameraControl4, value);
    if (result == 0) state.cameraControl4 = static_cast<uint8_t>(value);
  }
  Line(self, call, result, control, value);
  return result;
}

int SyncCommands::MinimumGainPriorityEnable(CDSControllerBase& self, Call& call) {
  const uint32_t value = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  const int result =
      CaptureOf(call).PropertyWrite(ChannelOf(call), kPropertyMinimumGainPriority, value);
  Line(self, call, result, value);
  return result;
}

namespace {

/// The data of a sized record, when the host's size lies within the record.
const std::byte* SizedData(CDSControllerBase& self, Call& call, uint32_t* size) {
  *size = call.Copy<wire::sCIspCmdChSizedData>().size;
  const std::span<std::byte> data = call.record.subspan(sizeof(wire::sCIspCmdChSizedData));
  if (*size > data.size()) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "[%s] CH = 0x%x CMD = %#04x: %u bytes of data, the record holds %zu\n",
               self.NameGet(), call.channelWord, call.id, *size, data.size());
    return nullptr;
  }
  return data.data();
}

}  // namespace

int SyncCommands::AlignmentCalSet(CDSControllerBase& self, Call& call) {
  uint32_t size = 0;
  const std::byte* data = SizedData(self, call, &size);
  if (data == nullptr) return kFailed;
  return CaptureOf(call).CameraAlignmentCalSet(ChannelOf(call), data, size);
}

int SyncCommands::ApsRecalSet(CDSControllerBase& self, Call& call) {
  uint32_t size = 0;
  const std::byte* data = SizedData(self, call, &size);
  if (data == nullptr) return kFailed;
  PoweredRails rails(ChannelOf(call), PoweredRails::kModuleAndFocus);
  return self.lensController->ApsReCalSet(ChannelOf(call), data, size);
}

int SyncCommands::OisExtendedStrokeSet(CDSControllerBase&, Call& call) {
  const uint8_t enable = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return CaptureOf(call).CameraOisVideoExtendedStroke(ChannelOf(call), enable != 0);
}

int SyncCommands::LscPolynomialCoeffGet(CDSControllerBase&, Call& call) {
  using Reply = wire::sCIspCmdChLscPolynomialCoeffGet;
  const uint16_t index = call.Copy<Reply>().index;
  double coefficients[Reply::kCoefficients] = {};
  CSensorTuningParam* tuning = CTuningParamService::instance != nullptr
                                   ? CTuningParamService::instance->ChannelTuningParams(
                                         static_cast<uint32_t>(ChannelOf(call)))
                                   : nullptr;
  if (tuning != nullptr) {
    if (const sLSCPolynomialCoeff* table = tuning->LSCPolynomialCoeffGet(index)) {
      static_assert(sizeof(*table) == sizeof(coefficients));
      std::memcpy(coefficients, table, sizeof(coefficients));
    }
  }
  auto& reply = call.As<Reply>();
  constexpr double kScale = 72057594037927936.0;  // 2^56
  for (size_t i = 0; i < Reply::kCoefficients; ++i) {
    reply.coefficients[i] = base::SaturateCast<int64_t>(coefficients[i] * kScale);
  }
  return kDone;
}

int SyncCommands::MetaDataDebugInfoEnable(CDSControllerBase&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChMetaDataDebugInfoEnable>();
  if (request.selector != 0) return kDone;
  return CaptureOf(call).MetaDataNVMEnable(ChannelOf(call), request.enable != 0);
}

int SyncCommands::MetaDataEnable(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChMetaDataEnable>();
  const unsigned long channel = ChannelOf(call);
  const bool on = request.on != 0;
  // The capture filter answers the field's state for the field number passed in.
  uint32_t state = request.field;
  (void)CaptureOf(call).PropertyRead(channel, kPropertyMetaDataField, &state);
  if ((state != 0) != on) {
    (void)CaptureOf(call).PropertyWrite(channel, kPropertyMetaDataField, request.field);
    if (std::ranges::find(kLensMetaDataFields, uint32_t{request.field}) !=
        std::end(kLensMetaDataFields)) {
      self.lensController->HostMetaDataEnable(
          channel, static_cast<eCISPMetaDataField>(uint32_t{request.field}), on);
    }
  }
  const uint32_t size = (CaptureOf(call).MetaDataSizeGet(channel) + 63) / 64 * 64;
  call.As<wire::sCIspCmdChMetaDataEnable>().size = size;
  if (request.field == kPdafDebugField && self.pdaf_ != nullptr) {
    (void)self.pdaf_->setDebug(channel, 1, on);
  }
  self.Print("[%s] CH = %zu Meta Data [%d] On [%d], size %d\n", self.NameGet(),
             size_t{call.channelWord}, int{request.field}, int{request.on}, static_cast<int>(size));
  return kDone;
}

int SyncCommands::SetMetaDataRequired(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChSetMetaDataRequired>();
  (void)self.algoControl_->SetMetaDataRequired(
      ChannelOf(call), request.field, request.enable != 0,
      static_cast<eCIspMetaDataUseCase>(uint32_t{request.useCase}));
  self.Print("[%s] CH = %zu Set Meta Data Required %#x, en=%d, %d\n", self.NameGet(),
             size_t{call.channelWord}, unsigned{request.field}, int{request.enable},
             static_cast<int>(request.useCase));
  return kDone;
}

int SyncCommands::MetaDataSectionReset(CDSControllerBase& self, Call& call) {
  const unsigned long channel = ChannelOf(call);
  (void)CaptureOf(call).PropertyWrite(channel, kPropertyMetaDataSections, 0);
  for (uint32_t field : kLensMetaDataFields) {
    self.lensController->HostMetaDataEnable(channel, static_cast<eCISPMetaDataField>(field), false);
  }
  return kDone;
}

int SyncCommands::OutOfBoundDepthEnable(CDSControllerBase& self, Call& call) {
  const uint8_t enable = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  call.info->commands.outOfBoundDepth = enable != 0;
  if (self.pde_ != nullptr) (void)self.pde_->EnableOutOfBoundDepth(call.channelWord, enable != 0);
  self.Print("[%s] CH = 0x%zx Out of bound depth enable: %d\n", self.NameGet(),
             size_t{call.channelWord}, int{enable});
  return kDone;
}

int SyncCommands::AeEvMinusEnable(CDSControllerBase&, Call& call) {
  const uint16_t value = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  (void)call.info->aeFilter->PropertyWrite(ChannelOf(call), kAeEvMinus, value, -1);
  return kDone;
}

// Frame history.

int SyncCommands::ChronelDepthSet(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChChronelDepthSet>();
  call.info->config.localBufferDepth = request.depth;
  const int result = self.chronel_->DepthSet(call.channelWord, request.depth, request.second);
  Line(self, call, result, unsigned{request.depth}, unsigned{request.second});
  return result;
}

int SyncCommands::ChronelCaptureNow(CDSControllerBase& self, Call& call) {
  using Request = wire::sCIspCmdChChronelCaptureNow;
  const Request request = call.Copy<Request>();
  // The snapshot has room for eight frames.
  if (request.frameCount > Request::kMaxFrames) return kFailed;
  sDSCChannelInfo& info = *call.info;
  sChronelSnapShot snapshot{};
  snapshot.channel = call.channelWord;
  snapshot.retain = request.retain;
  snapshot.frameCount = request.frameCount;
  snapshot.frameStoreType = request.mode;
  snapshot.timeStamp = request.value;
  snapshot.bracketMode = info.brackets.bracketMode;
  snapshot.bracketTag = info.brackets.bracketMode != -1 ? sChronelSnapShot::kBracketed : 0;
  snapshot.requestType = request.type;
  for (size_t i = 0; i < request.frameCount; ++i) {
    snapshot.frameIndex[i] = static_cast<int8_t>(request.frames[i].entry);
    snapshot.frameType[i] = request.frames[i].word;
  }
  const int result = self.chronel_->SnapShot(call.channelWord, &snapshot);
  info.brackets.bracketMode = -1;
  Line(self, call, result, unsigned{request.retain}, unsigned{request.frameCount},
       unsigned{request.mode}, unsigned{request.type});
  return result;
}

int SyncCommands::ChronelAttachOldFrame(CDSControllerBase& self, Call& call) {
  const uint16_t value = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  const int result = self.chronel_->PropertyWrite(call.channelWord, kChronelAttachOldFrame, value);
  Line(self, call, result, unsigned{value});
  return result;
}

int SyncCommands::ChronelSuspendQueue(CDSControllerBase& self, Call& call) {
  const uint16_t value = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  const int result = self.chronel_->SuspendQueue(call.channelWord, value);
  Line(self, call, result, unsigned{value});
  return result;
}

int SyncCommands::ChronelPtsRangeGet(CDSControllerBase& self, Call& call) {
  auto range = call.Copy<wire::sCIspCmdChChronelPtsRangeGet>();
  unsigned long long first = range.first;
  unsigned long long last = range.last;
  const int result = self.chronel_->PTSRangeGet(call.channelWord, &first, &last);
  auto& reply = call.As<wire::sCIspCmdChChronelPtsRangeGet>();
  reply.first = first;
  reply.last = last;
  return result;
}

// Capture.

namespace {

/// The main-flash parameters that the quad full-resolution capture needs: the frame time over
/// the sensor's line rate, and the frame time in 1/64 ms.
int QuadCaptureFlashParamsSet(Call& call) {
  const unsigned long channel = ChannelOf(call);
  sDSCChannelInfo& info = *call.info;
  CAEVelmo* exposure = ExposureFilterOf(info);
  (void)exposure->ContextSwitchConfig(channel, static_cast<eContextSwitchMode>(0), true);
  sCICHwInfo hardware{};
  int result = CaptureOf(call).HwInfoGet(channel, &hardware, false);
  if (hw_info::QuadCaptureFlag(hardware) == 0) return result;
  sCICConfigurationGet configuration{};
  result |= CaptureOf(call).ConfigurationGet(channel, info.config.sensorConfig, &configuration,
                                             static_cast<eContextSwitchConfiguration>(4));
  sAEMainFlashParams flash{};
  result |= exposure->MainFlashParamsGet(channel, &flash);
  const uint32_t halfRate = hw_info::LineRate(hardware) / 2;
  const uint32_t lineTime = base::DivideRoundingUp<uint32_t>(1000, halfRate);
  const uint32_t lines = lineTime * configuration.lineLength;
  flash.words[3] = static_cast<uint32_t>(base::DivideOrZero(configuration.frameTime, lines) + 1);
  flash.words[5] = static_cast<uint32_t>(uint64_t{configuration.frameTime} * 64 / 1000);
  result |= exposure->MainFlashParamsSet(channel, &flash, true);
  return result;
}

}  // namespace

int SyncCommands::QuadraFullResCaptureEnable(CDSControllerBase&, Call& call) {
  const uint16_t mode = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  auto& state = call.info->commands;
  if (mode <= 2) state.quadCaptureMode = mode;
  const int result = CaptureOf(call).QudraFullResCaptureEnable(
      call.channelWord, static_cast<eCICQudraFullCaptureMode>(mode));
  if (state.quadCaptureMode != 1) return result;
  return QuadCaptureFlashParamsSet(call);
}

int SyncCommands::QuadraFullResCaptureConfig(CDSControllerBase&, Call& call) {
  const uint8_t enable = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return CaptureOf(call).QuadraFullResCaptureConfig(call.channelWord, enable != 0);
}

int SyncCommands::CaptureNow(CDSControllerBase&, Call& call) {
  const uint32_t option = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  sCICCaptureNowOptions options{};
  std::memcpy(options.options, &option, sizeof(option));
  return CaptureOf(call).CaptureNow(call.channelWord, &options);
}

int SyncCommands::CapturePrepare(CDSControllerBase& self, Call& call) {
  const uint32_t request = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  sDSCChannelInfo& info = *call.info;
  int result = kDone;
  if (info.streaming && request == 1) {
    result = ExposureFilterOf(info)->ConvergeAndSaveAEParams(ChannelOf(call), false, true);
    result |= CaptureOf(call).CapturePrepare(call.channelWord,
                                             static_cast<eCICStillCapturePrepareType>(0));
    info.commands.capturePrepared = true;
  } else {
    *call.detail = kDetailSkipped;
  }
  Line(self, call, result, request, static_cast<int>(*call.detail));
  return result;
}

// Multi-camera synchronisation.

int SyncCommands::MultiCamEnable(CDSControllerBase& self, Call& call) {
  const uint8_t enable = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  call.info->multiCamEnable = enable != 0;
  self.Print("[%s] CH = 0x%x  multiCam enable [%u]\n", self.NameGet(), call.channelWord,
             unsigned{enable});
  return kDone;
}

/// Modes 0, 3 and 4: the channel leaves the synchronised pair.
int SyncCommands::SyncOff(CDSControllerBase& self, Call& call, uint32_t mode) {
  const unsigned long channel = ChannelOf(call);
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  (void)CaptureOf(call).PropertyWrite(channel, kPropertySyncMode, 2);
  if (mode == 0) {
    configurator->multiCamChannelMask &= ~(1u << channel);
    if (!SessionActive(self)) {
      (void)self.algoControl_->MSControlEnable(0);
      (void)self.chronel_->MSControlEnable(0);
    }
  }
  // The configurator's master tables are per channel: they take the channel index.
  CSystemConfigurator::MasterChannelSet(channel, kNoMaster);
  CSystemConfigurator::Master3AChannelSet(channel, kNoMaster);
  int result = ToneMappingFilterOf(*call.info)->MSControlEnable(false);
  if (!SessionActive(self)) {
    result |= self.chronel_->PropertyWrite(channel, kChronelSynchronised, 0);
  }
  const uint32_t variant = mode == 3 ? 3 : mode == 4 ? 1 : 0;
  (void)CaptureOf(call).PropertyWrite(channel, kPropertySyncVariant, variant);
  return result;
}

/// Modes 1 and 2: the channel joins a synchronised set.
int SyncCommands::SyncOn(CDSControllerBase& self, Call& call, uint32_t mode) {
  const unsigned long channel = ChannelOf(call);
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  int result = CaptureOf(call).PropertyWrite(channel, kPropertySyncMode, 3);
  CLTM* ltm = ToneMappingFilterOf(*call.info);
  if (mode == 2) {
    configurator->multiCamChannelMask |= kFrontPairMask;
    const int ltmResult = ltm->MSControlEnable(false);
    if (SessionActive(self)) return ltmResult;
    result = self.algoControl_->MSControlEnable(0);
    result |= self.chronel_->MSControlEnable(kFrontPairMask);
    result |= self.chronel_->PropertyWrite(channel, kChronelSynchronised, 1);
    return result;
  }
  const int ltmResult = ltm->MSControlEnable(true);
  const uint32_t set = SynchronisedSetDefault(self, static_cast<uint32_t>(channel));
  configurator->multiCamChannelMask |= set;
  if (SessionActive(self)) return ltmResult;
  result = self.algoControl_->MSControlEnable(channel == 2 || channel == 3 ? 0 : set);
  result |= self.chronel_->MSControlEnable(set);
  result |= self.chronel_->PropertyWrite(channel, kChronelSynchronised, 1);
  return result;
}

int SyncCommands::MsSyncSet(CDSControllerBase& self, Call& call) {
  const uint32_t mode = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  int result = kDone;
  if (mode == 0 || mode == 3 || mode == 4) {
    result = SyncOff(self, call, mode);
  } else if (mode == 1 || mode == 2) {
    result = SyncOn(self, call, mode);
  }
  self.multiCamSync = mode == 1 || mode == 2 ? 1 : 0;
  Line(self, call, result, mode);
  return result;
}

int SyncCommands::MsSelectMaster(CDSControllerBase& self, Call& call) {
  const uint32_t master = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  // The master indexes the configurator's per-channel tables.
  if (master >= self.ChannelCountGet()) {
    Line(self, call, kFailed, master);
    return kFailed;
  }
  const unsigned long channel = ChannelOf(call);
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  int result = CaptureOf(call).PropertyWrite(channel, kPropertyMaster, master);
  CSystemConfigurator::MasterChannelSet(channel, master);
  const uint32_t master3A =
      configurator->StatsMasterModeGet() != 0 ? configurator->StatsMasterGet() : master;
  CSystemConfigurator::Master3AChannelSet(channel, master3A);
  (void)self.SlaveCameraFrameSkippingControl(call.info);
  if (result == 0) (void)self.PipelineFrequencyRequest(call.info);
  Line(self, call, result, master);
  return result;
}

int SyncCommands::FrameSkippingRatio(CDSControllerBase& self, Call& call) {
  const uint32_t ratio = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  auto& state = call.info->commands;
  state.slaveFrameSkipping = self.multiCamSync != 0 && ratio == 0;
  if (state.slaveFrameSkipping) {
    (void)self.SlaveCameraFrameSkippingControl(call.info);
  } else {
    const int result =
        CaptureOf(call).PropertyWrite(ChannelOf(call), kPropertyFrameSkippingRatio, ratio);
    state.frameSkippingRatio = ratio;
    if (result != 0) {
      Line(self, call, result, ratio);
      return result;
    }
  }
  (void)self.PipelineFrequencyRequest(call.info);
  Line(self, call, kDone, ratio);
  return kDone;
}

int SyncCommands::MinFrameSkippingRatio(CDSControllerBase& self, Call& call) {
  const uint32_t ratio = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  call.info->commands.minFrameSkippingRatio = ratio;
  (void)self.chronel_->EnqueueFrameEnable(
      ChannelOf(call), ratio < 2, wire::sCIspControllerCmdHdrCh::kMaster.in(call.channelWord));
  Line(self, call, kDone, ratio);
  return kDone;
}
