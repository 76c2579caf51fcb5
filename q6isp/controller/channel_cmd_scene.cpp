// The scene-classifier, context-switch, noise-model, exposure-extension, tile-weight and
// tone-curve rows but the tone curve's own (channel_cmd_scene_tone.cpp). Every operation gets the
// channel number, but four exposure rows and the white-balance flicker call, which take the whole
// channel word.
#include "q6isp/controller/channel_cmd_scene.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/fd_records.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/service/ClassifierService/CClassifierService.h"
#include "q6isp/service/NoiseModel/noise_model_curve.h"

using namespace q6isp;
using namespace q6isp::controller;
using Call = CommandCall;

namespace {

constexpr bool kNow = true;
/// The capture filter's context-switch property: 1 on, 0 off.
constexpr uint32_t kPropertyContextSwitch = 0x532;
/// The selected configuration has no context-switch configuration.
constexpr uint32_t kNoContextSwitchConfig = 0xFFFF;
constexpr uint32_t kMeteringModes = 4;
/// The entries of a channel's noise-model table, one a camera-configuration mode.
constexpr uint32_t kNoiseModels = 13;
constexpr uint16_t kMaxFlickerFrequencies = wire::sCIspCmdVelmoChAEFlickerFreqSet::kMaxFrequencies;

unsigned long ChannelOf(const Call& call) { return call.info->channel; }
CAEVelmo& ExposureOf(const Call& call) { return *static_cast<CAEVelmo*>(call.info->aeFilter); }
CAWBVelmo* WhiteBalanceOf(const Call& call) {
  return static_cast<CAWBVelmo*>(call.info->awbFilter);
}

/// The mode that the exposure filter is told and the record keeps.
int ContextSwitchTell(Call& call, uint32_t mode) {
  call.info->commands.contextSwitchMode = mode;
  return ExposureOf(call).ContextSwitchConfig(ChannelOf(call),
                                              static_cast<eContextSwitchMode>(mode), true);
}

/// The entry of a configuration mode in the channel's noise-model table; null beyond it.
sSensorNoiseModel* NoiseModelEntry(const Call& call, uint32_t index) {
  sSensorNoiseModel* table = call.info->windows.noiseModels;
  if (table == nullptr || index >= kNoiseModels) return nullptr;
  return &table[index];
}

/// The exposure filter's status byte as it takes it: 1 to 4, anything else 0.
eAEPhotometerDataStatus AeStatusOf(uint8_t status) {
  return static_cast<eAEPhotometerDataStatus>(status >= 1 && status <= 4 ? status : 0);
}
eAWBFlickerDetectionStatus AwbStatusOf(uint8_t status) {
  return static_cast<eAWBFlickerDetectionStatus>(status >= 1 && status <= 3 ? status : 0);
}

}  // namespace

int SceneCommands::SceneClassifierSet(CDSControllerBase&, Call& call) {
  if (CClassifierService* service = CClassifierService::instance) {
    service->CClassifiersSet(static_cast<uint32_t>(ChannelOf(call)),
                             call.Copy<wire::sCIspCmdSceneClassifierSet>());
  }
  return kDone;
}

int SceneCommands::ContextSwitchEnable(CDSControllerBase& self, Call& call) {
  const uint16_t requested = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  const uint32_t mode = requested == 1 ? 2 : requested == 2 ? 3 : 1;
  int result;
  if (call.info->config.contextSwitchConfig == kNoContextSwitchConfig) {
    result = kFailed;
  } else if (call.info->commands.quadCaptureMode == 1) {
    call.info->commands.contextSwitchMode = mode;
    result = kDone;
  } else {
    result = ContextSwitchTell(call, mode);
  }
  self.Print("[%s] CH = 0x%x   Context Switch Mode Enable [%u]\n", self.NameGet(), call.channelWord,
             unsigned{requested});
  return result;
}

int SceneCommands::ContextSwitchDisable(CDSControllerBase&, Call& call) {
  return ContextSwitchTell(call, 0);
}

int SceneCommands::SensorNoiseModelSet(CDSControllerBase&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdVelmoChSensorNoiseModel>();
  sSensorNoiseModel* entry = NoiseModelEntry(call, request.index);
  if (entry == nullptr) return kFailed;
  // The host's words are the entry's 0, 1, 3 and 2.
  entry->m0 = request.words[0];
  entry->a = request.words[1];
  entry->b = request.words[2];
  entry->c = request.words[3];
  return call.info->captureFilter->SensorChareterizationSet(
      ChannelOf(call), static_cast<uint8_t>(request.index), entry);
}

