// The scheduler and the three stage machines. After every command and signal the scheduler takes
// one command from the queue and starts each stage whose turn has come. Each stage runs the job at
// its cursor; a job leaves the ring once all three stages have reported statistics for the same
// context.
//
// A STOP waits until its client's jobs have left the ring, and a CONFIG, whose reset touches the
// whole block, until the ring is empty: the hardware finishes what it was given.
#include <array>
#include <cstring>

#include "cendro2/flow/CFlowControllerBase.h"
#include "cendro2/flow/MappedMemory.h"
#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

namespace init = wire::init_record;
namespace pm = wire::picture_management;

constexpr uint32_t kLargePicture = 4096;

// Copies with memcpy, so that the offset need not be aligned for T. The caller vouches that
// sizeof(T) bytes can be read there.
template <typename T>
T Read(const std::byte* bytes, uint32_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

bool IsEncode(uint32_t id) {
  return id == wire::CCENDRO_CMD_AVC_ENCODE || id == wire::CCENDRO_CMD_HEVC_ENCODE;
}

/// What a job's copy of its ENCODE record says of itself.
struct EncodeFacts {
  uint32_t plane_number;
  uint32_t frame_number;
  uint32_t frame_type;
  uint32_t picture_management;
};

// Reads the job's record anew on each call, at offsets that depend on the codec. The record's
// buffer must still belong to the job, so callers ask for the facts before they hand it back
// through ReleaseEncodeBuffer.
EncodeFacts FactsOf(const sCmdInformation& job) {
  const auto* record = static_cast<const std::byte*>(job.command);
  const wire::EncodeLayout& layout = wire::EncodeLayoutOf(job.codec);
  const auto frame = Read<wire::CENDRO_PICMGMT_FRAMEINFO_DATA>(record, layout.frame_info);
  return {.plane_number = Read<uint32_t>(record, offsetof(wire::CommandHeader, plane_number)),
          .frame_number = frame.frame_number,
          .frame_type = frame.frame_type,
          .picture_management = Read<uint32_t>(record, layout.picture_management_address)};
}

}  // namespace

int CFlowControllerBase::ProcessQueue() {
  Print("+ CFlowControllerBase::ProcessQueue\n");
  RunQueuedCommand();
  if (!ring_->empty()) TryStartStages();
  return 0;
}

void CFlowControllerBase::RunQueuedCommand() {
  CCENDROPriorityQueue::Head head{};
  if (!queue_->Peek(head)) return;
  last_peeked_client_ = head.client_id;
  const uint32_t index = queue_->GetClientIndexFromID(head.client_id);
  switch (head.command_id) {
    case wire::CCENDRO_CMD_CONFIG:
      if (ring_->empty()) DequeueConfig(index);
      return;
    case wire::CCENDRO_CMD_AVC_INIT:
    case wire::CCENDRO_CMD_HEVC_INIT:
      return DequeueInit(index, head.codec);
    case wire::CCENDRO_CMD_AVC_ENCODE:
    case wire::CCENDRO_CMD_HEVC_ENCODE:
      return DequeueEncode(index);
    case wire::CCENDRO_CMD_STOP:
      if (!ClientHasJobsInFlight(head.client_id)) DequeueStop(index, head.client_id);
      return;
    default:
      return;
  }
}

void CFlowControllerBase::DequeueConfig(uint32_t index) {
  Print("Next cmd is CCENDRO_CMD_CONFIG\n");
  sCmdInformation information{};
  if (!queue_->Dequeue(information)) return;
  (void)clients_[index].controller->Reset(-1);
}

