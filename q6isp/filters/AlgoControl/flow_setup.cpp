// A channel's flows at its start and stop, on algorithm control's task: at the start each flow is
// set up and started with one request index of the engine's pool; at the first frame the flows
// learn the raw input from its metadata; at the stop they are stopped and left, and the index
// goes back.
//
// The set-up: the full-size scaler's crop is the input; without the back-end scaler's output 0
// the flow runs no engine job (pipeline mode 3, no destination), with it the raw input is copied
// to the scaler's output (mode 5, destination bit 9) in up to two output streams of the stored
// scaler settings; one pass, multi-pass mode 0, no frame semaphore.
#include <cstring>

#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/agent/Q8/agent_buffers.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/AlgoControl/algo_q8_channel.h"
#include "q6isp/filters/AlgoControl/algo_values.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/os/owned.h"

namespace {
constexpr char kLogSource[] = "./q6isp/filters/AlgoControl/flow_setup";

/// The back-end scaler's output-stream group of a set-up.
constexpr uint32_t kBackEndScalerGroup = 0;
}  // namespace

using algo_command::Code;

void CAlgoControlQ8::ChannelStarted(size_t channel) {
  VisControlChannelStart(channel);
  if (StoredOr(Code::kPDEEnable, channel, 0, algo_value::Flag{0}).on != 0) {
    DepthDistortionTables(channel);
  }
  FlowsSetUp(channel);
}

void CAlgoControlQ8::ChannelStopped(size_t channel) {
  FlowsStop(channel);
  ChannelQ8& q8 = Q8Of(channel);
  if (q8.lensShadingRecord != nullptr) q8.lensShadingRecord->Release();
  q8.lensShadingRecord = nullptr;
  for (ChannelQ8::DpcInputs& inputs : q8.dpc) inputs.valid = false;
}

/// The set-up record of both flows.
sFlowBaseSetupInfo CAlgoControlQ8::SetupInfoFor(size_t channel) const {
  const auto crop = StoredOr(Code::kFSCLCropSet, channel, 0, q6isp::wire::sBTRect{});
  sFlowBaseSetupInfo info{};
  info.input.x = static_cast<uint16_t>(crop.x.get());
  info.input.y = static_cast<uint16_t>(crop.y.get());
  info.input.width = static_cast<uint16_t>(crop.width.get());
  info.input.height = static_cast<uint16_t>(crop.height.get());
  info.input.dataSourceOverride = kFlowNoDataSource;
  info.outStrmGroup = kBackEndScalerGroup;
  info.passCount = 1;
  info.mpMode = 0;
  info.frameSemaphore = 0;
  info.engineClient = static_cast<CIspEngineClientQ8*>(LinksGet(channel).engineClient);

  for (uint32_t output = 0; output < sFlowBaseSetupInfo::kStreams; ++output) {
    if (StoredOr(Code::kOutputStreamEnable, channel, output, algo_value::StreamEnable{}).on == 0) {
      continue;
    }
    const auto size = StoredOr(Code::kOutputSizeSet, channel, output, algo_value::Size{});
    const auto scalerCrop = StoredOr(Code::kScalerCropSet, channel, output, q6isp::wire::sBTRect{});
    sFlowBaseOutStrmConfig& stream = info.streams[info.streamCount++];
    stream.cropX = static_cast<uint16_t>(scalerCrop.x.get());
    stream.cropY = static_cast<uint16_t>(scalerCrop.y.get());
    stream.width = size.width;
    stream.height = size.height;
    stream.dmaFormat = StoredOr(Code::kOutputFormatSet, channel, output, algo_value::Word{0}).value;
    stream.flags = static_cast<uint8_t>(output << sFlowBaseOutStrmConfig::kStreamIdShift |
                                        output << sFlowBaseOutStrmConfig::kScalerShift);
  }
  // The input goes whole into scaler stream 0: only a stream that holds it takes the copy (a host
  // may enable the output before, or without, giving its size).
  const auto size0 = StoredOr(Code::kOutputSizeSet, channel, 0, algo_value::Size{});
  const bool directCopy =
      StoredOr(Code::kOutputStreamEnable, channel, 0, algo_value::StreamEnable{}).on != 0 &&
      size0.width != 0 && size0.height != 0 && size0.width >= info.input.width &&
      size0.height >= info.input.height;
  info.pplMode = directCopy ? flow_pipeline::kDirectCopy : flow_pipeline::kNoEngineRun;
  info.dstEn = static_cast<uint32_t>(flow_destination::kBackEndScaler.of(directCopy));
  return info;
}

