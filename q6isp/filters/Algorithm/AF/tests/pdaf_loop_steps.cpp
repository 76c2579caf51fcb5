// The phase-detection half of the focus loop on the focus test image: the AFE processing stand-in
// programs the unit for each frame of the capture stand-in, the phase-detection filter takes the
// unit's output on its AFE input (channel 0, port 1) and the configuration it sends back goes to
// the stand-in, and the filter's results reach the focus filter's phase-detection input (port 2)
// ahead of the frame's statistics, as the processing graph binds them.
#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/tests/afe_proc_stand_in.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_board.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_capture_stand_in.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDAF/CPDAFResult.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/wire/af_commands.h"
#include "q6isp/wire/pdaf.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/os.h"

namespace {

constexpr size_t kChannel = focus_test::board::kChannel;
/// The phase-detection filter's inputs and outputs are pins of one port a channel.
constexpr size_t kAFEPin = 1, kConfigPin = 1, kAFPhasePort = 2;
constexpr int kPipeDepth = 8;
constexpr size_t kResultBuffers = 4;
/// The longest wait for the unit's frame end.
constexpr int kFrameEndMs = 30;
constexpr int kResultWaitMs = 100, kLaterResultWaitMs = 2;
/// Lets the focus filter take the phase-detection result in before the frame's statistics.
constexpr int kHandOverMs = 1;
constexpr uint32_t kPropertyProtocol = 0x780, kLocal = 0;
constexpr uint32_t kNoFlash = 1;
/// A lit indoor scene: above the light levels where the phase-detection scene biases its
/// estimate.
constexpr uint32_t kSceneLux = 400;

constexpr uint64_t kNoFilter = 0xDEAD'0D00, kRefused = 0xDEAD'0D01;

constinit PDAF::SensorUnit uncalibrated{};

class PhaseLine final : public focus_test::FocusPhaseLine {
 public:
  explicit PhaseLine(CObject* parent)
      : afe(parent),
        afeOutput(new CPipe("AFEProc2PDAF", parent, kPipeDepth)),
        results(new CPipe("PDAF2CAF", parent, kPipeDepth)),
        afInput(new CPipe("PDAF2AF", parent, kPipeDepth)) {
    static constexpr vrn::PlaneFormat kPlane{.size = sizeof(CPDAFResult)};
    resultPool = new CBufferPoolStatic("PDAFResults", parent, kResultBuffers, {&kPlane, 1});
    results->AttachFilter(CPipe::AnonymousConsumer());
  }

  void Prepare(q6isp::sMetaData& meta) override {
    // One camera, which leads its group, without flash (sequence value 1; 0 is a pre-flash), in
    // a lit scene; the sensor's full readout, binning 1.
    meta.pdafFrame.master = 1;
    meta.pdafFrame.flashSequence = kNoFlash;
    meta.focusFrame.lux = kSceneLux;
    meta.pdafFrame.readoutWindow = {.x = 0,
                                    .y = 0,
                                    .width = static_cast<uint32_t>(sensor.width),
                                    .height = static_cast<uint32_t>(sensor.height)};
    afe.Prepare(meta, static_cast<uint32_t>(sensor.width), static_cast<uint32_t>(sensor.height));
  }

  void FrameEnd(CBuffer* metadata) override {
    if (!afe.AwaitFrameEnd(kFrameEndMs)) {
      CLogger::Log("FocusTest: the AFE unit did not end its frame\n");
    }
    if (afe.Complete(metadata, afeOutput)) ++posted;
    Relay();
  }

  /// Hands the newest result of the phase-detection filter to the focus filter.
  void Relay() {
    CBuffer* newest = nullptr;
    vrnMsg message{};
    int wait = kResultWaitMs;
    while (results->Pend(&message, wait) == 0) {
      wait = kLaterResultWaitMs;
      for (CBuffer* buffer : message.References()) {
        if (buffer == nullptr) continue;
        if (newest != nullptr) newest->Release();
        newest = buffer;
        last = *reinterpret_cast<const CPDAFResult*>(buffer->DataGet().data());
        ++relayed;
      }
    }
    if (newest == nullptr) return;
    CBuffer* const buffers[] = {newest};
    static_cast<void>(afInput->Post(vrnMsg::Buffers(relayed, buffers), os::kNoWait));
    newest->Release();
    os::Sleep(kHandOverMs);
  }