void CFlowControllerBase::DequeueInit(uint32_t index, uint32_t codec) {
  SetPipeClockGating(clock_gating_address_, false);
  Print("Next cmd is %s\n", codec == 0 ? "CCENDRO_CMD_AVC_INIT" : "CCENDRO_CMD_HEVC_INIT");
  sCmdInformation information{};
  if (!queue_->Dequeue(information)) return;
  auto* record = static_cast<std::byte*>(information.command);
  ClientRecord& client = clients_[index];
  client.init_flow_byte = Read<uint8_t>(record, init::kFlowByte);
  client.rate_control_in_pipe = Read<uint8_t>(record, init::kRateControlInPipe);
  client.firmware_rate_control = Read<uint32_t>(record, init::kFirmwareRateControl);
  if (client.firmware_rate_control != 0)
    queue_->SetClientUseFirmwareRC(information.client_id, true);
  const uint8_t lrme_overlap = Read<uint8_t>(record, init::kLrmeOverlap);
  client.lrme_overlap = lrme_overlap;
  client.slice_report = Read<uint8_t>(record, init::kSliceReport);
  const bool large = Read<uint32_t>(record, init::kPictureWidth) > kLargePicture ||
                     Read<uint32_t>(record, init::kPictureHeight) > kLargePicture;
  // With this flag the pipe's report also counts as the pass's in StatsDone. A side is large only
  // above 4,096: a width of 4,096 does not qualify, 4,112 does. A non-zero mcpu_direct_start_
  // makes the size irrelevant, and an overlap in the record rules the flag out.
  client.lrme_with_pipe =
      lrme_overlap == 0 &&
      (mcpu_direct_start_ != 0 || (Read<uint32_t>(record, init::kLrmeInPipe) == 1 && large));
  // This member is shared by all clients, unlike the record's field of nearly the same name: one
  // INIT without rate control in the pipe clears it for everyone, and LrmeMayStart then takes its
  // stricter path.
  if (client.rate_control_in_pipe == 0) lrme_overlap_ = 0;
  Print("%s: client_id %d clientIndex %d \n",
        codec == 0 ? "CCENDRO_CMD_AVC_INIT" : "CCENDRO_CMD_HEVC_INIT", information.client_id,
        index);
  const sCCendroInitCmdInternalParams parameters{.record = record,
                                                 .mcpu = mcpu_,
                                                 .bNoMcpu = mcpu_direct_start_ != 0,
                                                 .bStartMcpus = mcpu_on_ != 0};
  // Starts as a failure, so that an Init that leaves the result untouched is reported to the host
  // as failed.
  uint32_t result = wire::kFailed;
  (void)client.controller->Init(codec, parameters, -1, result);
  client.controller->SetConfigurationValues(channel_options_[0], channel_options_[1]);
  client.initialised = result == wire::kDone;
  PostCompletion(information.client_id, wire::kInitDone,
                 Read<uint32_t>(record, offsetof(wire::CommandHeader, plane_number)), result);
}

// The ENCODE stays in the queue while the ring is full or all three stages have work. A controller
// in data rate limit mode also waits for an empty ring, whichever client's jobs are in it.
void CFlowControllerBase::DequeueEncode(uint32_t index) {
  CCENDROControllerBase* controller = clients_[index].controller;
  const bool one_at_a_time = controller->GetDataRateLimitModeFlag() && !ring_->empty();
  const bool every_stage_busy =
      ring_->has_work(kLrme) && ring_->has_work(kPipe) && ring_->has_work(kTranscode);
  if (one_at_a_time || ring_->full() || every_stage_busy) return;
  // The slot is filled before head moves past it, so a failed Dequeue leaves no half-made job in
  // the ring. Slots are used again, hence the clearing: a mark left from an earlier job must not
  // apply to this one.
  sCmdInformation& slot = ring_->at(ring_->head);
  slot = {};
  if (!queue_->Dequeue(slot)) return;
  Print("Next cmd is %s client %d, pCmd %p\n",
        slot.codec == 0 ? "CCENDRO_CMD_AVC_ENCODE" : "CCENDRO_CMD_HEVC_ENCODE", slot.client_id,
        slot.command);
  ++ring_->head;
  Print("Dequeue currEncCmd %p PlaneNumber %d\n", slot.command, FactsOf(slot).plane_number);
}

// The order of the teardown matters: the flush still needs the buffer pool and the client record,
// so both go after it, and the controller is deleted before the record that points to it is
// cleared. The host hears of the STOP last.
void CFlowControllerBase::DequeueStop(uint32_t index, uint32_t client_id) {
  Print("Next cmd is CCENDRO_CMD_STOP\n");
  sCmdInformation information{};
  if (!queue_->Dequeue(information)) return;
  // FlushQueueForClient queues a kept STOP again without a record, so the plane number comes from
  // this table and not from the command.
  const uint32_t plane_number = stop_plane_numbers_[index];
  clients_[index].stop_queued = false;
  // The scheduler lets the client's jobs finish first, so this finds none unless one lost its
  // client on the way.
  for (uint32_t counter = ring_->tail; counter != ring_->head; ++counter) {
    sCmdInformation& job = ring_->at(counter);
    if (job.client_id != client_id) continue;
    WriteAbortMark(job);
    PostCompletion(client_id, wire::kEncodeDone, FactsOf(job).plane_number, wire::kDone);
    if (job.flush_pending != 0) AnswerFlush(job);
  }
  // What the host sent after the STOP would otherwise stay in a queue that nothing visits.
  FlushQueueForClient(client_id, QueuedControl::kFinish);
  DestroyEncodeBufferPool(index);
  ControllerDelete(clients_[index].controller);
  clients_[index] = ClientRecord{};
  if (!queue_->RemoveClient(client_id)) CLogger::Log("Failed to remove client: %d\n", client_id);
  uint32_t h264 = 0, hevc = 0;
  queue_->GetNumClientsPerCodec(h264, hevc);
  if (mcpu_ != nullptr) mcpu_->ResetStatePerActiveClients(h264, hevc);
  PostCompletion(client_id, wire::kStopDone, plane_number, wire::kDone);
}

