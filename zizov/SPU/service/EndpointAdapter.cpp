#include "zizov/SPU/service/EndpointAdapter.h"

#include <algorithm>

#include "zizov/SPU/profile/profile.h"
#include "zizov/SPU/service/spu.h"

namespace {

using spu::ReportClass;
using spu::Status;

/// A message holds its header and at least one report header with a request's prefix.
constexpr size_t kShortestMessage = sizeof(SPUMessageHeader) + sizeof(SPUReportHeader);
/// Beside the pieces of a report: the message header, and the split of the first piece.
constexpr size_t kMaxPieces = 16;

}  // namespace

void EndpointAdapter::add(SPUServiceDescriptor& service, uint32_t key) {
  SPU_ASSERT_VALUE(count_ < entries_.size(), count_);
  for (const Entry& entry : entries_.first(count_)) {
    if (entry.service == &service || entry.key == key) MRL_abort("bad endpoint connection");
  }
  Entry& entry = entries_[count_++];
  entry.key = key;
  entry.service = &service;
}

void EndpointAdapter::connected() {
  for (Entry& entry : entries_.first(count_)) {
    spu::RunCommand(entry.service, spu::opcode::kEndpointConnected,
                    spu::operand::Endpoint{.endpoint = &endpoint()});
  }
}

void EndpointAdapter::state(spu::EndpointPower value) {
  for (Entry& entry : entries_.first(count_)) {
    spu::RunCommand(entry.service, spu::opcode::kEndpointState,
                    spu::operand::Endpoint{.endpoint = &endpoint(), .value = value});
  }
}

