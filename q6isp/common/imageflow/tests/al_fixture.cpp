// The flow double of the "al" fixture: it records each flow command with its record, checks each
// frame it takes against what the frame source posted, and answers with a carrier.
#include "q6isp/common/imageflow/tests/al_fixture.h"

#include <cstring>

#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/FESTAT/fe_stat_commands.h"
#include "q6isp/filters/neighbour_services.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CPipe.h"

namespace algo_test {
namespace {

constexpr size_t kInputs = 3, kOutputs = 7, kPools = 28;
// The carrier pool and output numbers must match the slots where al_maker.cpp binds "AlAlgoBuf"
// and "AlVFlowAlgDataOut"; otherwise CarrierPost finds nothing to use and posts no carrier.
constexpr size_t kCarrierPool = 6;
constexpr size_t kAlgDataOutput = 1;
constexpr size_t kStack = 4096;

// Null until the maker calls SetBuilt. FrameTake and CarrierPost use it unchecked, so it must be
// set before the flow double takes its first frame; Make does so before starting the filters.
Fixture* fixture = nullptr;

// Rebuilds the posted record and keeps the five fields that routing may copy. Everything else must
// arrive as zero, so a semaphore, pass, kind or option that slips through fails the byte
// comparison. The frame number comes from the received record itself; the buffer comparison in
// FrameTake is what ties it to a posted frame.
bool RecordAsExpected(size_t channel, const q6isp::wire::sFrameExtraInfo& got) {
  const q6isp::wire::sFrameExtraInfo sent = PostedRecord(channel, got.frameNumber);
  q6isp::wire::sFrameExtraInfo expected{};
  expected.frameNumber = sent.frameNumber;
  expected.width = sent.width;
  expected.height = sent.height;
  expected.bank = sent.bank;
  expected.captureMode = sent.captureMode;
  return std::memcmp(&expected, &got, sizeof(got)) == 0;
}

}  // namespace

Fixture* Built() { return fixture; }

// Computed from its arguments and the channel's semaphore, so the checker can recreate a record
// without storing it. The bank alternates with the frame number: frame 5 has bank 1, frame 6 bank
// 0.
q6isp::wire::sFrameExtraInfo PostedRecord(size_t channel, uint32_t frame) {
  q6isp::wire::sFrameExtraInfo record{};
  record.frameNumber = frame;
  record.width = 640;
  record.height = 480;
  record.bank = frame & 1;
  record.semaphoreA = fixture != nullptr && channel < kChannels
                          ? static_cast<uint64_t>(fixture->frameSemaphores[channel])
                          : 0;
  record.semaphoreB = 7;
  record.passId = 1;
  record.stepId = 1;
  record.captureMode = 3;
  record.syncGroupSize = 2;
  record.stillChannelMask = 1;
  record.frameKind = q6isp::wire::kFrameKindBypass;
  record.option = 0x19;
  return record;
}

void SetBuilt(Fixture* built) { fixture = built; }

AlFlowDouble::AlFlowDouble(const char* name, CObject* parent, int priority)
    : CMultiFilter(name, parent, priority,
                   Layout{kChannels, kChannels, 1, 1, kInputs, kOutputs, kPools}) {
  // Acquired before the task is spawned, because a held task waits on it.
  release_ = os::AcquireSemaphore();
  Spawn(kStack);
}

AlFlowDouble::~AlFlowDouble() {
  // The task ends first, as it may still use the semaphore.
  EndTask();
  os::ReturnSemaphore(release_);
}

void AlFlowDouble::Hold(bool hold) {
  // The flag changes before the signal, so the woken task sees it cleared. FrameTake rechecks it
  // in a loop, so a wake-up alone never lets a frame through.
  hold_ = hold;
  if (!hold) os::Signal(release_);
}

void AlFlowDouble::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                   std::span<std::byte> extra) {
  const size_t channel = ChannelOfIndex(input);
  // Subtracting the channel's first pipe index leaves the input number within the channel. Only
  // input 0 carries frames, but buffers from every input are released below.
  if (input - PipeIndexGet(channel, 0, 0) == 0) FrameTake(channel, buffers, extra);
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
}

void AlFlowDouble::FrameTake(size_t channel, std::span<CBuffer*> buffers,
                             std::span<std::byte> extra) {
  while (hold_) os::Wait(release_);
  FlowRecord& record = records_[channel];
  ++record.frames;
  q6isp::wire::sFrameExtraInfo got{};
  // A short record leaves zeros at the end of the copy and is then failed by the size check.
  std::memcpy(&got, extra.data(), extra.size() < sizeof(got) ? extra.size() : sizeof(got));
  record.lastFrameNumber = got.frameNumber;
  bool good = buffers.size() == frame_slot::kFlow && extra.size() == sizeof(got) &&
              RecordAsExpected(channel, got);
  // Frame 130 is looked up in entry 2, as 130 % 128 = 2.
  CBuffer* const* sent = fixture->posted[got.frameNumber % kFramesKept];
  for (size_t slot = 0; good && slot < buffers.size(); ++slot) {
    good = slot < 3 ? buffers[slot] == sent[slot] && buffers[slot] != nullptr
                    : buffers[slot] == nullptr;
  }
  if (good) ++record.goodFrames;
  // Posted even for a frame that failed the checks, so a mismatch shows in goodFrames and not as a
  // missing carrier.
  CarrierPost(channel, got.frameNumber);
}