// When the stages start.

void CFlowControllerBase::TryStartStages() {
  // StartStage raises the counts at once, so each test sees the starts made just before it. With
  // one job, idle stages, pipe_transcode_overlap_ set and a client with neither lrme_overlap nor
  // firmware rate control, one call takes the counts from 0, 0, 0 to 1, 1, 1.
  if (LrmeMayStart()) StartStage(kLrme);
  if (PipeMayStart()) {
    SetPipeClockGating(clock_gating_address_, false);
    sCmdInformation* job = JobAt(kPipe);
    Print("StartPipe client = %d, frame = %d\n", last_peeked_client_,
          job ? FactsOf(*job).frame_number : 0);
    StartStage(kPipe);
  }
  if (TranscodeMayStart()) StartStage(kTranscode);
}

// The count goes up when the start is requested, not when the machine acts on it, so the tests
// cannot grant the same turn twice while the event is on its way.
void CFlowControllerBase::StartStage(Stage stage) {
  ++ring_->starts[stage];
  Post(stage, kEventStart);
}

// The pass may get one start ahead of the pipe and no further: it waits until the counts are
// equal, which means that the pipe has used its last start.
bool CFlowControllerBase::LrmeMayStart() {
  const auto& starts = ring_->starts;
  if (!ring_->has_work(kLrme) || StateOf(kLrme) != kIdle || starts[kLrme] != starts[kPipe])
    return false;
  const auto overlaps = [this](Stage stage) {
    const sCmdInformation* job = JobAt(stage);
    const uint32_t index = job ? ClientIndexOf(*job) : CCENDROPriorityQueue::kNoClient;
    return index != CCENDROPriorityQueue::kNoClient && clients_[index].lrme_overlap != 0;
  };
  // Here the pass may run beside a busy pipe, if the jobs at both stages belong to clients with
  // overlap. The transcoder must already have been started for the pipe's last run.
  if (overlaps(kLrme) && overlaps(kPipe) && lrme_overlap_ != 0)
    return starts[kLrme] == starts[kTranscode];
  // Without that overlap the pipe must be idle. With pipe_transcode_overlap_ the transcoder may
  // still be busy, as long as it was started as often as the pipe; without it, it must be idle
  // too.
  if (StateOf(kPipe) != kIdle) return false;
  return pipe_transcode_overlap_ != 0 ? starts[kPipe] == starts[kTranscode]
                                      : StateOf(kTranscode) == kIdle;
}

// The pipe needs a start of the pass that it has not used and a transcoder that was started for
// each earlier pipe run. Counts of 5, 4, 4 pass on to the tests below; 5, 5, 4 and 5, 4, 3 wait.
bool CFlowControllerBase::PipeMayStart() {
  const auto& starts = ring_->starts;
  if (!ring_->has_work(kPipe) || StateOf(kPipe) != kIdle || starts[kLrme] == starts[kPipe] ||
      starts[kPipe] != starts[kTranscode])
    return false;
  const uint32_t index = ClientIndexOf(*JobAt(kPipe));
  if (index == CCENDROPriorityQueue::kNoClient) return true;  // Its actions only log.
  const ClientRecord& client = clients_[index];
  // A client with overlap has the pass finish before its pipe run starts. For other clients the
  // pass's state is not looked at, so both can run at once.
  if (client.lrme_overlap != 0 && StateOf(kLrme) != kIdle) return false;
  if (pipe_transcode_overlap_ == 0) return StateOf(kTranscode) == kIdle;
  // With firmware rate control outside the pipe, the next pipe run waits for the transcoder's
  // report: StartTranscodeEvent clears the flag, and StatsDone sets it after ProcessEncDone has
  // had its chance to accumulate the frame's bits.
  return !(client.firmware_rate_control == 1 && client.rate_control_in_pipe == 0 &&
           client.transcode_stats_seen == 0);
}

bool CFlowControllerBase::TranscodeMayStart() {
  const auto& starts = ring_->starts;
  if (!ring_->has_work(kTranscode) || StateOf(kTranscode) != kIdle ||
      starts[kPipe] == starts[kTranscode])
    return false;
  // A pipe run that the transcoder has not followed yet is enough, even if the pipe is busy and
  // pipe_transcode_overlap_ is 0. That switch therefore holds back the pipe's next run, not the
  // transcoder's work on the current one.
  return pipe_transcode_overlap_ != 0 || StateOf(kPipe) == kIdle ||
         starts[kPipe] - starts[kTranscode] == 1;
}

