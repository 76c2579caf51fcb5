// The phase-detection filter's focus map at channel level: frames of AFE records that the scenario
// injects go to channel 0's AFE input (port 1, pin 1), and the results the filter posts on the
// channel's output 0 are read back with their focus map, either alone or, in the focus loop, each
// relayed to the focus filter's phase-detection input (port 2) ahead of the frame's statistics.
#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_capture_stand_in.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_map_exchange.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDAF/CPDAFResult.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/os.h"

namespace {

using focus_test::FocusMapExchange;

constexpr size_t kChannel = 0, kAFEPin = 1, kAFPhasePort = 2;
constexpr int kPipeDepth = 8;
constexpr size_t kBuffers = 2, kResultBuffers = 4;
constexpr int kFrameMs = 33;
/// The sensor's AFE extraction in both directions: the focus map's vertical mode.
constexpr uint32_t kVerticalMode = 1;
constexpr uint32_t kNoFlash = 1;
constexpr uint32_t kPlaneTag = 0x464D4146;  // 'FMAF'
constexpr int kResultWaitMs = 100, kLaterResultWaitMs = 10;
/// Lets the focus filter take the phase-detection result in before the frame's statistics.
constexpr int kHandOverMs = 1;

struct MapRig {
  CPDAF* pdaf = nullptr;
  CPipe* input = nullptr;
  CPipe* results = nullptr;
  CBufferPoolStatic* metadata = nullptr;
  CBufferPoolStatic* planes = nullptr;
  CBufferPoolStatic* resultPool = nullptr;
  CPipe* afInput = nullptr;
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

/// Starts the filter and channel 0 once; 0 when they run.
int StartChannel() {
  static bool started = false;
  if (started) return 0;
  if (!rig.pdaf->IsStarted() && rig.pdaf->Start() != 0) return 1;
  if (rig.pdaf->ChannelStart(kChannel) != 0) return 1;
  started = true;
  return 0;
}

/// Channel 0 with the sensor of `descriptor` over its whole area, uncalibrated, photo.
int ConfigureChannel(uint64_t descriptor) {
  static PDAF::SensorUnit uncalibrated{};
  const PDAF::SensorDescr* descr = PDAF::SensorDescr::Get(static_cast<int32_t>(descriptor));
  if (descr == nullptr) return 1;
  PDAF::Sensor sensor{};
  sensor.descr = descr;
  sensor.unit = &uncalibrated;
  sensor.width = descr->sizeX;
  sensor.height = descr->sizeY;
  sensor.binX = sensor.binY = 1;
  sensor.isPhoto = 1;
  return rig.pdaf->configure(kChannel, sensor);
}

q6isp::wire::sBTRect Crop() {
  return {.x = FocusMapExchange::kCropX,
          .y = FocusMapExchange::kCropY,
          .width = FocusMapExchange::kColumns * FocusMapExchange::kGridStepX,
          .height = FocusMapExchange::kCellRows * FocusMapExchange::kGridStepY};
}

/// The phase-detection facts of a frame of the injected window: one camera, which leads its
/// group, without flash, over the sensor's full readout; the focus map asked for.
void FillPhaseFacts(q6isp::sMetaDataPDAFFrame& pd, uint32_t frame) {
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

void FillMetadata(q6isp::sMetaData& m, uint32_t frame, uint16_t lens) {
  std::memset(&m, 0, sizeof(m));
  m.head.valid = 1;
  m.head.frameNumber = frame;
  m.focusFrame.lensPosition = lens;
  m.focusFrame.lux = 400;
  FillPhaseFacts(m.pdafFrame, frame);
}

void Keep(FocusMapExchange& exchange, const CPDAFResult& result) {
  exchange.status = result.status;
  exchange.resultFrame = result.frameNumber;
  std::memcpy(&exchange.focusMap, &result.focusMap, sizeof(exchange.focusMap));
}

/// Takes every result waiting on the channel's output into the exchange.
void TakeResults(FocusMapExchange& exchange) {
  vrnMsg message{};
  uint16_t count = 0;
  while (rig.results->Pend(&message, os::kNoWait) == 0) {
    for (CBuffer* buffer : message.References()) {
      if (buffer == nullptr) continue;
      Keep(exchange, *reinterpret_cast<const CPDAFResult*>(buffer->DataGet(0).data()));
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
  if (StartChannel() != 0) return focus_test::fmframe::kNoFilter;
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

/// The phase-detection half of the capture line for the injected window: each frame's metadata
/// asks for the focus map over the window, the exchange's AFE buffer goes with it to the
/// phase-detection filter at the frame's end, and the filter's newest result to the focus filter.
class MapLine final : public focus_test::FocusPhaseLine {
 public:
  explicit MapLine(FocusMapExchange* exchange) : exchange_(exchange) {}

  void Prepare(q6isp::sMetaData& meta) override {
    FillPhaseFacts(meta.pdafFrame, meta.head.frameNumber.get());
  }

  void FrameEnd(CBuffer* metadata) override {
    CBuffer* plane = rig.planes->Get(os::kNoWait);
    if (plane == nullptr) return;
    std::memcpy(plane->DataGet(0).data(), exchange_->plane, FocusMapExchange::kPlaneBytes);
    plane->PayloadSet(FocusMapExchange::kPlaneBytes);
    CBuffer* const buffers[] = {metadata, plane};
    if (rig.input->Post(vrnMsg::Buffers(++posted_, buffers), os::kNoWait) != 0) --posted_;
    plane->Release();
    Relay();
  }

  uint32_t posted() const { return posted_; }
  uint32_t relayed() const { return relayed_; }

 private:
  void Relay() {
    CBuffer* newest = nullptr;
    vrnMsg message{};
    int wait = kResultWaitMs;
    while (rig.results->Pend(&message, wait) == 0) {
      wait = kLaterResultWaitMs;
      for (CBuffer* buffer : message.References()) {
        if (buffer == nullptr) continue;
        if (newest != nullptr) newest->Release();
        newest = buffer;
        Keep(*exchange_, *reinterpret_cast<const CPDAFResult*>(buffer->DataGet(0).data()));
        ++relayed_;
      }
    }
    if (newest == nullptr) return;
    CBuffer* const buffers[] = {newest};
    static_cast<void>(rig.afInput->Post(vrnMsg::Buffers(relayed_, buffers), os::kNoWait));
    newest->Release();
    os::Sleep(kHandOverMs);
  }

  FocusMapExchange* exchange_;
  uint32_t posted_ = 0;
  uint32_t relayed_ = 0;
};

MapLine* line = nullptr;

/// a: the device address of a FocusMapExchange whose AFE buffer every frame carries, b: its size,
/// c: the sensor descriptor. Attaches the line to the capture stand-in (which must have wired the
/// focus filter: one frame first) with the focus-map section in the frames' host records, after
/// channel 0 is wired and configured. Whether the channel is enabled.
uint64_t LoopStep(uint64_t address, uint64_t size, uint64_t descriptor) {
  focus_test::FocusGraph* graph = focus_test::Graph();
  if (graph == nullptr || graph->af() == nullptr || focus_test::Capture() == nullptr) {
    return focus_test::fmframe::kNoFilter;
  }
  const auto lent = vrn::ResolveHostMemory(hal::Address(address), size);
  if (!lent || lent->size() < sizeof(FocusMapExchange)) return focus_test::fmframe::kRefused;
  if (WireStep(0, 0, 0) != 0) return focus_test::fmframe::kNoFilter;
  if (rig.afInput == nullptr) {
    rig.afInput = new CPipe("PDAF2AF", graph, kPipeDepth);
    if (static_cast<CAFVelmo*>(graph->af())->BindInput(kChannel, kAFPhasePort, 0, rig.afInput) !=
        0) {
      return focus_test::fmframe::kNoFilter;
    }
  }
  if (ConfigureChannel(descriptor) != 0 || StartChannel() != 0)
    return focus_test::fmframe::kNoFilter;
  line = new MapLine(base::View<FocusMapExchange>(*lent));
  focus_test::Capture()->FocusMapSectionSet(true);
  focus_test::Capture()->PhaseLineSet(line);
  return rig.pdaf->isEnabled(kChannel) ? 1 : 0;
}

constexpr DrvStep kRows[] = {
    {"fmwire", &WireStep},
    {"fmframe", &FrameStep},
    {"fmloop", &LoopStep},
};

}  // namespace

DRV_STEPS(focus_map, kRows);
