// The phase-detection filter's focus map at channel level: frames of AFE records that the scenario
// injects go to channel 0's AFE input (port 1, pin 1), and the results the filter posts on the
// channel's output 0 are read back with their focus map.
#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_map_exchange.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDAF/CPDAFResult.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/os.h"

namespace {

using focus_test::FocusMapExchange;

constexpr size_t kChannel = 0, kAFEPin = 1;
constexpr int kPipeDepth = 8;
constexpr size_t kBuffers = 2, kResultBuffers = 4;
constexpr int kFrameMs = 33;
/// The sensor's AFE extraction in both directions: the focus map's vertical mode.
constexpr uint32_t kVerticalMode = 1;
constexpr uint32_t kNoFlash = 1;
constexpr uint32_t kPlaneTag = 0x464D4146;  // 'FMAF'

struct MapRig {
  CPDAF* pdaf = nullptr;
  CPipe* input = nullptr;
  CPipe* results = nullptr;
  CBufferPoolStatic* metadata = nullptr;
  CBufferPoolStatic* planes = nullptr;
  CBufferPoolStatic* resultPool = nullptr;
};
constinit MapRig rig;

CPDAF* Filter() {
  return focus_test::Graph() != nullptr ? static_cast<CPDAF*>(focus_test::Graph()->pdaf())
                                        : nullptr;
}

/// Channel 0's AFE input and its output 0, before the channel is configured. 0 when bound.
uint64_t WireStep(uint64_t, uint64_t, uint64_t) {
  CPDAF* pdaf = Filter();
  if (pdaf == nullptr) return focus_test::fmframe::kNoFilter;
  if (rig.pdaf != nullptr) return 0;
  static const vrn::PlaneFormat kMeta{.size = sizeof(q6isp::sMetaData)};
  static const vrn::PlaneFormat kPlane{.size = FocusMapExchange::kPlaneBytes};
  static const vrn::PlaneFormat kResult{.size = sizeof(CPDAFResult)};
  rig.metadata = new CBufferPoolStatic("MapFrameMeta", pdaf, kBuffers, {&kMeta, 1});
  const size_t size = CBufferPoolStatic::PoolSizeGet(kBuffers, vrn::Geometry(&kPlane, 1));
  const hal::Address memory = CSharedMemory::instance->Malloc(size, kPlaneTag);
  rig.planes = new CBufferPoolStatic("MapFramePlanes", pdaf, memory, size, kBuffers,
                                     vrn::Geometry(&kPlane, 1));
  rig.resultPool = new CBufferPoolStatic("MapResults", pdaf, kResultBuffers, {&kResult, 1});
  rig.input = new CPipe("AFE2PDAF", pdaf, kPipeDepth);
  rig.results = new CPipe("PDAF2CAF", pdaf, kPipeDepth);
  rig.results->AttachFilter(CPipe::AnonymousConsumer());  // this step takes the results
  if (pdaf->BindInput(kChannel, 0, kAFEPin, rig.input) != 0 ||
      pdaf->BindOutput(kChannel, 0, 0, rig.results) != 0 ||
      pdaf->BindBufferPool(kChannel, 0, 0, rig.resultPool) != 0) {
    return 1;
  }
  rig.pdaf = pdaf;
  return 0;
}

q6isp::wire::sBTRect Crop() {
  return {.x = FocusMapExchange::kCropX,
          .y = FocusMapExchange::kCropY,
          .width = FocusMapExchange::kColumns * FocusMapExchange::kGridStepX,
          .height = FocusMapExchange::kCellRows * FocusMapExchange::kGridStepY};
}

void FillMetadata(q6isp::sMetaData& m, uint32_t frame, uint16_t lens) {
  std::memset(&m, 0, sizeof(m));
  m.head.valid = 1;
  m.head.frameNumber = frame;
  m.focusFrame.lensPosition = lens;
  m.focusFrame.lux = 400;
  q6isp::sMetaDataPDAFFrame& pd = m.pdafFrame;
  pd.frameIndex = frame;
  pd.sensorGain[0] = pd.sensorGain[1] = 256;  // Unity, 8.8.
  pd.readoutWindow = {.x = 0, .y = 0, .width = 4224, .height = 3176};
  pd.master = 1;
  pd.flashSequence = kNoFlash;
  pd.focusMapRequest = 1;
  pd.afeWindow[0] = Crop();
  pd.regionWindow[0] = Crop();
  pd.afeVerticalMode = kVerticalMode;
}

/// Takes every result waiting on the channel's output into the exchange.
void TakeResults(FocusMapExchange& exchange) {
  vrnMsg message{};
  uint16_t count = 0;
  while (rig.results->Pend(&message, os::kNoWait) == 0) {
    for (CBuffer* buffer : message.References()) {
      if (buffer == nullptr) continue;
      const auto& result = *reinterpret_cast<const CPDAFResult*>(buffer->DataGet(0).data());
      exchange.status = result.status;
      exchange.resultFrame = result.frameNumber;
      std::memcpy(&exchange.focusMap, &result.focusMap, sizeof(exchange.focusMap));
      ++count;
      buffer->Release();
    }
  }
  exchange.results = count;
}

/// a: the device address of a FocusMapExchange, b: its size. Posts its frame to channel 0 and
/// answers the fmframe:: bits once the filter has taken it.
uint64_t FrameStep(uint64_t address, uint64_t size, uint64_t) {
  if (rig.pdaf == nullptr) return focus_test::fmframe::kNoFilter;
  const auto lent = vrn::ResolveHostMemory(hal::Address(address), size);
  if (!lent || lent->size() < sizeof(FocusMapExchange)) return focus_test::fmframe::kRefused;
  auto* exchange = base::View<FocusMapExchange>(*lent);
  if (!rig.pdaf->IsStarted() && rig.pdaf->Start() != 0) return focus_test::fmframe::kNoFilter;
  static bool started = false;
  if (!started) {
    if (rig.pdaf->ChannelStart(kChannel) != 0) return focus_test::fmframe::kNoFilter;
    started = true;
  }
  CBuffer* meta = rig.metadata->Get(os::kNoWait);
  CBuffer* plane = rig.planes->Get(os::kNoWait);
  uint64_t answer = 0;
  if (meta != nullptr && plane != nullptr) {
    auto* m = reinterpret_cast<q6isp::sMetaData*>(meta->DataGet(0).data());
    FillMetadata(*m, exchange->frameNumber, exchange->lens);
    meta->PayloadSet(sizeof(*m));
    std::memcpy(plane->DataGet(0).data(), exchange->plane, FocusMapExchange::kPlaneBytes);
    plane->PayloadSet(FocusMapExchange::kPlaneBytes);
    CBuffer* const buffers[] = {meta, plane};
    if (rig.input->Post(vrnMsg::Buffers(exchange->frameNumber, buffers), os::kNoWait) == 0) {
      answer |= focus_test::fmframe::kPosted;
    }
  }
  os::Sleep(kFrameMs);  // The filter's task takes the frame meanwhile.
  for (CBuffer* buffer : {meta, plane}) {
    if (buffer != nullptr) buffer->Release();
  }
  TakeResults(*exchange);
  return answer;
}

constexpr DrvStep kRows[] = {
    {"fmwire", &WireStep},
    {"fmframe", &FrameStep},
};

}  // namespace

DRV_STEPS(focus_map, kRows);