// The stage actions. Each answers 0, so that the machine always moves on.

int CFlowControllerBase::StartLRMEEvent() {
  sCmdInformation* job = JobAt(kLrme);
  if (job == nullptr) return 0;
  Print("+ CFlowControllerBase::StartLRMEEvent client_id %d\n", job->client_id);
  const uint32_t index = ClientIndexOf(*job);
  if (index == CCENDROPriorityQueue::kNoClient) {
    CLogger::Log("StartLRMEEvent: controller already deleted\n");
    return 0;
  }
  // Each stage flips between contexts 0 and 1 on its own. As the stages start equally often, a
  // frame's runs meet in the same context; a flip left out in one stage would put its reports in
  // the wrong row of stats_done_.
  context_id_[kLrme] ^= 1;
  job->context_id = job->pipe_context_id = context_id_[kLrme];
  // A pass that the controller refuses runs nothing on the block: its stage ends here.
  if (clients_[index].controller->StartLRME(job, -1) != 0) Post(kLrme, kEventDone);
  clients_[index].lrme_stats_seen = 0;
  Print("- CFlowControllerBase::StartLRMEEvent\n");
  return 0;
}

int CFlowControllerBase::StartPipeEvent() {
  sCmdInformation* job = JobAt(kPipe);
  if (job == nullptr) return 0;
  Print("+ CFlowControllerBase::StartPipeEvent client_id %d\n", job->client_id);
  const uint32_t index = ClientIndexOf(*job);
  if (index == CCENDROPriorityQueue::kNoClient) {
    CLogger::Log("StartPipeEvent: controller already deleted\n");
    return 0;
  }
  context_id_[kPipe] ^= 1;
  job->context_id = job->pipe_context_id = context_id_[kPipe];
  // Compared before the index is overwritten on the next line; the other way round, each job would
  // seem to follow one of its own client.
  job->same_client = static_cast<int32_t>(index) == last_pipe_client_index_;
  last_pipe_client_index_ = static_cast<int32_t>(index);
  // A frame that the controller refuses runs nothing on the block: its stage ends here.
  if (clients_[index].controller->StartPipe(job, -1) != 0) Post(kPipe, kEventDone);
  clients_[index].pipe_stats_seen = 0;
  Print("- CFlowControllerBase::StartPipeEvent\n");
  return 0;
}

int CFlowControllerBase::StartTranscodeEvent() {
  sCmdInformation* job = JobAt(kTranscode);
  if (job == nullptr) return 0;
  Print("+ CFlowControllerBase::StartTranscodeEvent client_id %d\n", job->client_id);
  const uint32_t index = ClientIndexOf(*job);
  if (index == CCENDROPriorityQueue::kNoClient) {
    CLogger::Log("StartTranscodeEvent: controller already deleted\n");
    return 0;
  }
  context_id_[kTranscode] ^= 1;
  job->context_id = context_id_[kTranscode];
  if (clients_[index].controller->StartTranscode(job, -1) != 0) Post(kTranscode, kEventDone);
  clients_[index].transcode_stats_seen = 0;
  Print("- CFlowControllerBase::StartTranscodeEvent\n");
  return 0;
}

int CFlowControllerBase::LRMEDoneEvent() {
  Print("+ CFlowControllerBase::LRMEDoneEvent\n");
  sCmdInformation* job = JobAt(kLrme);
  CCENDROControllerBase* controller = job ? ControllerOf(*job) : nullptr;
  if (controller == nullptr) {
    CLogger::Log("LRMEDoneEvent: controller already deleted\n");
    return 0;
  }
  (void)controller->LRMEDone(job, -1);
  Print("- CFlowControllerBase::LRMEDoneEvent\n");
  return 0;
}

int CFlowControllerBase::PipeDoneEvent() {
  Print("+ CFlowControllerBase::PipeDoneEvent\n");
  sCmdInformation* job = JobAt(kPipe);
  CCENDROControllerBase* controller = job ? ControllerOf(*job) : nullptr;
  if (controller == nullptr) {
    CLogger::Log("PipeDoneEvent: controller already deleted\n");
    return 0;
  }
  (void)controller->PipeDone(job, -1);
  Print("- CFlowControllerBase::PipeDoneEvent\n");
  return 0;
}

