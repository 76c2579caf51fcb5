// The shell's own steps: what the boot built, the doubles' per-channel records and frame streams
// as a scenario sets them, and what the doubles recorded.
#include <array>
#include <cstdint>

#include "q6isp/common/imageflow/tests/chronel_double.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/imageflow/tests/video_flow_double.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace graph_test {
namespace {

using doubles::Doubles;

/// 1 when the boot's rows have run under a channel controller, else 0.
uint64_t Built(uint64_t, uint64_t, uint64_t) {
  // The qualifier is needed: unqualified, the name would find this step itself, which takes three
  // arguments.
  const Construction* built = graph_test::Built();
  return built != nullptr && built->controller != nullptr ? 1 : 0;
}

// The range check for the steps that fill a channel record; they turn its null into kBadArgument
// before writing anything.
doubles::ChannelRecord* ChannelOf(uint64_t channel) {
  return channel < doubles::kChannels ? &Doubles().channels[channel] : nullptr;
}

// Flags are single fields of one word; the third argument carries the kind in its low 32 bits and
// the attribute in its high 32.
uint64_t Sensor(uint64_t channel, uint64_t flags, uint64_t kindAndAttribute) {
  doubles::ChannelRecord* record = ChannelOf(channel);
  if (record == nullptr) return kBadArgument;
  record->sensorPresent = sensor_word::kPresent.in(flags);
  record->focusCapable = sensor_word::kFocusCapable.in(flags);
  record->sensorFlagA = sensor_word::kFlagA.in(flags);
  // Phase detection takes precedence and sets this field to 1 whatever kFlagB holds; kFlagB counts
  // only without it.
  record->sensorFlagB = sensor_word::kPhaseDetection.in(flags) ? 1 : sensor_word::kFlagB.in(flags);
  record->sensorKind = static_cast<uint32_t>(kindAndAttribute);
  record->attribute = static_cast<uint32_t>(kindAndAttribute >> 32);
  return 0;
}

// Width is in bits 0-15 and height in bits 16-31, so 1920 by 1080 comes as 0x0438'0780. Larger
// values are cut to 16 bits without an error. The pixel format keeps only the low 8 bits of its
// word, whose high half is the split size.
uint64_t Size(uint64_t channel, uint64_t widthAndHeight, uint64_t formatAndSplit) {
  doubles::ChannelRecord* record = ChannelOf(channel);
  if (record == nullptr) return kBadArgument;
  record->width = static_cast<uint16_t>(widthAndHeight);
  record->height = static_cast<uint16_t>(widthAndHeight >> 16);
  record->pixelFormat = static_cast<uint8_t>(formatAndSplit);
  record->splitPDMaxSize = static_cast<uint32_t>(formatAndSplit >> 32);
  return 0;
}

// The index is cut to 32 bits, while the buffer size keeps the whole word.
uint64_t Configuration(uint64_t channel, uint64_t index, uint64_t afeBufferSize) {
  doubles::ChannelRecord* record = ChannelOf(channel);
  if (record == nullptr) return kBadArgument;
  record->configuration = static_cast<uint32_t>(index);
  record->afeBufferSize = afeBufferSize;
  return 0;
}

// Only fills the stream's record and starts no frames. The rate is the low half of its word and
// the count the high half: 25 frames a second for 75 frames is 75 << 32 | 25. Streams are an array
// apart from the channel records, hence the separate range check.
uint64_t Stream(uint64_t channel, uint64_t rateAndCount, uint64_t message) {
  if (channel >= doubles::kChannels) return kBadArgument;
  doubles::FrameStream& stream = Doubles().streams[channel];
  stream.framesPerSecond = static_cast<uint32_t>(rateAndCount);
  stream.count = static_cast<uint32_t>(rateAndCount >> 32);
  stream.option = stream_word::kOption.in(message);
  stream.frameKind = stream_word::kFrameKind.in(message);
  stream.syncGroupSize = stream_word::kSyncGroupSize.in(message);
  stream.captureMode = stream_word::kCaptureMode.in(message);
  stream.liveSemaphore = stream_word::kLiveSemaphore.in(message);
  return 0;
}

// One setting serves both flows and all their channels. Bit n of `carrierSlots` asks for a
// reference in slot n, so slots 0, 2 and 7 are 0x85; bits above 15 are dropped.
uint64_t Flow(uint64_t carrierSlots, uint64_t hold, uint64_t) {
  Doubles().flow.carrierSlots = static_cast<uint16_t>(carrierSlots);
  Doubles().flow.hold = hold != 0 ? 1 : 0;
  // Holding needs no call, only the flag. Letting go clears the flag first and then resumes the
  // flows, so that a flow which reads it on waking finds 0.
  if (hold != 0) return 0;
  for (doubles::VideoFlowDouble* flow : {doubles::VideoFlow(), doubles::StillFlow()}) {
    if (flow != nullptr) flow->Resume();
  }
  return 0;
}

// Null has two meanings, a target that is not a flow and a flow that has not been built; callers
// answer kBadArgument for both.
doubles::VideoFlowDouble* FlowOf(uint64_t target) {
  switch (static_cast<doubles::Target>(target)) {
    case doubles::Target::kVideoFlow:
      return doubles::VideoFlow();
    case doubles::Target::kStillFlow:
      return doubles::StillFlow();
    default:
      return nullptr;
  }
}

// Reads the flow's own counters, which "rgclear" does not reset.
uint64_t FlowFrames(uint64_t target, uint64_t channel, uint64_t which) {
  const doubles::VideoFlowDouble* flow = FlowOf(target);
  if (flow == nullptr || channel >= doubles::kChannels) return kBadArgument;
  const doubles::FlowCounts& counts = flow->counts(channel);
  switch (static_cast<FlowCount>(which)) {
    case FlowCount::kFrames:
      return counts.frames;
    case FlowCount::kFramesAsSent:
      return counts.framesAsSent;
    case FlowCount::kCarriersPosted:
      return counts.carriersPosted;
    case FlowCount::kCarriersRefused:
      return counts.carriersRefused;
  }
  // Reached when the number from the host matches no enumerator; the switch has no default, so
  // such a value falls through to here.
  return kBadArgument;
}

// Gathers from three records of the channel: its setup, its start and its latest input update. The
// caller must have checked the channel, as nothing here does.
uint64_t SetupField(const doubles::VideoFlowDouble& flow, size_t ch, FlowField field) {
  const sFlowBaseSetupInfo& setup = flow.setup(ch);
  switch (field) {
    case FlowField::kPplMode:
      return setup.pplMode;
    case FlowField::kDstEn:
      return setup.dstEn;
    case FlowField::kMpMode:
      return setup.mpMode;
    case FlowField::kPassCount:
      return setup.passCount;
    case FlowField::kStreamCount:
      return setup.streamCount;
    case FlowField::kInputX:
      return setup.input.x;
    case FlowField::kInputY:
      return setup.input.y;
    case FlowField::kInputWidth:
      return setup.input.width;
    case FlowField::kInputHeight:
      return setup.input.height;
    case FlowField::kFrameSemaphore:
      // The semaphore is answered as a plain number, for comparing rather than for use.
      return static_cast<uint64_t>(setup.frameSemaphore);
    // Of the setup's streams, only the first can be read through this step.
    case FlowField::kStream0Format:
      return setup.streams[0].dmaFormat;
    case FlowField::kStream0Width:
      return setup.streams[0].width;
    case FlowField::kStream0Height:
      return setup.streams[0].height;
    case FlowField::kStartRequestSlot:
      return flow.start(ch).requestSlot;
    case FlowField::kStartPassIndex:
      return flow.start(ch).passIndex;
    case FlowField::kUpdateWidth:
      return flow.input(ch).width;
    case FlowField::kUpdateHeight:
      return flow.input(ch).height;
    case FlowField::kUpdateFormat:
      return flow.input(ch).dmaFormat;
  }
  return kBadArgument;
}

// A kBadArgument can mean the target, the channel or the field, as SetupField answers the same for
// an unknown field.
uint64_t Setup(uint64_t target, uint64_t channel, uint64_t field) {
  const doubles::VideoFlowDouble* flow = FlowOf(target);
  if (flow == nullptr || channel >= doubles::kChannels) return kBadArgument;
  return SetupField(*flow, channel, static_cast<FlowField>(field));
}

uint64_t Frames(uint64_t channel, uint64_t which, uint64_t) {
  if (channel >= doubles::kChannels) return kBadArgument;
  const doubles::FrameCounts& counts = Doubles().frames[channel];
  switch (static_cast<FrameCount>(which)) {
    case FrameCount::kPosted:
      return counts.posted;
    case FrameCount::kRefused:
      return counts.refused;
    case FrameCount::kStarved:
      return counts.starved;
    case FrameCount::kSemaphoreSignalled:
      // Answers 0 or 1, not a count. A signal already recorded is enough; otherwise the semaphore
      // itself is asked.
      return counts.semaphoreSignalled != 0 || doubles::FrameSemaphoreSignalled(channel);
  }
  return kBadArgument;
}

// `what` packs target and operation in one word. The host's kAnyChannel is translated to the log's
// own wildcard; any other channel goes to the log without a range check.
uint64_t Count(uint64_t what, uint64_t channel, uint64_t) {
  return Doubles().log.Count(TargetOf(what), OpOf(what),
                             channel == kAnyChannel ? doubles::CallLog::kAny : channel);
}

uint64_t Argument(uint64_t what, uint64_t channel, uint64_t n) {
  const doubles::Call* call = Doubles().log.Last(
      TargetOf(what), OpOf(what), channel == kAnyChannel ? doubles::CallLog::kAny : channel);
  // No matching call and an argument index past the end give the same answer; the null test must
  // come first, as the size is read through the pointer.
  if (call == nullptr || n >= call->args.size()) return kNoCall;
  return call->args[n];
}

/// Bit 0: the frame-history double's own buffers are all back; 1: the video flow's carrier
/// references; 2: the still flow's. A double that does not exist counts as back.
uint64_t Back(uint64_t, uint64_t, uint64_t) {
  const doubles::ChronelDouble* chronel = doubles::Chronel();
  const doubles::VideoFlowDouble* video = doubles::VideoFlow();
  const doubles::VideoFlowDouble* still = doubles::StillFlow();
  // With everything back, or no double built, the answer is 7. Each null test guards the call
  // after it.
  return uint64_t{chronel == nullptr || chronel->OwnBuffersBack()} |
         uint64_t{video == nullptr || video->ReferencesBack()} << 1 |
         uint64_t{still == nullptr || still->ReferencesBack()} << 2;
}

// Empties the call log alone: frame counts, channel records, streams and the flow setting stay as
// they were.
uint64_t Clear(uint64_t, uint64_t, uint64_t) {
  Doubles().log.Clear();
  return 0;
}

// The size must match the rows: one too few does not compile, one too many leaves an empty row at
// the end.
constexpr std::array<DrvStep, 13> kRows{{
    {"rgbuilt", Built},
    {"rgsensor", Sensor},
    {"rgsize", Size},
    {"rgconfig", Configuration},
    {"rgstream", Stream},
    {"rgflow", Flow},
    {"rgframes", Frames},
    {"rgcount", Count},
    {"rgarg", Argument},
    {"rgvflow", FlowFrames},
    {"rgsetup", Setup},
    {"rgback", Back},
    {"rgclear", Clear},
}};

}  // namespace
}  // namespace graph_test

// Stands outside the namespaces, so the table is named in full; its unnamed namespace keeps it
// apart from the same-named table of the bench steps.
DRV_STEPS(rg, graph_test::kRows);
