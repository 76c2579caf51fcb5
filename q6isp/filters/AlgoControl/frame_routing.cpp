// Per frame: what arrives on a channel's inputs and what goes on to the video flow. Nothing here
// waits or allocates: the frame message is built on the stack and posted without waiting, and a
// frame the flow cannot take is dropped and counted.
#include <algorithm>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/AlgoControl/algo_q8_channel.h"
#include "q6isp/filters/neighbour_services.h"
#include "vrn/buffer/CBuffer.h"

namespace {

using q6isp::wire::sFrameExtraInfo;

/// The metadata record in a frame's second buffer, or null when it does not hold one.
const q6isp::sMetaData* MetaDataOf(std::span<CBuffer*> buffers) {
  if (buffers.size() <= frame_slot::kMetaData || buffers[frame_slot::kMetaData] == nullptr) {
    return nullptr;
  }
  const std::span<std::byte> plane = buffers[frame_slot::kMetaData]->DataGet(0);
  if (plane.size() < sizeof(q6isp::sMetaData)) return nullptr;
  return reinterpret_cast<const q6isp::sMetaData*>(plane.data());
}
}  // namespace

void CAlgoControlQ8::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                     std::span<std::byte> extra) {
  const size_t channel = ChannelOfIndex(input);
  const size_t port = PortOfIndex(input);
  const size_t pin = input - PipeIndexGet(channel, port, 0);
  if (port == algo_pin::kInFrame.port && pin == algo_pin::kInFrame.pin) {
    FrameProcess(channel, buffers, extra);
  } else if (port == algo_pin::kInVideoCarrier.port &&
             (pin == algo_pin::kInVideoCarrier.pin || pin == algo_pin::kInStillCarrier.pin)) {
    CarrierProcess(channel, buffers, extra);
  } else if (port == algo_pin::kInLensShading.port && pin == algo_pin::kInLensShading.pin) {
    LensShadingRecordTake(channel, buffers.empty() ? nullptr : buffers[0]);
    ReleaseAll(buffers);
  } else if (port == algo_pin::kInDpcSettings.port && pin == algo_pin::kInDpcSettings.pin) {
    DpcSettingsTake(channel, buffers);
  } else {
    ReleaseAll(buffers);
  }
}

/// The frame history's ten buffers: the raw frame, its metadata and the host metadata go on to the
/// video flow with a fresh frame record; every reference of the input is then released.
void CAlgoControlQ8::FrameProcess(size_t channel, std::span<CBuffer*> buffers,
                                  std::span<std::byte> extra) {
  sFrameExtraInfo record{};
  std::memcpy(&record, extra.data(), std::min(extra.size(), sizeof(record)));
  if (const q6isp::sMetaData* metaData = MetaDataOf(buffers)) {
    if (Q8Of(channel).firstFramePending) FirstFrameInput(channel, *metaData);
    BackEndSetup(channel, buffers, *metaData);
  }

  CBuffer* references[frame_slot::kFlow] = {};
  for (size_t slot : {frame_slot::kRaw, frame_slot::kMetaData, frame_slot::kHostMetaData}) {
    if (slot < buffers.size()) references[slot] = buffers[slot];
  }
  const sFrameExtraInfo fresh = FreshFrameRecord(record);
  const vrnMsg message = vrnMsg::Buffers(NextMessageSequence(), references, vrn::BytesOf(fresh));
  CPipe* flow = OutputGet(channel, 0, algo_pin::kOutVideoFlow);
  if (flow == nullptr || flow->Post(message, os::kNoWait) != 0) DropCount(channel);
  ReleaseAll(buffers);
}

/// Frame number, size, bank and capture mode; every other field 0, so that no option bit of the
/// capture's record (which would make the flow leave the raw frame out) reaches the flow.
sFrameExtraInfo CAlgoControlQ8::FreshFrameRecord(const sFrameExtraInfo& from) {
  sFrameExtraInfo fresh{};
  fresh.frameNumber = from.frameNumber;
  fresh.width = from.width;
  fresh.height = from.height;
  fresh.bank = from.bank;
  fresh.captureMode = from.captureMode;
  return fresh;
}

/// A flow's algorithm-data carrier: every reference its data area holds is released, after the
/// defect-pixel statistics buffer has gone on, and then the carrier.
void CAlgoControlQ8::CarrierProcess(size_t channel, std::span<CBuffer*> buffers,
                                    std::span<std::byte> extra) {
  sFlowAlgDataRecord record{};
  std::memcpy(&record, extra.data(), std::min(extra.size(), sizeof(record)));
  for (CBuffer* carrier : buffers) {
    if (carrier == nullptr) continue;
    const std::span<std::byte> area = carrier->DataGet(0);
    if (area.size() < frame_slot::kCarrier * sizeof(CBuffer*)) continue;
    CBuffer* held[frame_slot::kCarrier];
    std::memcpy(held, area.data(), sizeof(held));
    std::memset(area.data(), 0, sizeof(held));
    if (CBuffer* statistics = held[frame_slot::kCarrierDpcStat]) {
      DPCStatProcess(channel, statistics, record.frameNumber);
    }
    for (CBuffer* reference : held) {
      if (reference != nullptr) reference->Release();
    }
  }
  ReleaseAll(buffers);
}

void CAlgoControlQ8::ReleaseAll(std::span<CBuffer*> buffers) {
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
}