int CFlowControllerBase::TranscodeDoneEvent() {
  Print("+ CFlowControllerBase::TranscodeDoneEvent\n");
  sCmdInformation* job = JobAt(kTranscode);
  CCENDROControllerBase* controller = job ? ControllerOf(*job) : nullptr;
  if (controller == nullptr) {
    CLogger::Log("TranscodeDoneEvent: controller already deleted\n");
    return 0;
  }
  sCCendroTranscodeDoneInternal report{.codec = job->codec,
                                       .position_count = 0,
                                       .positions = slice_positions_.data(),
                                       .size_count = 0,
                                       .sizes = slice_sizes_.data()};
  if (isr_manager_ != nullptr) {
    const auto capacity = [](const auto& array) { return static_cast<uint32_t>(array.size()); };
    isr_manager_->GetSlicePos(report.position_count, slice_positions_.data(),
                              capacity(slice_positions_));
    // The count comes back from the call, so it is cut to the array's size before the loop and the
    // controller rely on it.
    report.position_count = std::min(report.position_count, capacity(slice_positions_));
    for (uint32_t i = 0; i < report.position_count; ++i)
      Print("slice %d pos 0x%08x\n", i, slice_positions_[i]);
    isr_manager_->ResetSlicePos();
    isr_manager_->GetSizeQueue(report.size_count, slice_sizes_.data(), capacity(slice_sizes_));
    report.size_count = std::min(report.size_count, capacity(slice_sizes_));
    for (uint32_t i = 0; i < report.size_count; ++i)
      Print("size %d queue 0x%08x\n", i, slice_sizes_[i]);
    isr_manager_->ResetSizeQueue();
  }
  (void)controller->TranscodeDone(&report, -1);
  Print("- CFlowControllerBase::TranscodeDoneEvent\n");
  return 0;
}

int CFlowControllerBase::GetLRMEStatsDoneEvent() {
  Print("+ CFlowControllerBase::GetLRMEStatsDoneEvent lrme_context_id %d\n", context_id_[kLrme]);
  return StatsDone(kLrme);
}

int CFlowControllerBase::GetPipeStatsDoneEvent() {
  Print("+ CFlowControllerBase::GetPipeStatsDoneEvent contextID %d\n", context_id_[kPipe]);
  return StatsDone(kPipe);
}

int CFlowControllerBase::GetTranscodeStatsDoneEvent() {
  Print("+ CFlowControllerBase::GetTranscodeStatsDoneEvent transcode_context_id %d\n",
        context_id_[kTranscode]);
  return StatsDone(kTranscode);
}

int CFlowControllerBase::StatsDone(Stage stage) {
  static constexpr const char* kNotDone[kStages] = {
      "GetLRMEStatsDoneEvent:: Frame is not done!\n",
      "GetPipeStatsDoneEvent:: Frame is not done!\n",
      "GetTranscodeStatsDoneEvent:: Frame is not done!\n"};
  sCmdInformation* job = JobAt(stage);
  if (job == nullptr) return 0;
  // The mark stays on the job until its FLUSH has been answered.
  const bool flush = job->flush_pending != 0;
  // The context of this stage's latest start chooses the row of stats_done_. The row is full once
  // pass, pipe and transcoder are all marked in it, in whatever order.
  const uint32_t context = context_id_[stage] & 1;
  const uint32_t index = ClientIndexOf(*job);
  const bool gone = index == CCENDROPriorityQueue::kNoClient;
  const bool lrme_with_pipe = !gone && clients_[index].lrme_with_pipe != 0;
  stats_done_[context][stage] = 1;
  // The pipe's report stands in for the pass's when both run together, and for a job without a
  // client, so that the row can fill and the job can leave the ring.
  if (stage == kPipe && (lrme_with_pipe || gone)) stats_done_[context][kLrme] = 1;
  const sCCendroGetStatsDoneInternal statistics = last_stats_[stage];
  const uint32_t cursor = ring_->cursor[stage];
  const auto& flags = stats_done_[context];
  if (flags[kLrme] != 0 && flags[kPipe] != 0 && flags[kTranscode] != 0)
    ProcessEncDone(*job, statistics, context);
  if (cursor != ring_->head) {
    // The cursor moves on when the frame is finished, when a FLUSH lets the rest of it go, or when
    // the pass ran with the pipe. Otherwise it stays, and the stage's next start takes up the same
    // job again.
    if (flush || statistics.done() || (stage == kLrme && lrme_with_pipe)) {
      ++ring_->cursor[stage];
    } else {
      CLogger::Log("%s", kNotDone[stage]);
      if (stage == kPipe) RewindLrmeForRestartedFrame(cursor);
    }
  }
  // A rewind that had to wait for a running pass is carried out now, after the pass's own cursor
  // has been settled.
  if (stage == kLrme) ApplyLrmeRewind();
  // Gating comes back on if the stage chosen here is idle: the transcoder after a pipe report, the
  // pipe after a report of either other stage.
  const Stage watched = stage == kPipe ? kTranscode : kPipe;
  if (StateOf(watched) == kIdle) SetPipeClockGating(clock_gating_address_, true);
  if (!gone) {
    ClientRecord& client = clients_[index];
    (stage == kLrme   ? client.lrme_stats_seen
     : stage == kPipe ? client.pipe_stats_seen
                      : client.transcode_stats_seen) = 1;
  }
  return 0;
}