int SceneCommands::SensorNoiseModelGet(CDSControllerBase&, Call& call) {
  const uint32_t index = call.Copy<wire::sCIspCmdVelmoChSensorNoiseModel>().index;
  const sSensorNoiseModel* entry = NoiseModelEntry(call, index);
  if (entry == nullptr) return kFailed;
  auto& reply = call.As<wire::sCIspCmdVelmoChSensorNoiseModel>();
  reply.words[0] = entry->m0;
  reply.words[1] = entry->a;
  reply.words[2] = entry->b;
  reply.words[3] = entry->c;
  return kDone;
}

int SceneCommands::ContextSwitchSet(CDSControllerBase& self, Call& call) {
  const uint16_t setting = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  int result = kDone;
  switch (setting) {
    case 1:
      result = ContextSwitchTell(call, 2);
      break;
    case 2:
      result = ContextSwitchTell(call, 3);
      break;
    case 3:
    case 4:
      (void)call.info->captureFilter->PropertyWrite(ChannelOf(call), kPropertyContextSwitch,
                                                    setting == 3 ? 1 : 0);
      break;
    default:
      result = kFailed;
  }
  self.Print("[%s] CH = 0x%x   Context Switch Mode Set [%u]\n", self.NameGet(), call.channelWord,
             unsigned{setting});
  return result;
}

int SceneCommands::DynamicSceneMeteringConfigSet(CDSControllerBase&, Call& call) {
  using Request = wire::sCIspCmdVelmoChAEDynamicSceneMeteringConfigSet;
  static_assert(sizeof(sCAESceneDynamicMeteringParams) == Request::kRecordSize);
  sCAESceneDynamicMeteringParams params;
  std::memcpy(&params, call.Copy<Request>().record, sizeof(params));
  return ExposureOf(call).DynamicSceneMeteringConfigSet(ChannelOf(call), &params, kNow);
}

int SceneCommands::DynamicSceneMeteringStart(CDSControllerBase&, Call& call) {
  return ExposureOf(call).DynamicSceneMeteringStart(ChannelOf(call), kNow);
}

int SceneCommands::DynamicSceneMeteringStop(CDSControllerBase&, Call& call) {
  return ExposureOf(call).DynamicSceneMeteringStop(ChannelOf(call), kNow);
}

int SceneCommands::WindowWeightSet(CDSControllerBase&, Call& call) {
  const auto weights = call.Copy<wire::sCIspCmdChArray<uint8_t, 4>>();
  const uint8_t bytes[4] = {weights.values[0], weights.values[1], weights.values[2],
                            weights.values[3]};
  return ExposureOf(call).WindowWeightSet(ChannelOf(call), bytes, kNow);
}

int SceneCommands::MeteringModeSet(CDSControllerBase& self, Call& call) {
  const uint8_t mode = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  int result = kDone;
  if (mode >= kMeteringModes) {
    *call.detail = kDetailNotApplied;
  } else {
    result =
        ExposureOf(call).MeteringModeSet(ChannelOf(call), static_cast<MeteringMode>(mode), kNow);
  }
  Line(self, call, result, unsigned{mode});
  return result;
}

int SceneCommands::MeteringModeGet(CDSControllerBase&, Call& call) {
  sAEControlParam params{};
  const int result = ExposureOf(call).ControlParamGet(ChannelOf(call), &params);
  if (result == 0 && params.meteringMode < kMeteringModes) {
    call.As<wire::sCIspCmdChValue<uint8_t>>().value = static_cast<uint8_t>(params.meteringMode);
  }
  return result;
}

int SceneCommands::FlickerFreqSet(CDSControllerBase&, Call& call) {
  using Request = wire::sCIspCmdVelmoChAEFlickerFreqSet;
  const Request request = call.Copy<Request>();
  // The record has room for two frequencies.
  const uint16_t count = std::min(uint16_t{request.count}, kMaxFlickerFrequencies);
  uint32_t frequencies[kMaxFlickerFrequencies];
  uint16_t first[kMaxFlickerFrequencies];
  uint16_t second[kMaxFlickerFrequencies];
  for (size_t i = 0; i < kMaxFlickerFrequencies; ++i) {
    frequencies[i] = request.frequencies[i];
    first[i] = request.firstValues[i];
    second[i] = request.secondValues[i];
  }
  const int aeResult = ExposureOf(call).FlickerFreqSet(
      ChannelOf(call), AeStatusOf(request.aeStatus), count, frequencies, first, second, kNow, true);
  CAWBVelmo* whiteBalance = WhiteBalanceOf(call);
  if (whiteBalance == nullptr) return aeResult;
  const int32_t pair[2] = {request.awbValues[0], request.awbValues[1]};
  return whiteBalance->FlickerDetectionResultSet(call.channelWord, AwbStatusOf(request.awbStatus),
                                                 pair, request.awbValue, first[0], second[0],
                                                 first[1]);
}

