#include "cendro2/flow/CCENDROPriorityQueue.h"

#include <algorithm>
#include <cstring>

#include "cendro2/wire/commands.h"

namespace cendro {
namespace {

bool IsEncode(uint32_t command_id) {
  return command_id == wire::CCENDRO_CMD_AVC_ENCODE || command_id == wire::CCENDRO_CMD_HEVC_ENCODE;
}

wire::CENDRO_PICMGMT_FRAMEINFO_DATA FrameInfoOf(const std::byte* record, uint32_t codec) {
  wire::CENDRO_PICMGMT_FRAMEINFO_DATA info;
  std::memcpy(&info, record + wire::EncodeLayoutOf(codec).frame_info, sizeof info);
  return info;
}

}  // namespace

CCENDROPriorityQueue::CCENDROPriorityQueue(Trace debug, Trace log) : debug_(debug), log_(log) {
  debug_("Create CCENDROPriorityQueue\n");
}

uint32_t CCENDROPriorityQueue::GetClientIndexFromID(uint32_t client_id) const {
  for (uint32_t index = 0; index < kMaxClients; ++index) {
    if (clients_[index].registered && clients_[index].client_id == client_id) return index;
  }
  debug_("Client not found: %d\n", client_id);
  return kNoClient;
}

CCENDROPriorityQueue::Client* CCENDROPriorityQueue::Find(uint32_t client_id) {
  for (Client& client : clients_) {
    if (client.registered && client.client_id == client_id) return &client;
  }
  return nullptr;
}

bool CCENDROPriorityQueue::AddClient(uint32_t client_id, uint32_t& index, uint32_t codec) {
  for (index = 0; index < kMaxClients; ++index) {
    Client& client = clients_[index];
    if (client.registered) continue;
    client.registered = true;
    client.client_id = client_id;
    client.codec = codec;
    client.priority = 0;
    for (CommandQueue& queue : client.queues) queue.Clear(client_id, codec);
    ++registered_;
    debug_("CCENDROPriorityQueue::AddClient client_id:%d, total clients:%d\n", client_id,
           registered_);
    return true;
  }
  log_("No more space for new client:%d\n", client_id);
  return false;
}

bool CCENDROPriorityQueue::RemoveClient(uint32_t client_id) {
  Client* client = Find(client_id);
  if (client == nullptr) {
    log_("Requested client not found:%d\n", client_id);
    return false;
  }
  client->registered = false;
  --registered_;
  debug_("CCENDROPriorityQueue::RemoveClient client_id:%d, total clients:%d\n", client_id,
         registered_);
  return true;
}

bool CCENDROPriorityQueue::SetClientPriority(uint32_t client_id, int32_t priority) {
  Client* client = Find(client_id);
  if (client == nullptr) return false;
  client->priority = priority;
  for (CommandQueue& queue : client->queues) queue.priority = priority;
  return true;
}

bool CCENDROPriorityQueue::SetClientUseFirmwareRC(uint32_t client_id, bool on) {
  Client* client = Find(client_id);
  if (client == nullptr) return false;
  for (CommandQueue& queue : client->queues) queue.firmware_rate_control = on;
  return true;
}

void CCENDROPriorityQueue::GetNumClientsPerCodec(uint32_t& h264, uint32_t& hevc) const {
  h264 = 0;
  hevc = 0;
  for (const Client& client : clients_) {
    if (!client.registered) continue;
    if (client.codec == wire::kCodecH264) ++h264;
    if (client.codec == wire::kCodecHevc) ++hevc;
  }
}

bool CCENDROPriorityQueue::Enqueue(uint32_t client_id, uint32_t sequence, uint32_t command_id,
                                   std::byte* record, const FrameInfo& frame) {
  Client* client = Find(client_id);
  if (client == nullptr) {
    log_("Client not found:%d\n", client_id);
    return false;
  }
  const bool encode = IsEncode(command_id);
  CommandQueue& queue = client->queues[encode && frame.queue_index == 1 ? 1 : 0];
  if (queue.full()) {
    log_("Enqueue failed: queue is full\n");
    return false;
  }
  Command command{.sequence = sequence, .command_id = command_id, .record = record, .ready = true};
  if (encode) {
    command.frame = frame;
    const wire::CENDRO_PICMGMT_FRAMEINFO_DATA info = FrameInfoOf(record, queue.codec);
    command.frame.frame_number = info.frame_number;
    command.frame.frame_type = info.frame_type;
    command.ready = !(queue.firmware_rate_control && IsBFrameType(command.frame.frame_type));
  }
  queue.Push(command);
  debug_("CCENDROPriorityQueue::Enqueue client_id:%d, cmdID:%d\n", client_id, command_id);
  return true;
}

const CCENDROPriorityQueue::CommandQueue* CCENDROPriorityQueue::Select() const {
  const CommandQueue* best = nullptr;
  for (const Client& client : clients_) {
    if (!client.registered) continue;
    for (const CommandQueue& queue : client.queues) {
      if (queue.empty() || !queue.head().ready) continue;
      const bool better =
          best == nullptr || queue.priority > best->priority ||
          (queue.priority == best->priority &&
           static_cast<int32_t>(best->head().sequence - queue.head().sequence) >= 1);
      if (better) best = &queue;
    }
  }
  return best;
}

bool CCENDROPriorityQueue::Peek(Head& head) const {
  const CommandQueue* queue = Select();
  if (queue == nullptr) return false;
  const Command& command = queue->head();
  head = {.codec = queue->codec,
          .client_id = queue->client_id,
          .sequence = command.sequence,
          .command_id = command.command_id,
          .record = command.record};
  return true;
}

void CCENDROPriorityQueue::Fill(sCmdInformation& information, const CommandQueue& queue,
                                const Command& command) {
  information.codec = queue.codec;
  information.client_id = queue.client_id;
  information.command_id = command.command_id;
  information.command = command.record;
  information.ordering_a = static_cast<uint16_t>(command.frame.ordering_a);
  information.ordering_b = static_cast<uint16_t>(command.frame.ordering_b);
  information.queue_index = command.frame.queue_index;
  information.last_p_in_gop = command.frame.last_p_in_gop;
  information.closing_frame = command.frame.closing_frame;
}

bool CCENDROPriorityQueue::Dequeue(sCmdInformation& information) {
  CommandQueue* queue = Select();
  if (queue == nullptr) {
    log_("No command queue available to dequeue\n");
    return false;
  }
  const Command command = queue->Pop();
  Fill(information, *queue, command);
  debug_("CCENDROPriorityQueue::Dequeue client_id:%d, cmdID:%d\n", queue->client_id,
         command.command_id);
  return true;
}

bool CCENDROPriorityQueue::Flush(uint32_t client_id, sCmdInformation& information) {
  Client* client = Find(client_id);
  if (client == nullptr) {
    log_("Client not found:%d\n", client_id);
    return false;
  }
  for (CommandQueue& queue : client->queues) {
    if (queue.empty()) continue;
    const Command command = queue.Pop();
    Fill(information, queue, command);
    debug_("CCENDROPriorityQueue::Flush client_id:%d, cmdID:%d\n", client_id, command.command_id);
    return true;
  }
  return false;
}

bool CCENDROPriorityQueue::Complete(uint32_t client_id, uint32_t frame_number,
                                    uint32_t queue_index) {
  Client* client = Find(client_id);
  if (client == nullptr) {
    log_("Client not found:%d\n", client_id);
    return false;
  }
  CommandQueue& queue = client->queues[queue_index == 1 ? 1 : 0];
  if (queue.firmware_rate_control) queue.Complete(frame_number);
  return true;
}

bool CCENDROPriorityQueue::RestoreClientLastNonBFrameNumber(uint32_t client_id,
                                                            uint32_t frame_number) {
  Client* client = Find(client_id);
  if (client == nullptr) return false;
  for (CommandQueue& queue : client->queues) {
    if (!queue.empty()) queue.RestoreLastNonBFrameNumber(frame_number);
  }
  return true;
}

// One queue.

void CCENDROPriorityQueue::CommandQueue::Clear(uint32_t id, uint32_t codec_type) {
  client_id = id;
  codec = codec_type;
  priority = 0;
  firmware_rate_control = false;
  write_ = read_ = 0;
  last_non_b_ = non_b_before_last_ = 0;
}

void CCENDROPriorityQueue::CommandQueue::Push(const Command& command) {
  const uint32_t position = write_++;
  at(position) = command;
  if (firmware_rate_control && IsEncode(command.command_id)) ReorderFrames(position);
}

CCENDROPriorityQueue::Command CCENDROPriorityQueue::CommandQueue::Pop() { return at(read_++); }

void CCENDROPriorityQueue::CommandQueue::ReorderFrames(uint32_t position) {
  const FrameInfo arriving = at(position).frame;
  const bool arriving_b = IsBFrameType(arriving.frame_type);
  const uint32_t previous_last = last_non_b_;
  if (!arriving_b) {
    non_b_before_last_ = last_non_b_;
    last_non_b_ = arriving.frame_number;
  }
  // Each step swaps the arriving command with the B frame before it.
  while (position != read_) {
    const Command& before = at(position - 1);
    const bool passes = IsEncode(before.command_id) && IsBFrameType(before.frame.frame_type) &&
                        before.frame.frame_number > previous_last &&
                        (!arriving_b || before.frame.ordering_b > arriving.ordering_b);
    if (!passes) break;
    std::swap(at(position - 1), at(position));
    --position;
  }
  if (arriving_b) return;
  for (uint32_t counter = position; counter != write_; ++counter) {
    Command& command = at(counter);
    if (IsEncode(command.command_id) && IsBFrameType(command.frame.frame_type) &&
        command.frame.frame_number <= last_non_b_)
      command.ready = true;
  }
}

void CCENDROPriorityQueue::CommandQueue::SetFrameType(Command& command, uint32_t type) const {
  command.frame.frame_type = type;
  const uint32_t offset = wire::EncodeLayoutOf(codec).frame_info +
                          offsetof(wire::CENDRO_PICMGMT_FRAMEINFO_DATA, frame_type);
  std::memcpy(command.record + offset, &type, sizeof type);
}

void CCENDROPriorityQueue::CommandQueue::Complete(uint32_t frame_number) {
  for (uint32_t counter = write_; counter != read_; --counter) {
    Command& command = at(counter - 1);
    if (!IsEncode(command.command_id) || command.frame.frame_number != frame_number) continue;
    if (!IsBFrameType(command.frame.frame_type)) return;
    command.frame.ordering_a = 0;
    command.frame.ordering_b = 0;
    command.frame.closing_frame = 1;
    command.frame.last_p_in_gop = 1;
    command.ready = true;
    SetFrameType(command, 1);
    ReorderFrames(counter - 1);
    return;
  }
}

void CCENDROPriorityQueue::CommandQueue::RestoreLastNonBFrameNumber(uint32_t frame_number) {
  if (last_non_b_ <= frame_number) {
    last_non_b_ = non_b_before_last_;
    return;
  }
  uint32_t smallest = frame_number;
  for (uint32_t counter = read_; counter != write_; ++counter) {
    const Command& command = at(counter);
    if (IsEncode(command.command_id) && IsBFrameType(command.frame.frame_type))
      smallest = std::min(smallest, command.frame.frame_number);
  }
  last_non_b_ = smallest - 1;
}

}  // namespace cendro
