/*
 * Plays the capture side of the focus loop: a frame lends the focus filter its statistics, a
 * metadata record and a host record, and the lens request in the filter's result goes to the
 * actuator driver. What was applied is echoed in the metadata of the frames that follow, which
 * closes the loop. The last applied result, the flag for a move under way and the time code at
 * which that move settles link the two halves: applying a result sets them, and filling a later
 * frame clears the move. The pools and pipes are made by the first frame that finds the focus
 * filter present. The actuator has to be attached beforehand, or results are recorded and echoed
 * without a lens move.
 */
#include "q6isp/filters/Algorithm/AF/tests/focus_capture_stand_in.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/probe_tables.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_board.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_makers.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/os.h"

namespace focus_test {

namespace {

FocusCaptureStandIn* capture = nullptr;

/// Millisecond polls for the focus filter to finish a frame after its result.
constexpr unsigned kReleasePolls = 10;

/// Wake-up polls of the actuator before it counts as dead.
constexpr unsigned kWakePolls = 100;
constexpr uint32_t kNanosecondsPerMillisecond = 1'000'000;
constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;

constexpr size_t kFrameBuffers = 4;
constexpr size_t kResultBuffers = 4;
constexpr int kPipeDepth = 4;
constexpr int kResultWaitMs = 100;
/// The frame as the statistics window has it.
constexpr uint32_t kFrameWidth = 1536, kFrameHeight = 1088;
/// A frame's duration at `rate` (8.8 frames a second) in 1/256 ms: 8,533 (33.33 ms) at 30.
constexpr uint32_t FrameDuration(uint16_t rate) {
  // One shift by 8 cancels the rate's 8.8 scale and the other gives the 1/256 ms unit: 65,536,000
  // / 7,680 = 8,533 at 30 frames a second. A rate of 0 gives 0 instead of a division by zero.
  return rate == 0 ? 0 : static_cast<uint32_t>((uint64_t{1000} << 16) / rate);
}
static_assert(FrameDuration(30 << 8) == 33 * 256 + 85);

namespace host_record {
constexpr uint32_t kAF = 512;  ///< Past the directory.
/// The focus-map section, laid out only when a scenario asks for it.
constexpr uint32_t kFocusMap = kAF + FrameExchange::kAFSectionSize;
/// The focus debug section, where the focus hint's state reaches the host; 8-byte aligned.
constexpr uint32_t kCBAFDebug = (kFocusMap + FrameExchange::kFocusMapSectionSize + 7) / 8 * 8;
constexpr uint32_t kSize = kCBAFDebug + FocusCaptureStandIn::kHintDebugSize;
}  // namespace host_record

CBufferPool* Pool(const char* name, CObject* parent, size_t count, size_t size) {
  const vrn::PlaneFormat format{.size = size, .alignment = 64};
  return new CBufferPoolStatic(name, parent, count, std::span(&format, 1));
}

}  // namespace

FocusCaptureStandIn* Capture() { return capture; }
void CaptureSet(FocusCaptureStandIn* stand_in) { capture = stand_in; }

// Probes once: later calls return the identity of the driver already held. The identity tells that
// a probe matched; how the wake-up went is not part of it.
uint32_t FocusCaptureStandIn::AttachActuator() {
  if (actuator_ != nullptr) return actuator_->IDGet();
  sCImageSensorInfo sensor{};
  sensor.module.focus.id = board::kFocusId;
  CSMBusController* bus = CSystemConfigurator::instance->SMBInstanceGet(board::kFocusBus);
  // The table ends at a null entry, and the first probe that returns a driver ends the search.
  for (const AutoFocusProbe* row = _focusArray; *row != nullptr && actuator_ == nullptr; ++row) {
    actuator_ = (*row)(bus, "AFDrv", parent_, &sensor, 0);
  }
  if (actuator_ == nullptr) return 0;
  for (unsigned poll = 0; poll < kWakePolls; ++poll) {
    unsigned delay = 0;
    if (actuator_->StandbyToInfinity(&delay) != 0) break;
    // The division rounds down, so 1 is added to keep the sleep from ending before the driver's
    // delay: 2,500,000 ns sleeps 3 ms.
    os::Sleep(static_cast<int>(delay / kNanosecondsPerMillisecond) + 1);
  }
  return actuator_->IDGet();
}

void FocusCaptureStandIn::Apply(const q6isp::sAFMetaData& result) {
  if (lensStuck_) return;
  // The record takes the result, its request id included; its target stays unless the result
  // asks for a move to another position.
  const uint16_t target = applied_.position;
  const bool wasOutstanding = outstanding_;
  // The whole record is overwritten here, which is why the target is saved first and then put
  // back. With the target at 100, a result for 150 without a lens request echoes its new request
  // id but still position 100.
  applied_ = result;
  applied_.position = target;
  applied_.focusRequestWord = wasOutstanding ? 1 : 0;
  if (actuator_ == nullptr || result.lensRequest == 0) return;
  // A request for the present target starts no move and leaves the settling time alone, so
  // repeating a request does not prolong a move.
  if (result.position == target) return;
  (void)actuator_->MoveToPosition(result.position);
  applied_.position = result.position;
  applied_.focusRequestWord = 1;
  outstanding_ = true;
  // Microseconds to time-code ticks. The multiplication comes first because 4,000 / 1,000,000
  // would already be 0 in integers; at 31,250,000 ticks a second the result is 125,000.
  const uint64_t settling =
      uint64_t{actuator_->SettlingTimeGet()} * IspTimestampFrequency() / kMicrosecondsPerSecond;
  settledAt_ = IspTimeCodeGet() + settling;
}

bool FocusCaptureStandIn::Wire() {
  if (wired_) return true;
  FocusGraph* graph = Graph();
  // Checked before anything is allocated, so a frame that comes too early leaves nothing behind
  // and the next one tries again.
  if (BindAFChannel == nullptr || graph == nullptr || graph->af() == nullptr) return false;
  statistics_ = Pool("AFStatistics", parent_, kFrameBuffers, FrameExchange::kStatisticsCapacity);
  metadata_ = Pool("AFMetaData", parent_, kFrameBuffers, sizeof(q6isp::sMetaData));
  hostRecords_ = Pool("AFHostRecords", parent_, kFrameBuffers, host_record::kSize);
  input_ = new CPipe("AFFrameIn", parent_, kPipeDepth);
  for (CPipe*& output : outputs_) {
    output = new CPipe("AFResultOut", parent_, kPipeDepth);
    output->AttachFilter(CPipe::AnonymousConsumer());
  }
  CBufferPool* results = Pool("AFResults", parent_, kResultBuffers, sizeof(q6isp::sAFMetaData));
  wired_ = BindAFChannel(graph->af(), board::kChannel, input_, outputs_[0], outputs_[1], results);
  return wired_;
}

void FocusCaptureStandIn::FillScan(q6isp::sMetaDataFocusScan& scan) const {
  scan.frameDuration = FrameDuration(frameRate_);
  for (size_t i = 0; i < 3; ++i) scan.stepSize[i] = board::kStepSizes[i];
  scan.focusScale = board::kLensPositionScale;
  // The target of the last move, even while the lens is still on its way there.
  scan.targetPosition = applied_.position;
  scan.gain = board::kUnityGain;
  scan.stepDivisor = board::kStepDivisor;
  scan.countValue = board::kScanCountValue;
  scan.limitValue = board::kScanLimitValue;
  scan.stepValue = board::kScanStepValue;
}

void FocusCaptureStandIn::FillPhaseDetection(q6isp::sMetaDataPDAFFrame& pd,
                                             const FrameExchange& exchange) const {
  pd.frameIndex = exchange.frameNumber;
  pd.readoutWindow = {.x = 0, .y = 0, .width = board::kSensorWidth, .height = board::kSensorHeight};
  pd.lensFlag = outstanding_ ? 1 : 0;
  pd.goalPosition = static_cast<int16_t>(applied_.position);
  pd.afMethod = board::kAfMethod;
  pd.sensorGain[0] = board::kUnityGain;
  pd.sensorGain[1] = board::kUnityGain;
  pd.ispGain16 = board::kUnityGain;
  pd.ispGain32 = board::kUnityGain;
  // Microseconds to nanoseconds.
  pd.exposure = board::kExposureUs * 1000;
  pd.sceneLevel = board::kSceneLevel;
  for (auto& ratio : pd.fovRatio) ratio = 1.0F;
}

// Returns null at once when the pool is empty. Otherwise the caller holds a reference and has to
// release it.
CBuffer* FocusCaptureStandIn::BuildMetaData(const FrameExchange& exchange) {
  CBuffer* buffer = metadata_->Get(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  auto* meta = base::View<q6isp::sMetaData>(buffer->DataGet());
  // Pool buffers are reused, so fields not set below would otherwise carry an earlier frame's
  // values.
  std::memset(meta, 0, sizeof *meta);
  meta->head.valid = 1;
  meta->head.flashMark = 1;
  meta->head.frameNumber = exchange.frameNumber;
  meta->head.timestamp = exchange.exposureStart;
  meta->head.width = kFrameWidth;
  meta->head.height = kFrameHeight;
  meta->head.dataSource = board::kChannel;
  meta->head.frameRate = frameRate_;
  meta->head.cameraPosition = static_cast<uint8_t>(board::kChannel);
  FillScan(meta->focusScan);
  FillPhaseDetection(meta->pdafFrame, exchange);
  FillFrame(*meta, exchange.exposureStart);
  // Runs after the other fields are filled, so the phase line gets the complete record, echo
  // included.
  if (phaseLine_ != nullptr) phaseLine_->Prepare(*meta);
  buffer->PayloadSet(sizeof *meta);
  return buffer;
}

CBuffer* FocusCaptureStandIn::BuildHostRecord() {
  CBuffer* buffer = hostRecords_->Get(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  const std::span<std::byte> bytes = buffer->DataGet().first(host_record::kSize);
  std::ranges::fill(bytes, std::byte{0});
  q6isp::wire::sCIspMetaDataShared header{};
  header.version = q6isp::wire::kHostMetaDataVersion;
  header.sectionCount = q6isp::wire::kHostMetaDataSectionCount;
  header.sectionOffset[q6isp::wire::kSectionAF] = host_record::kAF;
  // The directory offset stays 0 unless the section was asked for. Its space is part of the record
  // either way, so Frame can copy it out without checking.
  if (focusMapSection_)
    header.sectionOffset[q6isp::wire::kSectionFocusMap] = host_record::kFocusMap;
  header.sectionOffset[q6isp::wire::kSectionCBAFDebug] = host_record::kCBAFDebug;
  (void)base::Store(bytes, header);
  buffer->PayloadSet(host_record::kSize);
  return buffer;
}

// Runs one frame from post to result and returns posted:: bits. Without a filter to bind, only the
// exchange's metadata is filled, so the lens echo can still be read.
uint64_t FocusCaptureStandIn::Frame(FrameExchange& exchange) {
  if (!Wire()) {
    FillFrame(exchange.meta, exchange.exposureStart);
    return posted::kNoFilter;
  }
  // Bounds the caller's length by the array it describes, which keeps the copy below inside the
  // exchange.
  const size_t length = std::min<size_t>(exchange.statisticsLength, sizeof exchange.statistics);
  CBuffer* statistics = statistics_->Get(os::kNoWait);
  CBuffer* metadata = BuildMetaData(exchange);
  CBuffer* host = BuildHostRecord();
  uint64_t bits = 0;
  // If one of the three is missing nothing is posted and the bits stay 0; the loop at the end
  // releases those that were obtained.
  if (statistics == nullptr || metadata == nullptr || host == nullptr) {
    CLogger::Log("FocusTest: no frame buffer free\n");
  } else {
    std::memcpy(statistics->DataGet().data(), exchange.statistics, length);
    statistics->PayloadSet(length);
    // Copied before the post, so the caller sees the record as it was handed to the filter.
    std::memcpy(&exchange.meta, metadata->DataGet().data(), sizeof exchange.meta);
    if (phaseLine_ != nullptr) phaseLine_->FrameEnd(metadata);
    CBuffer* const buffers[] = {statistics, metadata, host};
    if (input_->Post(vrnMsg::Buffers(exchange.frameNumber, buffers), os::kNoWait) != 0) {
      CLogger::Log("FocusTest: the frame found the focus filter's input full\n");
    }
    bits |= Collect(exchange);
    // The filter writes the rest of its host section after posting the result: the section is
    // read once the filter has let the frame's buffers go.
    for (unsigned poll = 0; host->GetRetain() > 1 && poll < kReleasePolls; ++poll) os::Sleep(1);
    // The wait above is bounded: after kReleasePolls sleeps the sections are copied as they stand.
    std::memcpy(exchange.afSection, host->DataGet().data() + host_record::kAF,
                sizeof exchange.afSection);
    std::memcpy(exchange.focusMapSection, host->DataGet().data() + host_record::kFocusMap,
                sizeof exchange.focusMapSection);
    std::memcpy(hintDebug_, host->DataGet().data() + host_record::kCBAFDebug, sizeof hintDebug_);
  }
  // This reference is given up only after the copies, since a released buffer may go back to its
  // pool and be reused.
  for (CBuffer* buffer : {statistics, metadata, host}) {
    if (buffer != nullptr) buffer->Release();
  }
  return bits;
}

uint64_t FocusCaptureStandIn::Collect(FrameExchange& exchange) {
  uint64_t bits = 0;
  for (size_t port = 0; port < 2; ++port) {
    vrnMsg message;
    // Port 0's result is waited for; whatever port 1 has by then is taken too.
    const int wait = port == 0 ? kResultWaitMs : os::kNoWait;
    // Only the wait for the first result can block. Once kResult is set the pipe is just drained,
    // so if several results are queued each is applied in order and the last one stays in the
    // exchange.
    while (outputs_[port]->Pend(&message, bits & posted::kResult ? os::kNoWait : wait) == 0) {
      for (CBuffer* buffer : message.References()) {
        if (buffer == nullptr) continue;
        if (port == 0) {
          const std::span<const std::byte> data = buffer->DataGet();
          std::memcpy(&exchange.result, data.data(), std::min(data.size(), sizeof exchange.result));
          bits |= posted::kResult;
          const bool was = outstanding_;
          Apply(exchange.result);
          // Reports a move that starts from rest. A result that redirects a lens already moving
          // leaves the bit clear.
          if (outstanding_ && !was) bits |= posted::kLensMoved;
        }
        buffer->Release();
      }
    }
  }
  return bits;
}

// Settling is noticed here and not by a timer, so a move counts as outstanding until a frame
// exposed at or after settledAt_ is filled. With settledAt_ at 14,000, a frame starting at 13,999
// echoes a moving lens and one at 14,000 a settled one.
void FocusCaptureStandIn::FillFrame(q6isp::sMetaData& meta, uint64_t exposureStart) {
  if (outstanding_ && exposureStart >= settledAt_) {
    outstanding_ = false;
    applied_.focusRequestWord = 0;
  }
  q6isp::sAFMetaData& echo = meta.focus.result;
  // Copied after the settling check, so that the frame which ends a move already echoes
  // focusRequestWord as 0.
  echo = applied_;
  echo.lensMoving = outstanding_ ? 1 : 0;
  echo.lensSettle = outstanding_ ? 1 : 0;
  meta.focus.logicalFocusPosition = static_cast<int32_t>(applied_.position);
  meta.focusFrame.channel = static_cast<uint8_t>(board::kChannel);
  meta.focusFrame.lensPosition = applied_.position;
  meta.focusFrame.lensUpdate = outstanding_ ? 1 : 0;
  meta.focusBracket.captureMode = bracket_.captureMode;
  meta.focusBracket.frameWord = bracket_.frameWord;
  meta.focusBracket.captureDone = bracket_.captureDone;
}

}  // namespace focus_test