int SceneCommands::MaxFrameRateGainLimitSet(CDSControllerBase&, Call& call) {
  const uint32_t limit = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  return ExposureOf(call).MaxFrameRateGainLimitSet(ChannelOf(call), limit, kNow);
}

int SceneCommands::MaxFrameRateGainLimitGet(CDSControllerBase&, Call& call) {
  uint32_t limit = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  const int result = ExposureOf(call).MaxFrameRateGainLimitGet(ChannelOf(call), &limit);
  call.As<wire::sCIspCmdChValue<uint32_t>>().value = limit;
  return result;
}

int SceneCommands::TilesMatrixMetaDataEnable(CDSControllerBase&, Call& call) {
  const uint32_t value = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  return ExposureOf(call).TilesMatrixMetaDataEnable(ChannelOf(call), value);
}

int SceneCommands::BinningGainLuxThresholdSet(CDSControllerBase&, Call& call) {
  const auto values = call.Copy<wire::sCIspCmdChPair<uint32_t>>();
  return ExposureOf(call).BinningGainLuxThresholdSet(call.channelWord, values.first, values.second);
}

int SceneCommands::PseudoYWeightSet(CDSControllerBase&, Call& call) {
  const auto weights = call.Copy<wire::sCIspCmdChArray<uint16_t, 3>>();
  const uint32_t sum = uint32_t{weights.values[0]} + weights.values[1] + weights.values[2];
  // Each weight × 4096 over the sum, in 32 bits, kept to 16: the three sum to at most 4096.
  const auto normalised = [sum](uint16_t weight) {
    return static_cast<uint16_t>(base::DivideOrZero(uint32_t{weight} * 4096u, sum));
  };
  return ExposureOf(call).PseudoYWeightSet(call.channelWord, normalised(weights.values[0]),
                                           normalised(weights.values[1]),
                                           normalised(weights.values[2]));
}

int SceneCommands::FDSceneMeteringConfigSet(CDSControllerBase&, Call& call) {
  using Request = wire::sCIspCmdVelmoChAEFDSceneMeteringConfig;
  static_assert(sizeof(sCAEFDExposureParameters) == Request::kRecordSize);
  sCAEFDExposureParameters params;
  std::memcpy(&params, call.Copy<Request>().record, sizeof(params));
  return ExposureOf(call).FDMeteringConfigSet(ChannelOf(call), &params, kNow);
}

int SceneCommands::GainConvergenceNormalizationSet(CDSControllerBase&, Call& call) {
  const uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return ExposureOf(call).GainConvergenceNormalizationSet(call.channelWord, value);
}

int SceneCommands::GainConvergenceNormalizationGet(CDSControllerBase&, Call& call) {
  uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  const int result = ExposureOf(call).GainConvergenceNormalizationGet(call.channelWord, &value);
  call.As<wire::sCIspCmdChValue<uint8_t>>().value = value;
  return result;
}

int SceneCommands::FDSceneMeteringConfigGet(CDSControllerBase&, Call& call) {
  using Reply = wire::sCIspCmdVelmoChAEFDSceneMeteringConfig;
  sCAEFDExposureParameters params{};
  const int result = ExposureOf(call).FDMeteringConfigGet(ChannelOf(call), &params);
  if (result == 0) std::memcpy(call.As<Reply>().record, &params, sizeof(params));
  return result;
}

int SceneCommands::FlickerFreqUpdateCurrentSet(CDSControllerBase& self, Call& call) {
  uint32_t frequency = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  uint16_t first = 0;
  uint16_t second = 0;
  const int result =
      ExposureOf(call).FlickerFreqSet(ChannelOf(call), static_cast<eAEPhotometerDataStatus>(1), 1,
                                      &frequency, &first, &second, kNow, false);
  Line(self, call, result, static_cast<int>(frequency));
  return result;
}

int SceneCommands::TileWeightSet(CDSControllerBase&, Call& call) {
  using Record = wire::sCIspCmdVelmoChTileWeightSet;
  const uint32_t columns = *base::Load<base::Le<uint32_t>>(call.record, offsetof(Record, columns));
  const uint32_t rows = *base::Load<base::Le<uint32_t>>(call.record, offsetof(Record, rows));
  // The filter copies at most 32 weights a row and 16 rows: they must lie within the record.
  const uint64_t tiles =
      uint64_t{std::min(columns, Record::kMaxColumns)} * std::min(rows, Record::kMaxRows);
  if (!base::Fits(offsetof(Record, weights), tiles, call.length())) return kFailed;
  return ExposureOf(call).TileWeightsSet(
      ChannelOf(call), columns, rows,
      reinterpret_cast<const uint8_t*>(call.record.data() + offsetof(Record, weights)), kNow);
}