/// A carrier from pool slot 6 with a reference in each chosen slot, on output 1.
void AlFlowDouble::CarrierPost(size_t channel, uint32_t frameNumber) {
  CPipe* pipe = OutputGet(channel, 0, kAlgDataOutput);
  CBufferPool* pool = BufferPoolGet(channel, 0, kCarrierPool);
  if (pipe == nullptr || pool == nullptr) return;
  CBuffer* carrier = pool->Get(os::kNoWait);
  if (carrier == nullptr) return;
  // Slots that are not chosen, or whose pool is empty, stay null.
  CBuffer* held[frame_slot::kCarrier] = {};
  for (size_t slot = 0; slot < frame_slot::kCarrier; ++slot) {
    if ((carrierSlots_ >> slot & 1) == 0) continue;
    // The two defect-pixel channels need a buffer large enough for the statistics record in this
    // slot; the other channels get a small one.
    const bool dpc = slot == frame_slot::kCarrierDpcStat &&
                     (channel == kDpcRecordChannel || channel == kDpcFilterChannel);
    held[slot] = (dpc ? fixture->dpcStats : fixture->carried)->Get(os::kNoWait);
  }
  std::memcpy(carrier->DataGet(0).data(), held, sizeof(held));
  sFlowAlgDataRecord data{};
  data.channel = static_cast<uint32_t>(channel);
  data.frameNumber = frameNumber;
  CBuffer* const references[] = {carrier};
  // Once posted, the references listed in the carrier are the receiver's to release. If the post
  // fails, they are released here, or their pools would run dry.
  if (pipe->Post(vrnMsg::Buffers(NextMessageSequence(), references, vrn::BytesOf(data)),
                 os::kNoWait) == 0) {
    ++records_[channel].carriers;
  } else {
    for (CBuffer* reference : held) {
      if (reference != nullptr) reference->Release();
    }
  }
  carrier->Release();
}

AlRecorder::AlRecorder(const char* name, CObject* parent, int priority)
    : CMultiSink(name, parent, priority, kChannels, 1, 1) {
  Spawn(kStack);
}

AlRecorder::~AlRecorder() { EndTask(); }

void AlRecorder::BufferProcessor(size_t input, std::span<CBuffer*> buffers, std::span<std::byte>) {
  // With one input a channel, the input index is also the channel number.
  SinkRecord& record = records_[input];
  ++record.messages;
  // Kept for comparing addresses only, since the buffers are released below.
  for (size_t i = 0; i < 2; ++i) record.first[i] = i < buffers.size() ? buffers[i] : nullptr;
  if (!buffers.empty() && buffers[0] != nullptr) {
    const std::span<std::byte> data = buffers[0]->DataGet(0);
    // A smaller buffer leaves the previously recorded statistics in place.
    if (data.size() >= dpc::kStatsRecordOffset + sizeof(dpc::sDPCStatsRecord)) {
      std::memcpy(record.statistics, data.data() + dpc::kStatsRecordOffset,
                  sizeof(dpc::sDPCStatsRecord));
    }
  }
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
}

AlStatisticsSink::AlStatisticsSink(const char* name, CObject* parent, int priority)
    : CFEStat(name, parent, priority, 4, 0, 1, 7, 2) {
  Spawn(kStack);
}

AlStatisticsSink::~AlStatisticsSink() { EndTask(); }

int AlStatisticsSink::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  // Codes outside the table are not counted but are still answered with 0.
  if (kind >= 0 && kind < static_cast<int>(counts_.size())) ++counts_[kind];
  if (kind == fe_stat::kConfigGet) {
    auto& answer = *static_cast<fe_stat::ConfigAnswer*>(arguments);
    answer.size = kBufferSize;
    answer.alignment = kAlignment;
  }
  return 0;
}

int AlFlowDouble::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  if (kind < 0 || kind >= 8) return -1;
  // Read before the command's type is known, so each flow command must begin with its 64-bit
  // channel number.
  const uint64_t channel = *static_cast<const uint64_t*>(arguments);
  if (channel >= kChannels) return -1;
  FlowRecord& record = records_[channel];
  ++record.commands[kind];
  switch (kind) {
    case flow_code::kSetupFlow:
      // Copied out, so the steps can read it after the command has returned. A repeated command
      // overwrites the copy, and only its count shows the repeat.
      record.setup = static_cast<const sFlowSetupCommand*>(arguments)->info;
      break;
    case flow_code::kStartFlow:
      record.start = static_cast<const sFlowStartCommand*>(arguments)->info;
      break;
    case flow_code::kUpdateInputConfig:
      record.input = static_cast<const sFlowInputConfigCommand*>(arguments)->input;
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace algo_test