void CAlgoControlQ8::FlowsSetUp(size_t channel) {
  ChannelQ8& q8 = Q8Of(channel);
  const ChannelLinks& links = LinksGet(channel);
  if (links.videoFlow == nullptr || q8.flowsStarted) return;
  auto* client = static_cast<CIspEngineClientQ8*>(links.engineClient);
  CPoolSecured* pool = CIspEngineClientQ8::pReqIndexPool;
  if (client != nullptr && pool != nullptr) {
    CScopedLock guard(client->LockGet());
    q8.requestCell = pool->Get();
  }
  if (q8.requestCell == nullptr) {
    VRN_ERROR("%s [ch %zu]: no request index for the flows\n", NameGet(), channel);
    return;
  }
  q8.requestIndex = static_cast<uint16_t>(agent_buffers::IndexIn(*pool, q8.requestCell));

  const sFlowBaseSetupInfo info = SetupInfoFor(channel);
  const sFlowBaseStartInfo start{.requestSlot = q8.requestIndex, .passIndex = 0};
  for (CMultiFilter* flow : {links.videoFlow, links.stillFlow}) {
    if (flow == nullptr) continue;
    static_cast<void>(SetupFlow(*flow, info, channel));
    static_cast<void>(StartFlow(*flow, start, channel));
  }
  q8.flowsStarted = true;
  q8.firstFramePending = true;
}

/// The raw input as the first frame's metadata gives it: its size, pixel format and packing.
void CAlgoControlQ8::FirstFrameInput(size_t channel, const q6isp::sMetaData& metaData) {
  ChannelQ8& q8 = Q8Of(channel);
  q8.firstFramePending = false;
  sFlowBaseInputConfig input{};
  input.width = static_cast<uint16_t>(metaData.head.width.get());
  input.height = static_cast<uint16_t>(metaData.head.height.get());
  input.dmaFormat = metaData.head.pixelFormat;
  input.packType =
      static_cast<uint32_t>(q6isp::stream_word::kPackType.in(metaData.head.streamWord.get()));
  input.dataSourceOverride = kFlowNoDataSource;
  const ChannelLinks& links = LinksGet(channel);
  for (CMultiFilter* flow : {links.videoFlow, links.stillFlow}) {
    if (flow != nullptr) static_cast<void>(UpdateInputConfig(*flow, input, channel));
  }
  // The copy of pipeline mode 5 writes the raw as it is read: stream 0 takes the input's DMA
  // format and packing (the host's size kept) and goes to the sink. No host format names raw.
  const sFlowBaseSetupInfo info = SetupInfoFor(channel);
  if (info.pplMode != flow_pipeline::kDirectCopy || links.videoFlow == nullptr) return;
  sFlowBaseOutStrmConfig copy = info.streams[0];
  copy.dmaFormat = input.dmaFormat;
  copy.packType = input.packType;
  copy.flags |= sFlowBaseOutStrmConfig::kToSink;
  static_cast<void>(ConfigOutStream(*links.videoFlow, kBackEndScalerGroup, copy, channel));
}

void CAlgoControlQ8::FlowsStop(size_t channel) {
  ChannelQ8& q8 = Q8Of(channel);
  if (!q8.flowsStarted) return;
  const ChannelLinks& links = LinksGet(channel);
  for (CMultiFilter* flow : {links.videoFlow, links.stillFlow}) {
    if (flow == nullptr) continue;
    static_cast<void>(StopFlow(*flow, channel));
    static_cast<void>(ExitFlow(*flow, channel));
  }
  auto* client = static_cast<CIspEngineClientQ8*>(links.engineClient);
  if (client != nullptr) {
    CScopedLock guard(client->LockGet());
    ReturnRequestIndex(q8);
  }
  q8.requestCell = nullptr;
  q8.flowsStarted = false;
  q8.firstFramePending = false;
}

/// The request index goes back to the engine's class-wide pool, which outlives the graph and so
/// this filter: one never given back is lost to every channel of every later system start.
void CAlgoControlQ8::ReturnRequestIndex(ChannelQ8& q8) {
  if (q8.requestCell != nullptr && CIspEngineClientQ8::pReqIndexPool != nullptr) {
    static_cast<void>(CIspEngineClientQ8::pReqIndexPool->Return(q8.requestCell));
  }
  q8.requestCell = nullptr;
}
