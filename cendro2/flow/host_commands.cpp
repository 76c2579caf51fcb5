// The host's commands as they arrive: each is acknowledged at once and either answered now or
// queued for the scheduler. A record that is too short for its command, or that names a codec
// other than its client's, is answered as invalid.
#include <algorithm>
#include <cstring>

#include "cendro2/flow/CFlowControllerBase.h"
#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "cendro2/wire/frame_type.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace cendro {
namespace {

namespace init = wire::init_record;

constexpr uint32_t kHistorySlots = 16, kHistorySlotSize = 16;

bool IsCodec(uint32_t codec) { return codec == wire::kCodecH264 || codec == wire::kCodecHevc; }

template <typename T>
T Read(const std::byte* bytes, uint32_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

}  // namespace

int CFlowControllerBase::CmdProcessor(const vrn::HostCommand& command, uint32_t& reply_length) {
  Print("+ CFlowControllerBase::CmdProcessor\n");
  current_ = command;
  reply_length_ = reply_length;
  const std::optional<wire::CommandHeader> header = base::Load<wire::CommandHeader>(command.bytes);
  if (!header) {
    CLogger::Log("command of %zu bytes has no header\n", command.bytes.size());
    // Nothing to complete, but the slot goes back now whatever reply length the host gave: a
    // slot kept here would take the next command's answer.
    (void)CController::Post(command.address, reply_length);
    reply_length = 0;
    return 0;
  }
  header_ = *header;
  const uint16_t id = header_.id;
  std::memcpy(command_history_ + command_counter_ % kHistorySlots * kHistorySlotSize, &header_.id,
              sizeof(uint16_t));
  ++command_counter_;
  const uint16_t cleared = 0;
  std::memcpy(command.bytes.data() + offsetof(wire::CommandHeader, status), &cleared,
              sizeof cleared);
  Print("---------------- CENDRO CODEC [%d] CMD = %#04x [%s] --------------------------\n",
        static_cast<int>(header_.codec.get()), id, CmdStringGet(id));
  const int result = Dispatch(id);
  reply_length = 0;
  ProcessQueue();
  return result;
}

int CFlowControllerBase::Dispatch(uint16_t id) {
  if (id == wire::CCENDRO_CMD_POWER_DOWN) {
    Print("+ CFlowControllerBase::ProcessPowerDown thread:%d\n",
          static_cast<int>(os::CurrentTask()));
    CEnvironment::instance->Shutdown();
    return 0;
  }
  if (id == 0 || id == wire::CCENDRO_CMD_NONE || id > wire::CCENDRO_CMD_POWER_DOWN) {
    // Nothing is carried out, but the slot goes back so that later answers are not held up.
    (void)CController::Post(current_.address, reply_length_);
    return 0;
  }
  Print("CMD = %#04x [%s]\n", id, CmdStringGet(id));
  Acknowledge();
  switch (id) {
    case wire::CCENDRO_CMD_CONFIG:
      return ProcessConfig();
    case wire::CCENDRO_CMD_START:
      return ProcessStart();
    case wire::CCENDRO_CMD_AVC_INIT:
      return ProcessAvcInit();
    case wire::CCENDRO_CMD_HEVC_INIT:
      return ProcessHevcInit();
    case wire::CCENDRO_CMD_AVC_ENCODE:
      return ProcessAvcEncode();
    case wire::CCENDRO_CMD_HEVC_ENCODE:
      return ProcessHevcEncode();
    case wire::CCENDRO_CMD_FLUSH:
      return ProcessFlush();
    case wire::CCENDRO_CMD_STOP:
      return ProcessStop();
    case wire::CCENDRO_CMD_COMPLETE:
      return ProcessComplete();
  }
  return 0;
}

void CFlowControllerBase::Acknowledge() {
  Print("+ CFlowControllerBase::Ack\n");
  (void)CController::Post(current_.address, reply_length_);
  Print("- CFlowControllerBase::Ack\n");
}

std::byte* CFlowControllerBase::CurrentRecord(size_t size) const {
  return current_.bytes.size() >= size ? current_.bytes.data() : nullptr;
}

void CFlowControllerBase::InitialiseMcpu(uint32_t codec) {
  if (mcpu_direct_start_ != 0 || mcpu_on_ == 0) return;
  if (mcpu_ == nullptr)
    mcpu_ = McpuControllerCreate("McpuController", PriorityGet() + kHelperPriorityLead);
  mcpu_->Init(codec == wire::kCodecH264);
}

int CFlowControllerBase::ProcessConfig() {
  const std::byte* record = CurrentRecord(sizeof(wire::ConfigCommand));
  const uint32_t client_id = header_.client_id;
  const uint32_t codec = header_.codec;
  if (record == nullptr || !IsCodec(codec)) {
    PostCompletion(client_id, wire::kConfigDone, header_.plane_number, wire::kInvalidParameters);
    return -1;
  }
  const auto config = *base::Load<wire::ConfigCommand>(current_.bytes);
  mcpu_direct_start_ = config.mcpu_direct_start != 0;
  mcpu_on_ = config.mcpu != 0;
  pipe_transcode_overlap_ = config.pipe_transcode_overlap != 0;
  if (mcpu_direct_start_ != 0 && codec == wire::kCodecHevc) pipe_transcode_overlap_ = 0;
  lrme_overlap_ = config.lrme_overlap != 0;
  clock_gating_address_ = config.clock_gating_address;
  channel_options_ = {config.channel_options[0], config.channel_options[1]};
  if (CChannelManager* manager = CommandChannelGet().manager)
    manager->DoorBellCadenceSet(config.command_doorbell_cadence);
  if (CChannelManager* manager = vrn::ChannelRef::Named("IO_T2H").manager)
    manager->DoorBellCadenceSet(config.notification_doorbell_cadence);
  const int created = CreateClient(client_id, codec);
  if (!queue_->Enqueue(client_id, command_counter_, wire::CCENDRO_CMD_CONFIG, nullptr, {})) {
    CLogger::Log("Failed to enqueue CCENDRO_CMD_CONFIG\n");
    PostCompletion(client_id, wire::kConfigDone, header_.plane_number, wire::kFailed);
    return -1;
  }
  if (isr_manager_ == nullptr) {
    const PipeEventSemaphores semaphores{hardware_semaphores_[0], hardware_semaphores_[1],
                                         hardware_semaphores_[2], hardware_semaphores_[3],
                                         hardware_semaphores_[4], hardware_semaphores_[5]};
    isr_manager_ = PipeISRManagerCreate("CendroPipeISRManager", PriorityGet() + kHelperPriorityLead,
                                        semaphores, &stitching_flags_);
  }
  InitialiseMcpu(codec);
  PostCompletion(client_id, wire::kConfigDone, header_.plane_number, wire::kDone);
  return created;
}

int CFlowControllerBase::ProcessStart() {
  const uint32_t codec = header_.codec;
  const int created = IsCodec(codec) ? CreateClient(header_.client_id, codec) : -1;
  if (created != 0) {
    PostCompletion(header_.client_id, wire::kStartDone, header_.plane_number, wire::kFailed);
    return created;
  }
  InitialiseMcpu(codec);
  PostCompletion(header_.client_id, wire::kStartDone, header_.plane_number, wire::kDone);
  return 0;
}

int CFlowControllerBase::ProcessAvcInit() { return ProcessInit(false); }

int CFlowControllerBase::ProcessHevcInit() { return ProcessInit(true); }

int CFlowControllerBase::ProcessInit(bool hevc) {
  const uint32_t client_id = header_.client_id;
  std::byte* record = CurrentRecord(hevc ? init::kHevcFlowFieldsEnd : init::kAvcFlowFieldsEnd);
  const uint32_t index = queue_->GetClientIndexFromID(client_id);
  if (index == CCENDROPriorityQueue::kNoClient) {
    CLogger::Log(hevc ? "Error: client is not registered: client_id: %d, CCENDRO_CMD_HEVC_INIT!!!\n"
                      : "Error: client is not registered: client_id: %d, CCENDRO_CMD_AVC_INIT!!!\n",
                 client_id);
    PostCompletion(client_id, wire::kInitDone, header_.plane_number, wire::kNotRegistered);
    return -1;
  }
  if (record == nullptr || clients_[index].codec != (hevc ? wire::kCodecHevc : wire::kCodecH264)) {
    PostCompletion(client_id, wire::kInitDone, header_.plane_number, wire::kInvalidParameters);
    return -1;
  }
  const uint32_t priority_at = hevc ? init::kHevcClientPriority : init::kAvcClientPriority;
  queue_->SetClientPriority(client_id, Read<int32_t>(record, priority_at));
  const uint16_t id = hevc ? wire::CCENDRO_CMD_HEVC_INIT : wire::CCENDRO_CMD_AVC_INIT;
  if (!queue_->Enqueue(client_id, command_counter_, id, record, {})) {
    CLogger::Log(hevc ? "Error: failed to enqueue CCENDRO_CMD_HEVC_INIT\n"
                      : "Error: failed to enqueue CCENDRO_CMD_AVC_INIT\n");
    PostCompletion(client_id, wire::kInitDone, header_.plane_number, wire::kFailed);
    return -1;
  }
  return 0;
}

int CFlowControllerBase::ProcessAvcEncode() { return ProcessEncode(false); }

int CFlowControllerBase::ProcessHevcEncode() { return ProcessEncode(true); }

int CFlowControllerBase::ProcessEncode(bool hevc) {
  const uint32_t client_id = header_.client_id;
  const uint32_t index = queue_->GetClientIndexFromID(client_id);
  if (index == CCENDROPriorityQueue::kNoClient) {
    CLogger::Log(
        hevc ? "Error: client is not registered: client_id: %d, CCENDRO_CMD_HEVC_ENCODE!!!\n"
             : "Error: client is not registered: client_id: %d, CCENDRO_CMD_AVC_ENCODE!!!\n",
        client_id);
    PostCompletion(client_id, wire::kEncodeDone, header_.plane_number, wire::kNotRegistered);
    return 1;
  }
  ClientRecord& client = clients_[index];
  const uint32_t codec = hevc ? wire::kCodecHevc : wire::kCodecH264;
  const wire::EncodeLayout& layout = wire::EncodeLayoutOf(codec);
  const std::byte* record = CurrentRecord(layout.size);
  if (record == nullptr || client.codec != codec || !client.initialised) {
    PostCompletion(client_id, wire::kEncodeDone, header_.plane_number, wire::kInvalidParameters);
    return 1;
  }
  EncodeBufferPool& pool = pools_[index];
  if (pool.size == 0 || pool.top < 0) {
    CLogger::Log(pool.size == 0 ? "Error: encCmdBufPool of client_idx%u has not been created!\n"
                                : "Error: encCmdBufPool of client_idx%u is empty!\n",
                 index);
    PostCompletion(client_id, wire::kEncodeDone, header_.plane_number, wire::kFailed);
    return 1;
  }
  std::byte* copy = pool.buffers[pool.top];
  std::memcpy(copy, record, layout.first_end);
  std::memcpy(copy + layout.second_begin, record + layout.second_begin,
              layout.second_end - layout.second_begin);

  auto frame = *base::Load<wire::CENDRO_PICMGMT_FRAMEINFO_DATA>(std::span(copy, layout.size),
                                                                layout.frame_info);
  FrameTypeAnswer answer{};
  if (frame.frame_type == static_cast<uint32_t>(FrameType::kAutomatic)) {
    const std::byte* update = copy + layout.rate_control_update;
    if (!hevc)
      Print("ProcEnc:: (%d, %d); (%d, %d) \n", Read<int>(update, 0), Read<int>(update, 4),
            Read<int>(update, 8), Read<int>(update, 12));
    client.controller->GetFrameType(frame, update, answer);
    std::memcpy(copy + layout.frame_info, &frame, sizeof frame);
  }
  const uint32_t queue_index =
      hevc && Read<uint32_t>(copy, layout.queue_selector) == wire::kQueueOneSelector ? 1 : 0;
  const CCENDROPriorityQueue::FrameInfo info(answer.ordering_a, answer.ordering_b,
                                             answer.last_p_in_gop, queue_index);
  const uint16_t id = hevc ? wire::CCENDRO_CMD_HEVC_ENCODE : wire::CCENDRO_CMD_AVC_ENCODE;
  if (!queue_->Enqueue(client_id, command_counter_, id, copy, info)) {
    CLogger::Log(hevc ? "Error: Failed to enqueue CCENDRO_CMD_HEVC_ENCODE\n"
                      : "Error: Failed to enqueue CCENDRO_CMD_AVC_ENCODE\n");
    PostCompletion(client_id, wire::kEncodeDone, header_.plane_number, wire::kFailed);
    return 0;
  }
  --pool.top;
  ++client.queued[queue_index];
  return 0;
}

int CFlowControllerBase::ProcessFlush() {
  const uint32_t client_id = header_.client_id;
  const auto flush = base::Load<wire::FlushCommand>(current_.bytes);
  Print("CFlowControllerBase::ProcessFlush Flush command mode %d\n", flush ? flush->mode : 0);
  if (!queue_->IsClientRegistered(client_id)) {
    CLogger::Log(
        "CFlowControllerBase::ProcessFlush Error: client is not registered: client_id: %d, "
        "CCENDRO_CMD_FLUSH!!!\n",
        client_id);
    PostCompletion(client_id, wire::kFlushDone, header_.plane_number, wire::kNotRegistered);
    return 1;
  }
  FlushQueueForClient(client_id);
  for (uint32_t counter = ring_->head; counter != ring_->tail; --counter) {
    sCmdInformation& job = ring_->at(counter - 1);
    if (job.client_id != client_id) continue;
    job.flush_pending = 1;
    job.flush_plane_number = header_.plane_number;
    return 0;
  }
  Print("CFlowControllerBase::ProcessFlush flush return immediately\n");
  PostCompletion(client_id, wire::kFlushDone, header_.plane_number, wire::kDone);
  return 0;
}

int CFlowControllerBase::ProcessStop() {
  const uint32_t client_id = header_.client_id;
  if (!queue_->IsClientRegistered(client_id)) {
    CLogger::Log("Error: client is not registered: client_id: %d, CCENDRO_CMD_STOP!!!\n",
                 client_id);
    PostCompletion(client_id, wire::kStopDone, header_.plane_number, wire::kNotRegistered);
    return 1;
  }
  ClientRecord& client = clients_[queue_->GetClientIndexFromID(client_id)];
  if (client.stop_queued) {
    // One STOP a client is carried out; a second has nothing left to stop.
    CLogger::Log("Error: CCENDRO_CMD_STOP already queued for client_id: %d\n", client_id);
    PostCompletion(client_id, wire::kStopDone, header_.plane_number, wire::kFailed);
    return 1;
  }
  // The STOP's own record is not kept: only its plane number matters when it runs.
  if (!queue_->Enqueue(client_id, command_counter_, wire::CCENDRO_CMD_STOP, nullptr,
                       CCENDROPriorityQueue::FrameInfo(0, 0, 0, 0))) {
    CLogger::Log("Error: Failed to enqueue CCENDRO_CMD_STOP\n");
    PostCompletion(client_id, wire::kStopDone, header_.plane_number, wire::kFailed);
    return 1;
  }
  client.stop_queued = true;
  stop_plane_numbers_[queue_->GetClientIndexFromID(client_id)] = header_.plane_number;
  return 0;
}

int CFlowControllerBase::ProcessComplete() {
  const uint32_t client_id = header_.client_id;
  const auto complete = base::Load<wire::CompleteCommand>(current_.bytes);
  const uint32_t frame_number = complete ? complete->frame_number.get() : 0;
  const uint32_t queue_index = complete ? complete->queue_index.get() : 0;
  const uint32_t index = queue_->GetClientIndexFromID(client_id);
  if (index == CCENDROPriorityQueue::kNoClient) {
    CLogger::Log("Error: client is not registered: client_id: %d, CCENDRO_CMD_COMPLETE!!!\n",
                 client_id);
    PostCompleteDone(client_id, header_.plane_number, frame_number, queue_index,
                     wire::kNotRegistered);
    return 1;
  }
  if (!complete || queue_index > 1) {
    PostCompleteDone(client_id, header_.plane_number, frame_number, queue_index,
                     wire::kInvalidParameters);
    return 1;
  }
  queue_->Complete(client_id, frame_number, queue_index);
  ClientRecord& client = clients_[index];
  if (!client.HasPending() && client.completed[queue_index] == client.queued[queue_index]) {
    PostCompleteDone(client_id, header_.plane_number, frame_number, queue_index, wire::kDone);
    return 0;
  }
  if (client.pending_write - client.pending_read >= ClientRecord::kPendingCompletes) {
    CLogger::Log("Enqueue failed: queue is full\n");
    PostCompleteDone(client_id, header_.plane_number, frame_number, queue_index, wire::kFailed);
    return 1;
  }
  client.pending[client.pending_write++ % ClientRecord::kPendingCompletes] = {
      frame_number, header_.plane_number, queue_index};
  return 0;
}

// Completions.

void CFlowControllerBase::Send(std::span<const std::byte> record) {
  std::span<std::byte> slot = completion_bytes_.subspan(
      completion_slot_ * wire::kCompletionSlotSize, wire::kCompletionSlotSize);
  std::fill(slot.begin(), slot.end(), std::byte{0});
  std::copy(record.begin(), record.end(), slot.begin());
  uint32_t word = 0;
  (void)PostCmdSynchronous(completion_ring_ + completion_slot_ * wire::kCompletionSlotSize,
                           static_cast<uint32_t>(record.size()), word);
  Print("PostCmdSynchronous !!!! \n");
  completion_slot_ = (completion_slot_ + 1) % wire::kCompletionSlots;
}

void CFlowControllerBase::PostCompletion(uint32_t client_id, uint16_t code, uint32_t plane_number,
                                         uint32_t status) {
  wire::sCCendroCmdCompletion record{};
  record.code = code;
  record.client_id = client_id;
  record.plane_number = plane_number;
  record.status = status;
  Print("Notify Driver for command completion: client: %d, command: 0x%08x, Error: 0x%08x\n",
        client_id, code, status);
  Send(base::BytesOf(record));
}

void CFlowControllerBase::PostCompleteDone(uint32_t client_id, uint32_t plane_number,
                                           uint32_t frame_number, uint32_t queue_index,
                                           uint32_t status) {
  wire::sCCendroCompleteCompletion record{};
  record.head.code = wire::kCompleteDone;
  record.head.client_id = client_id;
  record.head.plane_number = plane_number;
  record.head.status = frame_number;
  record.queue_index = queue_index;
  record.status = status;
  Print("Notify Driver for command completion: client: %d, command: 0x%08x, Error: 0x%08x\n",
        client_id, wire::kCompleteDone, status);
  Send(base::BytesOf(record));
}

void CFlowControllerBase::PostSlice(uint32_t client_id, uint32_t plane_number, uint32_t status,
                                    uint32_t slice) {
  wire::sCCendroSliceCompletion record{};
  record.head.code = wire::kSliceDone;
  record.head.client_id = client_id;
  record.head.plane_number = plane_number;
  record.head.status = status;
  record.slice_number = slice;
  Print("Notify Driver for command completion: client: %d, command: 0x%08x, Error: 0x%08x\n",
        client_id, wire::kSliceDone, status);
  Send(base::BytesOf(record));
}

}  // namespace cendro