// Each pipe run pairs with one start of the low-resolution pass, in the same context: the pipe
// starts only on a start that it has not used, and the pass's start sets the context up for its
// frame. When the pipe must code a frame again, the pass may already have moved past it, and the
// last frames in flight would never start. Once idle, the pass comes back to the repeated frame;
// a start that it already made for the next frame, overlapping the pipe, is taken back, or the
// repeated part would run in that frame's context. The pass only ever goes back, so one that
// repeats a frame in parts of its own is left alone.
void CFlowControllerBase::RewindLrmeForRestartedFrame(uint32_t pipe_cursor) {
  lrme_rewind_ = pipe_cursor;
  if (StateOf(kLrme) == kIdle) ApplyLrmeRewind();
}

void CFlowControllerBase::ApplyLrmeRewind() {
  if (!lrme_rewind_) return;
  const uint32_t frame = *lrme_rewind_;
  lrme_rewind_.reset();
  // The signed difference orders running counters across a wrap: cursor 1 and frame 0xFFFFFFFF
  // give 2, so the pass is ahead. At 0 or below it has not passed the frame and stays where it is.
  if (static_cast<int32_t>(ring_->cursor[kLrme] - frame) <= 0) return;
  // With 7 starts of the pass and 6 of the pipe, the seventh is taken back: its report is wiped,
  // the context flips back and the count returns to 6. The pass's next start is the seventh again,
  // in the context that the pipe's seventh run will use.
  if (ring_->starts[kLrme] != ring_->starts[kPipe]) {
    stats_done_[context_id_[kLrme] & 1][kLrme] = 0;
    context_id_[kLrme] ^= 1;
    --ring_->starts[kLrme];
  }
  ring_->cursor[kLrme] = frame;
}

// The end of a job.

void CFlowControllerBase::ProcessEncDone(sCmdInformation& job,
                                         const sCCendroGetStatsDoneInternal& statistics,
                                         uint32_t context) {
  // Reached with a full row. The job leaves the ring if its client is gone, a FLUSH is pending or
  // the frame is done; an unfinished frame stays, with at most a slice report. In each case the
  // row is cleared at the end for the context's next use.
  const uint32_t index = ClientIndexOf(job);
  if (index == CCENDROPriorityQueue::kNoClient) {
    RetireOldestJob();
  } else if (!statistics.done()) {
    if (job.flush_pending != 0) {
      // Every stage has passed over the frame's rest: the FLUSH ends it here, or nothing would.
      clients_[index].controller->AbandonFrame();
      // EndEncode looks at flush_pending to write the abort mark and AnswerFlush clears it, so
      // their order is fixed. Answers go out for the running frame, then the queued ones, then the
      // FLUSH. The buffer goes back after the last read of its record.
      EndEncode(job, index, wire::kDone);
      FlushQueueForClient(job.client_id);
      AnswerFlush(job);
      ReleaseEncodeBuffer(index, static_cast<std::byte*>(job.command));
      RetireOldestJob();
    } else if (clients_[index].slice_report != 0 && job.codec == wire::kCodecHevc) {
      const EncodeFacts facts = FactsOf(job);
      Print(
          "CFlowControllerBase::GetStatsDoneEvent currEncCmd %p pCmd %p PlaneNumber %d, slice # "
          "= %d, lastFlushed %d\n",
          job.command, job.command, facts.plane_number, statistics.slice_number, 0);
      PostSlice(job.client_id, facts.plane_number, statistics.status, statistics.slice_number);
    }
  } else {
    ClientRecord& client = clients_[index];
    const EncodeFacts facts = FactsOf(job);
    if (client.firmware_rate_control != 0 && client.rate_control_in_pipe == 0) {
      (void)client.controller->RateControlAccumulateBits(-1);
      if (job.codec == wire::kCodecHevc && facts.frame_type == 1 &&
          client.controller->GetFrameDropStatus()) {
        Print("+++ DropFrame# %d, isLastPInGop %d +++\n", facts.frame_number, job.last_p_in_gop);
        queue_->RestoreClientLastNonBFrameNumber(job.client_id, facts.frame_number);
        queue_->Complete(job.client_id, facts.frame_number - 1, job.queue_index);
      }
    }
    // The transcoder's report holds the frame's status, whichever stage reported last.
    EndEncode(job, index, last_stats_[kTranscode].status);
    if (job.flush_pending != 0) {
      Print("CFlowControllerBase::GetStatsDoneEvent flush frame %d\n", facts.frame_number);
      FlushQueueForClient(job.client_id);
      AnswerFlush(job);
    }
    ReleaseEncodeBuffer(index, static_cast<std::byte*>(job.command));
    RetireOldestJob();
  }
  stats_done_[context] = {};
}