  focus_test::AfeProcStandIn afe;
  CPipe* afeOutput;
  CPipe* results;
  CPipe* afInput;
  CBufferPool* resultPool = nullptr;
  PDAF::Sensor sensor{};
  CPDAFResult last{};
  uint32_t posted = 0;
  uint32_t relayed = 0;
};

PhaseLine* line = nullptr;

/// a: descriptor id, b: 1 photo. Wires the phase-detection line to channel 0 of the focus filter
/// (which the capture stand-in must have wired: one frame first), configures the channel and the
/// stand-in with the descriptor's sensor over its full readout, and runs the pixel engine on the
/// filter's own task. Whether the channel is enabled.
uint64_t LoopStep(uint64_t descriptor, uint64_t photo, uint64_t) {
  focus_test::FocusGraph* graph = focus_test::Graph();
  if (graph == nullptr || graph->pdaf() == nullptr || graph->af() == nullptr) return kNoFilter;
  auto* pdaf = static_cast<CPDAF*>(graph->pdaf());
  auto* af = static_cast<CAFVelmo*>(graph->af());
  const PDAF::SensorDescr* descr = PDAF::SensorDescr::Get(static_cast<int32_t>(descriptor));
  if (descr == nullptr || focus_test::Capture() == nullptr) return kRefused;
  if (line == nullptr) {
    line = new PhaseLine(graph);
    if (pdaf->BindInput(kChannel, 0, kAFEPin, line->afeOutput) != 0 ||
        pdaf->BindOutput(kChannel, 0, 0, line->results) != 0 ||
        pdaf->BindOutput(kChannel, 0, kConfigPin, line->afe.configPipe()) != 0 ||
        pdaf->BindBufferPool(kChannel, 0, 0, line->resultPool) != 0 ||
        af->BindInput(kChannel, kAFPhasePort, 0, line->afInput) != 0) {
      return kRefused;
    }
    if (pdaf->PropertyWrite(kChannel, kPropertyProtocol, kLocal, -1) != 0) return kRefused;
    if (!pdaf->IsStarted() && pdaf->Start() != 0) return kRefused;
    if (pdaf->ChannelStart(kChannel) != 0) return kRefused;
  }
  PDAF::Sensor& sensor = line->sensor;
  sensor = {};
  sensor.descr = descr;
  sensor.unit = &uncalibrated;
  sensor.width = descr->sizeX;
  sensor.height = descr->sizeY;
  sensor.binX = sensor.binY = 1;
  sensor.isPhoto = static_cast<int32_t>(photo);
  line->afe.ConfigSensorSet(sensor);
  if (pdaf->configure(kChannel, sensor) != 0) return kRefused;
  // The result posted at configure goes to the focus filter with the first frame.
  focus_test::Capture()->PhaseLineSet(line);
  return pdaf->isEnabled(kChannel) ? 1 : 0;
}

/// What the line has done: bits 0-15 frames prepared by the AFE stand-in, 16-31 frames posted to
/// the phase-detection filter, 32-47 results relayed to the focus filter.
uint64_t CountStep(uint64_t, uint64_t, uint64_t) {
  if (line == nullptr) return 0;
  return uint64_t{line->afe.prepared() & 0xFFFF} | uint64_t{line->posted & 0xFFFF} << 16 |
         uint64_t{line->relayed & 0xFFFF} << 32;
}

/// The newest result relayed: bits 0-7 status, 8-23 the position, 24-39 the goal, 40-55 the
/// valid tiles' percentage, bit 56 `focusStable`, bit 57 `available`.
uint64_t LastStep(uint64_t, uint64_t, uint64_t) {
  if (line == nullptr) return 0;
  const CPDAFResult& r = line->last;
  return uint64_t{static_cast<uint8_t>(r.status)} | uint64_t{r.focusPos} << 8 |
         uint64_t{r.focusPosGoal} << 24 | uint64_t{r.validTilesPercent} << 40 |
         uint64_t{r.focusStable != 0} << 56;
}

/// The newest result's `targetPos` × 1000, as a signed word.
uint64_t TargetStep(uint64_t, uint64_t, uint64_t) {
  if (line == nullptr) return 0;
  return static_cast<uint64_t>(static_cast<int64_t>(line->last.targetPos * 1000.0F));
}

CAFVelmo* Focus() {
  focus_test::FocusGraph* graph = focus_test::Graph();
  return graph != nullptr ? static_cast<CAFVelmo*>(graph->af()) : nullptr;
}

CPDAF* PhaseFilter() {
  focus_test::FocusGraph* graph = focus_test::Graph();
  return graph != nullptr ? static_cast<CPDAF*>(graph->pdaf()) : nullptr;
}

uint64_t Status(int status) { return static_cast<uint32_t>(status); }

/// a: enable. The focus filter's `PDAFEnable`.
uint64_t EnableStep(uint64_t enable, uint64_t, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  return Status(Focus()->PDAFEnable(kChannel, enable != 0));
}

/// a: enable, b: mode. `ContinuousFocusEnable` with the host's record.
uint64_t ContinuousStep(uint64_t enable, uint64_t mode, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  q6isp::wire::sCIspCmdVelmoChAFContinuousFocusEnable record{};
  record.enable = static_cast<uint8_t>(enable);
  record.mode = static_cast<uint8_t>(mode);
  return Status(Focus()->ContinuousFocusEnable(kChannel, &record));
}

/// a: the time limit (ms), b: the command tag, c: bit 0 lock when done, bits 8-15 the focus
/// method. The host's focus-now record, given to the phase-detection filter and then to the
/// focus filter as the channel controller gives it: use phase detection, photo intent.
uint64_t FocusNowStep(uint64_t limit, uint64_t tag, uint64_t flags) {
  if (Focus() == nullptr || PhaseFilter() == nullptr) return kNoFilter;
  q6isp::wire::sCIspCmdVelmoChAFFocusNow record{};
  record.usePDAF = 1;
  record.lockWhenDone = static_cast<uint8_t>(flags & 1);
  record.timeLimit = static_cast<uint32_t>(limit);
  record.focusMethod = static_cast<uint32_t>(flags >> 8 & 0xFF);
  record.intentSelect = 0;
  record.commandTag = static_cast<uint32_t>(tag);
  const int pdaf = PhaseFilter()->focusNow(kChannel, record);
  const int af = Focus()->FocusNow(kChannel, &record);
  return Status(pdaf) | Status(af) << 32;
}

/// The focus filter's `FocusHint`.
uint64_t HintStep(uint64_t, uint64_t, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  return Status(Focus()->FocusHint(kChannel));
}

/// a: a byte offset into the newest result's debug record. Its eight bytes there.
uint64_t DebugStep(uint64_t offset, uint64_t, uint64_t) {
  if (line == nullptr || offset + 8 > CPDAFResult::kDebugMetadataBytes) return 0;
  uint64_t word = 0;
  std::memcpy(&word, line->last.debugMetadata + offset, sizeof word);
  return word;
}

constexpr DrvStep kRows[] = {
    {"pdafloop", &LoopStep},      {"pdafdbat", &DebugStep},   {"pdafen", &EnableStep},
    {"pdafcaf", &ContinuousStep}, {"pdafnow", &FocusNowStep}, {"afhint", &HintStep},
    {"pdafcnt", &CountStep},      {"pdaflast", &LastStep},    {"pdaftgt", &TargetStep},
};

}  // namespace

DRV_STEPS(pdaf_loop, kRows);