EndpointAdapter::Entry* EndpointAdapter::Find(uint32_t key) {
  for (Entry& entry : entries_.first(count_)) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

EndpointAdapter::Entry* EndpointAdapter::EntryOf(const SPUCommand& command) {
  for (Entry& entry : entries_.first(count_)) {
    if (&entry.command == &command) return &entry;
  }
  return nullptr;
}

// Sending.

bool EndpointAdapter::send(SPUServiceDescriptor* service, uint32_t index, uint32_t flags,
                           spu::Pieces pieces) {
  if (pieces.empty() || pieces.size() + 2 > kMaxPieces) return false;
  const SPUMessageHeader message =
      SPU_message_header_init(messages_++, SPU_get_current_timestamp());
  std::array<spu::Bytes, kMaxPieces> all;
  size_t count = 0;
  all[count++] = base::BytesOf(message);

  // A report that wakes the host says so in its header.
  SPUReportHeader first;
  const bool marks_wake = (flags & spu::report_flag::kWake) != 0 &&
                          endpoint().state() != SPUEndpoint::State::kOn &&
                          pieces[0].size() >= sizeof(first);
  if (marks_wake) {
    spu::profile::RecordWake(index, &endpoint());
    first = *base::Load<SPUReportHeader>(pieces[0]);
    first.flags |= static_cast<uint8_t>(SPUReportHeader::kWokeHost.mask());
    all[count++] = base::BytesOf(first);
    all[count++] = pieces[0].subspan(sizeof(first));
    pieces = pieces.subspan(1);
  }
  for (const spu::Bytes piece : pieces) all[count++] = piece;

  uint32_t key = 0;
  if (count_ == 1) {
    key = entries_[0].key;
  } else if (const auto found = std::ranges::find(entries_.first(count_), service, &Entry::service);
             found != entries_.first(count_).end()) {
    key = found->key;
  }
  return endpoint().enqueueReport(std::span(all).first(count),
                                  {.key = key, .flags = flags, .index = index});
}

// Receiving.

void EndpointAdapter::receive(uint32_t key, spu::Bytes message, uint32_t word3) {
  Entry* entry = Find(key);
  if (entry == nullptr) {
    SPU_INFO("%s: no service for key %u", endpoint().name(), key);
    return;
  }
  if (message.size() < kShortestMessage) {
    SPU_INFO("%s: message of %zu bytes is too short", endpoint().name(), message.size());
    return;
  }
  const SPUMessageHeader head = *base::Load<SPUMessageHeader>(message);
  if (head.format != SPUMessageHeader::kFormat) {
    SPU_INFO("Cannot handle version=%d", head.format);
    return;
  }
  spu::Bytes rest = message.subspan(sizeof(head));
  while (rest.size() >= sizeof(SPUReportHeader)) {
    const SPUReportHeader header = *base::Load<SPUReportHeader>(rest);
    const spu::Bytes after = rest.subspan(sizeof(header));
    if (header.length > after.size()) {
      SPU_INFO("%s: record of %u bytes overruns its message", endpoint().name(),
               static_cast<unsigned>(header.length));
      return;
    }
    ReceiveRecord(*entry, header, rest.first(sizeof(header) + header.length), word3);
    rest = after.subspan(header.length);
  }
}

void EndpointAdapter::ReceiveRecord(Entry& entry, const SPUReportHeader& header, spu::Bytes record,
                                    uint32_t word3) {
  const spu::Bytes payload = record.subspan(sizeof(header));
  const spu::Context peer = spu::Context::Peer(&endpoint());
  switch (header.report_class()) {
    case ReportClass::kData:
    case ReportClass::kDataToAcknowledge:
      spu::RunCommand(entry.service, spu::opcode::kInboundData, spu::operand::Inbound{word3},
                      record, nullptr, peer);
      break;
    case ReportClass::kRequest:
      Request(entry, header, payload);
      break;
    case ReportClass::kReply:
      spu::RunCommand(entry.service, spu::opcode::kInboundReply, spu::operand::Inbound{word3},
                      record, nullptr, peer);
      break;
    case ReportClass::kSharedMemoryRequest:
      SharedMemoryRequest(entry, header, payload);
      break;
    default:
      break;  // Classes above 4 are for others.
  }
}

void EndpointAdapter::StartCommand(Entry& entry, const SPUReportHeader& header,
                                   bool shared_memory) {
  entry.busy = true;
  entry.shared_memory = shared_memory;
  entry.requester = entry.key;
  entry.sequence = header.argument;
  entry.request_type = header.type;
  entry.command = {.completion = OnRequestDone,
                   .refcon = this,
                   .opcode = header.type,
                   .context = spu::Context::Peer(&endpoint())};
}

void EndpointAdapter::Request(Entry& entry, const SPUReportHeader& header, spu::Bytes payload) {
  if (entry.busy) return Respond(entry, spu::kBusy, {});
  StartCommand(entry, header, false);
  // Opcodes from 256 up carry the hub's pointers: a peer may not send them.
  if (payload.size() < sizeof(uint32_t) || header.type >= spu::opcode::kFirstInternal)
    return Respond(entry, SPU_FAIL(spu::kBadArgument), {});
  entry.command.in = payload.subspan(sizeof(uint32_t));
  entry.service->object->dispatchCommand(entry.command);
}

void EndpointAdapter::SharedMemoryRequest(Entry& entry, const SPUReportHeader& header,
                                          spu::Bytes payload) {
  if (entry.busy) return Respond(entry, spu::kBusy, {});
  StartCommand(entry, header, true);
  const auto request = base::Load<spu::wire::SharedMemoryRequest>(payload);
  if (!request || header.type >= spu::opcode::kFirstInternal)
    return Respond(entry, SPU_FAIL(spu::kBadArgument), {});
  const uint32_t kind = endpoint().has(SPUEndpoint::kTransientMemory) ? kernel::mc::kTransient : 0;
  if (request->input_size != 0 && entry.input.Map(hal::BusAddress(request->input_address),
                                                  request->input_size, kind) != spu::kOk)
    return Respond(entry, SPU_FAIL(spu::kBadArgument), {});
  if (request->output_size != 0 && entry.output.Map(hal::BusAddress(request->output_address),
                                                    request->output_size, kind) != spu::kOk)
    return Respond(entry, SPU_FAIL(spu::kBadArgument), {});
  entry.command.in = entry.input.bytes();
  entry.command.reply = spu::Reply(entry.output.bytes());
  entry.service->object->dispatchCommand(entry.command);
}

void EndpointAdapter::OnRequestDone(void* adapter, SPUCommand& command, Status status,
                                    spu::Bytes reply) {
  auto& self = *static_cast<EndpointAdapter*>(adapter);
  Entry* entry = self.EntryOf(command);
  SPU_ASSERT(entry != nullptr);
  self.Respond(*entry, status, reply);
}

void EndpointAdapter::Respond(Entry& entry, Status status, spu::Bytes reply) {
  spu::wire::SharedMemoryReply shared{};
  if (entry.shared_memory) {
    const size_t length =
        status == spu::kOk ? std::min(reply.size(), entry.output.bytes().size()) : 0;
    shared.output_address = !entry.output        ? spu::wire::SharedMemoryReply::kNoBuffer
                            : status == spu::kOk ? entry.output.address().value()
                                                 : 0;
    shared.length = static_cast<uint32_t>(length);
    entry.input.Unmap(/*written=*/false);
    entry.output.Unmap(/*written=*/true);
    reply = base::BytesOf(shared);
  }
  entry.busy = false;
  const SPUMessageHeader message = SPU_message_header_init(messages_++);
  const SPUReportHeader header = SPU_report_header_init(
      static_cast<uint16_t>(entry.request_type | spu::report_type::kReplyBit),
      reply.size() + sizeof(status), ReportClass::kReply, entry.sequence);
  const uint32_t status_word = status;
  const spu::Bytes pieces[] = {base::BytesOf(message), base::BytesOf(header),
                               base::BytesOf(status_word), reply};
  if (!endpoint().enqueueReport(
          pieces, {.key = entry.requester, .flags = spu::report_flag::kUrgent, .index = 0}))
    SPU_INFO("%s: queue is full (%#x)", "_sendResponse", spu::report_flag::kUrgent);
}