// Posts the frame's end before counting it, so that a COMPLETE waiting for this frame is answered
// after the frame itself. The low bit of queue_index picks one of the client's two counters.
void CFlowControllerBase::EndEncode(const sCmdInformation& job, uint32_t index, uint32_t status) {
  if (job.flush_pending != 0) WriteAbortMark(job);
  PostCompletion(job.client_id, wire::kEncodeDone, FactsOf(job).plane_number, status);
  ++clients_[index].completed[job.queue_index & 1];
  AnswerPendingComplete(job.client_id, index, job.queue_index & 1);
}

void CFlowControllerBase::AnswerFlush(sCmdInformation& job) {
  PostCompletion(job.client_id, wire::kFlushDone, job.flush_plane_number, wire::kDone);
  job.flush_pending = 0;
  job.flush_plane_number = 0;
}

// Looks only at the oldest waiting COMPLETE, so one for the other queue holds back those behind
// it. With 5 frames queued, it is answered when the completed count reaches 5, not at 4. One call
// answers at most one.
void CFlowControllerBase::AnswerPendingComplete(uint32_t client_id, uint32_t index,
                                                uint32_t queue_index) {
  ClientRecord& client = clients_[index];
  const PendingComplete* oldest =
      client.HasPending() ? &client.pending[client.pending_read % ClientRecord::kPendingCompletes]
                          : nullptr;
  Print("ProcessEncDone1:: client %d, totalDoneFrame %d CompleteFrame %d\n", client_id,
        client.completed[queue_index], oldest ? static_cast<int>(oldest->frame_number) : -1);
  if (oldest == nullptr || oldest->queue_index != queue_index ||
      client.completed[queue_index] != client.queued[queue_index])
    return;
  PostCompleteDone(client_id, oldest->plane_number, oldest->frame_number, queue_index, wire::kDone);
  ++client.pending_read;
}

void CFlowControllerBase::FlushQueueForClient(uint32_t client_id, QueuedControl control) {
  const uint32_t index = queue_->GetClientIndexFromID(client_id);
  // A FLUSH drops frames, not the host's STOP or CONFIG: those are queued again afterwards, so
  // that each is still carried out and a STOP still answered.
  std::array<uint16_t, 2 * CCENDROPriorityQueue::kQueueDepth> kept{};
  size_t kept_count = 0;
  sCmdInformation information{};
  while (queue_->Flush(client_id, information)) {
    const auto* record = static_cast<const std::byte*>(information.command);
    const uint32_t id = information.command_id;
    if (id == wire::CCENDRO_CMD_AVC_INIT || id == wire::CCENDRO_CMD_HEVC_INIT) {
      PostCompletion(client_id, wire::kInitDone,
                     Read<uint32_t>(record, offsetof(wire::CommandHeader, plane_number)),
                     wire::kDone);
    } else if (IsEncode(id)) {
      // The mark is written before the host is told, and the buffer goes back last because the
      // earlier steps read the record in it.
      WriteAbortMark(information);
      PostCompletion(client_id, wire::kEncodeDone, FactsOf(information).plane_number, wire::kDone);
      ++clients_[index].completed[information.queue_index & 1];
      AnswerPendingComplete(client_id, index, information.queue_index & 1);
      ReleaseEncodeBuffer(index, static_cast<std::byte*>(information.command));
    } else if (id == wire::CCENDRO_CMD_STOP || id == wire::CCENDRO_CMD_CONFIG) {
      // DequeueStop passes kFinish, as its client is about to vanish: a further STOP is answered
      // at once and a CONFIG is dropped without an answer.
      if (control == QueuedControl::kKeep) {
        kept[kept_count++] = static_cast<uint16_t>(id);
      } else if (id == wire::CCENDRO_CMD_STOP) {
        clients_[index].stop_queued = false;
        PostCompletion(client_id, wire::kStopDone, stop_plane_numbers_[index], wire::kDone);
      }
    } else {
      CLogger::Log("FlushQueueForClient: unexpected command ID:%d\n", information.command_id);
    }
  }
  // Queued again after the loop, in the order found, since the loop would otherwise draw the same
  // commands out again without end. They carry no record; DequeueStop and DequeueConfig read none.
  for (size_t i = 0; i < kept_count; ++i) {
    const CCENDROPriorityQueue::FrameInfo none(0, 0, 0, 0);
    // The queue was just emptied, so there is room.
    (void)queue_->Enqueue(client_id, command_counter_, kept[i], nullptr, none);
  }
}

// The pool is a stack of free buffers in slots 0 to top. With size 4 and top 2 the buffer goes to
// slot 3; a further release is then refused. The search keeps a buffer from entering the stack
// twice, where two jobs could be given it.
void CFlowControllerBase::ReleaseEncodeBuffer(uint32_t index, std::byte* buffer) {
  EncodeBufferPool& pool = pools_[index];
  if (pool.size == 0) {
    CLogger::Log("Error: encCmdBufPool of client_idx%u has not been created!\n", index);
    return;
  }
  if (pool.top + 1 >= static_cast<int32_t>(pool.size)) {
    CLogger::Log("Error: encCmdBufPool of client_idx%u is full!\n", index);
    return;
  }
  for (int32_t slot = 0; slot <= pool.top; ++slot) {
    if (pool.buffers[slot] == buffer) {
      CLogger::Log("Error: Try to release duplicated buffer in encCmdBufPool of client_idx%u!\n",
                   index);
      return;
    }
  }
  pool.buffers[++pool.top] = buffer;
}

// Back at size 0 the pool counts as not created, so a late ReleaseEncodeBuffer for this index logs
// and stores nothing.
void CFlowControllerBase::DestroyEncodeBufferPool(uint32_t index) {
  EncodeBufferPool& pool = pools_[index];
  if (pool.size == 0)
    CLogger::Log("Error: encCmdBufPool of client_idx%u has not been created!\n", index);
  pool = EncodeBufferPool{};
}

// Finds the picture management area through the address in the job's record, so the record must
// still be intact. An empty span means there is nowhere to write, and the mark is left out without
// a log entry.
void CFlowControllerBase::WriteAbortMark(const sCmdInformation& job) {
  const EncodeFacts facts = FactsOf(job);
  MappedMemory window(facts.picture_management, pm::kSize);
  const std::span<std::byte> area = window.bytes();
  if (area.empty()) return;
  (void)base::Store(area, facts.frame_number, pm::kAbortFrameNumber);
  (void)base::Store(area, pm::kAborted, pm::kAbortStatus);
}

// Names no job: it drops the one at tail and so relies on jobs finishing in the order in which
// they entered. The check keeps tail from passing head.
void CFlowControllerBase::RetireOldestJob() {
  if (ring_->empty()) {
    CLogger::Log("Dequeue failed: queue is empty\n");
    return;
  }
  ++ring_->tail;
}

// The pointer leads into the ring's slot, so what one stage writes to the job is seen by the
// stages after it. It is null when the stage has no work.
sCmdInformation* CFlowControllerBase::JobAt(Stage stage) {
  return ring_->has_work(stage) ? &ring_->at(ring_->cursor[stage]) : nullptr;
}

// A client without a controller counts as gone. Whoever gets an index from here can use the
// controller without a null check of its own.
uint32_t CFlowControllerBase::ClientIndexOf(const sCmdInformation& job) const {
  const uint32_t index = queue_->GetClientIndexFromID(job.client_id);
  if (index == CCENDROPriorityQueue::kNoClient || clients_[index].controller == nullptr)
    return CCENDROPriorityQueue::kNoClient;
  return index;
}

CCENDROControllerBase* CFlowControllerBase::ControllerOf(const sCmdInformation& job) const {
  const uint32_t index = ClientIndexOf(job);
  return index == CCENDROPriorityQueue::kNoClient ? nullptr : clients_[index].controller;
}

// Compares the counters with != and not <, so the walk from tail to head also ends properly when
// head has wrapped past zero.
bool CFlowControllerBase::ClientHasJobsInFlight(uint32_t client_id) {
  for (uint32_t counter = ring_->tail; counter != ring_->head; ++counter) {
    if (ring_->at(counter).client_id == client_id) return true;
  }
  return false;
}

// The outcome comes back through CmdQuickCallback, which logs an event that the machine has no
// transition for and does nothing else about it.
void CFlowControllerBase::Post(Stage stage, Event event) {
  (void)CFSM::PostCallback(machines_[stage], event, CmdQuickCallback);
}

void CFlowControllerBase::CmdQuickCallback(void*, int result) {
  if (result == fsm::kNoTransition) CLogger::Log("Invalid State Change!\n");
}

}  // namespace cendro
