/*
 * Mailbox words arrive in OnWord, which answers the handshake and, on a doorbell, drains the
 * outbound ring into the endpoint's queue of reports. Requests go the other way: Message frames
 * them, and SendMessage writes them to the inbound ring and sends a doorbell word. Calls look
 * synchronous because they run the board until a predicate over that queue, or over an
 * acknowledgement counter, holds. Replies and other reports share the queue, so a reader takes its
 * own and leaves the rest. An endpoint accepts requests only once its outbound ring is placed, so
 * AwaitEndpoints belongs before the first call.
 */
#include "rig/hosts/aop/aop_host.h"

#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "rig/board/failure.h"
#include "zizov/wire/endpoint.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/opcodes.h"

namespace rig {
namespace {

using spu::wire::MailboxType;
namespace mailbox = spu::wire::mailbox;

std::span<const std::byte> BytesOf(const auto& value) { return base::BytesOf(value); }

void Append(std::vector<std::byte>& out, std::span<const std::byte> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

/// The report classes as a report header's flags hold them.
constexpr uint8_t ClassCode(spu::ReportClass report_class) {
  return static_cast<uint8_t>(report_class);
}
constexpr uint8_t kRequest = ClassCode(spu::ReportClass::kRequest);
constexpr uint8_t kReply = ClassCode(spu::ReportClass::kReply);
constexpr uint8_t kSharedMemoryRequest = ClassCode(spu::ReportClass::kSharedMemoryRequest);

/// Below the region's size in an allocation's payload.
constexpr base::Field kRegionMarkBits{.shift = 0, .width = 16};

}  // namespace

AopHost::AopHost(KernelHost& host) : host_(host) { Reset(); }

void AopHost::Reset() {
  endpoints_.clear();
  for (const spu::wire::HostEndpoint& known : spu::wire::kHostEndpoints) {
    Endpoint& endpoint = endpoints_[known.number];
    endpoint.number = known.number;
    endpoint.name = known.name;
    // The listener keeps a reference to the map's element. A std::map leaves its elements in place
    // while others are added, so the reference holds until the next clear; a container that moves
    // its elements would break it.
    host_.Listen(known.number, [this, &endpoint](uint64_t word) { OnWord(endpoint, word); });
  }
}

size_t AopHost::ready_count() const {
  return std::ranges::count_if(endpoints_, [](const auto& entry) { return entry.second.ready; });
}

void AopHost::AwaitEndpoints(Duration limit) {
  host_.board().RunUntil([this] { return ready_count() == endpoints_.size(); }, limit,
                         "the handshakes of the hub's endpoints");
}

AopHost::Endpoint& AopHost::endpoint(std::string_view name) {
  for (auto& [number, endpoint] : endpoints_) {
    if (endpoint.name == name) return endpoint;
  }
  // A string_view need not end in a null, so its length is passed along with the pointer.
  Fail("the hub has no endpoint \"%.*s\"", static_cast<int>(name.size()), name.data());
}

void AopHost::OnWord(Endpoint& endpoint, uint64_t word) {
  const uint64_t payload = mailbox::kPayload.in(word);
  switch (mailbox::kType.as<MailboxType>(word)) {
    case MailboxType::kHello:
      // A new hello starts the handshake over: SendMessage refuses the endpoint until an outbound
      // ring is placed again.
      endpoint.ready = false;
      host_.Send(endpoint.number, mailbox::Word(MailboxType::kHelloAcknowledged));
      break;
    case MailboxType::kAllocate:
      Allocate(endpoint, payload);
      break;
    case MailboxType::kBatchPlaced:
    case MailboxType::kInboundPlaced:
    case MailboxType::kOutboundPlaced:
      Place(endpoint, word);
      break;
    case MailboxType::kDoorbell:
      endpoint.doorbells.push_back(payload);
      Drain(endpoint);
      break;
    case MailboxType::kHostOnAcknowledged:
      ++endpoint.host_on_acks;
      // Records may have gathered in the outbound ring without a doorbell of their own, so the
      // wake's acknowledgement is also a cue to read.
      Drain(endpoint);
      break;
    case MailboxType::kHostOffAcknowledged:
      ++endpoint.host_off_acks;
      break;
    default:
      ++endpoint.unexpected_words;
  }
}

void AopHost::Allocate(Endpoint& endpoint, uint64_t payload) {
  // The size counts units of kRegionUnit. A wrong mark or a size of zero fails the run before
  // anything is allocated.
  const uint64_t size = mailbox::kRegionSize.in(payload)*mailbox::kRegionUnit;
  if (kRegionMarkBits.in(payload) != mailbox::kRegionMark || size == 0)
    Fail("endpoint %s asked for %#llx", endpoint.name.c_str(),
         static_cast<unsigned long long>(payload));
  // Kept because Place resolves its offsets against the latest allocation.
  endpoint.allocation = host_.Allocate(size);
  host_.Send(endpoint.number, mailbox::Word(MailboxType::kAllocated, endpoint.allocation.address));
}

void AopHost::Place(Endpoint& endpoint, uint64_t word) {
  const uint64_t offset = mailbox::kRegionOffset.in(word)*mailbox::kRegionUnit;
  const uint64_t size = mailbox::kRegionSize.in(word)*mailbox::kRegionUnit;
  // This comes before subspan, whose behaviour is undefined for a range outside the span.
  if (!base::Fits(offset, size, endpoint.allocation.bytes.size()))
    Fail("endpoint %s placed a region outside its allocation", endpoint.name.c_str());
  const std::span<std::byte> bytes = endpoint.allocation.bytes.subspan(offset, size);
  switch (mailbox::kType.as<MailboxType>(word)) {
    case MailboxType::kBatchPlaced:
      endpoint.batch_size = size;
      endpoint.batch = HostRing(bytes);
      break;
    case MailboxType::kInboundPlaced:
      endpoint.inbound = HostRing(bytes);
      break;
    // Only kOutboundPlaced gets here, as OnWord passes on just the three placement types.
    default:
      endpoint.outbound = HostRing(bytes);
      endpoint.ready = true;  // The outbound ring is placed last.
  }
}

void AopHost::Drain(Endpoint& endpoint) {
  // A doorbell may come before the ring is placed; Read would then look for a header in an empty
  // span.
  if (!endpoint.outbound) return;
  while (const std::optional<HostRing::Record> record = endpoint.outbound.Read())
    Parse(endpoint, *record);
}

// One ring record carries a message header and then reports back to back. Their payloads are
// copied, since the record does not outlive the caller's loop, and all of them take the record's
// key.
void AopHost::Parse(Endpoint& endpoint, const HostRing::Record& record) {
  if (record.tag != spu::wire::kRingTag) Fail("a hub record has the tag %#x", record.tag);
  const std::span<const std::byte> message(record.payload);
  const std::optional<SPUMessageHeader> head = base::Load<SPUMessageHeader>(message);
  if (!head || head->format != SPUMessageHeader::kFormat)
    Fail("endpoint %s sent a message without its header", endpoint.name.c_str());
  // A tail shorter than a report header is ignored, while a length that runs past the message
  // fails the run. The offset grows by at least a header's size, so reports with no payload still
  // bring the loop to its end.
  for (size_t offset = sizeof(*head); offset + sizeof(SPUReportHeader) <= message.size();) {
    const SPUReportHeader header = *base::Load<SPUReportHeader>(message, offset);
    const auto payload = base::Slice(message, offset + sizeof(header), header.length);
    if (!payload)
      Fail("endpoint %s sent a report that overruns its message", endpoint.name.c_str());
    endpoint.reports.push_back(
        {.key = record.key,
         .type = header.type,
         .report_class = static_cast<uint8_t>(SPUReportHeader::kClass.in(header.flags)),
         .flags = header.flags,
         .argument = header.argument,
         .timestamp = header.timestamp,
         .payload = {payload->begin(), payload->end()}});
    offset += sizeof(header) + header.length;
  }
}

std::vector<std::byte> AopHost::Message(Endpoint& endpoint, uint8_t report_class, uint16_t type,
                                        uint16_t argument, std::span<const std::byte> payload) {
  SPUMessageHeader head;
  // The count is the number of messages built before on this endpoint, and wraps after 65,535.
  // Building a message uses up a number even if it is not sent.
  head.count = endpoint.messages++;
  SPUReportHeader header;
  header.length = static_cast<uint32_t>(payload.size());
  header.flags = static_cast<uint8_t>(SPUReportHeader::kClass.of(report_class));
  header.type = type;
  header.argument = argument;
  std::vector<std::byte> message;
  Append(message, BytesOf(head));
  Append(message, BytesOf(header));
  Append(message, payload);
  return message;
}

void AopHost::SendMessage(std::string_view name, uint32_t key, std::span<const std::byte> message) {
  Endpoint& target = endpoint(name);
  if (!target.ready) Fail("endpoint %s is not ready", target.name.c_str());
  // The record has to be in the ring before the doorbell word goes out, or the hub could look and
  // find nothing. A full ring fails the run at once; there is no wait for room.
  if (!target.inbound.Write(message, key))
    Fail("the inbound ring of %s is full", target.name.c_str());
  host_.Send(target.number, mailbox::Word(MailboxType::kHostDoorbell));
}

AopHost::Reply AopHost::Call(std::string_view name, uint32_t key, uint16_t opcode,
                             std::span<const std::byte> input, Duration limit) {
  Endpoint& target = endpoint(name);
  // The first sequence on an endpoint is 1, and 65,535 is followed by 0. It goes out as the
  // report's argument, and AwaitReply looks for it in the reply.
  const uint16_t sequence = ++target.sequence;
  // One zero word precedes the input, so 5 bytes of input make a payload of 9.
  std::vector<std::byte> payload(sizeof(uint32_t));
  Append(payload, input);
  SendMessage(name, key, Message(target, kRequest, opcode, sequence, payload));
  return AwaitReply(target, opcode, sequence, limit);
}

AopHost::Reply AopHost::CallShared(std::string_view name, uint32_t key, uint16_t opcode,
                                   std::span<const std::byte> input, uint32_t reply_size,
                                   Duration limit) {
  Endpoint& target = endpoint(name);
  const uint16_t sequence = ++target.sequence;
  // An empty input or reply still gets a buffer of one byte, so that both addresses name an
  // allocation; the request states the true sizes.
  const HostBuffer in = host_.Allocate(std::max<size_t>(input.size(), 1));
  const HostBuffer out = host_.Allocate(std::max<uint32_t>(reply_size, 1));
  std::ranges::copy(input, in.bytes.begin());
  spu::wire::SharedMemoryRequest request{};
  request.output_address = out.address;
  request.input_address = in.address;
  request.output_size = reply_size;
  request.input_size = static_cast<uint32_t>(input.size());
  SendMessage(name, key, Message(target, kSharedMemoryRequest, opcode, sequence, BytesOf(request)));
  Reply reply = AwaitReply(target, opcode, sequence, limit);
  // AwaitReply has already removed the status word, so the shared part starts at the payload's
  // first byte.
  const std::optional<spu::wire::SharedMemoryReply> shared =
      base::Load<spu::wire::SharedMemoryReply>(reply.payload);
  if (!shared) Fail("a shared-memory reply of the hub is cut short");
  // The hub's length is capped at what was asked for, which keeps the copy inside the output
  // buffer: with a reply_size of 256, a length of 300 yields 256 bytes and a length of 40 yields
  // 40.
  const uint32_t length = std::min<uint32_t>(shared->length, reply_size);
  reply.payload.assign(out.bytes.begin(), out.bytes.begin() + length);
  return reply;
}

AopHost::Reply AopHost::AwaitReply(Endpoint& target, uint16_t opcode, uint16_t sequence,
                                   Duration limit) {
  // The service's key is not compared, as the calls to an endpoint's services all draw on one
  // sequence.
  const auto is_reply = [&](const Report& report) {
    return report.report_class == kReply && report.argument == sequence &&
           report.type == (opcode | spu::report_type::kReplyBit);
  };
  host_.board().RunUntil(
      [&] {
        // Draining inside the predicate finds a reply even when no doorbell has announced it.
        Drain(target);
        return std::ranges::any_of(target.reports, is_reply);
      },
      limit, "a reply of the hub");
  const auto found = std::ranges::find_if(target.reports, is_reply);
  Reply reply;
  const std::optional<uint32_t> status = base::Load<uint32_t>(found->payload);
  if (!status) Fail("a reply of the hub has no status");
  reply.status = *status;
  reply.payload.assign(found->payload.begin() + sizeof(uint32_t), found->payload.end());
  // Erased only after the status and payload are copied out; the other reports stay queued for
  // TakeReports and AwaitReport.
  target.reports.erase(found);
  return reply;
}

AopHost::Reply AopHost::SetProperty(std::string_view name, uint32_t key, uint32_t property,
                                    std::span<const std::byte> value) {
  std::vector<std::byte> input;
  Append(input, BytesOf(property));
  Append(input, value);
  return Call(name, key, spu::opcode::kSetProperty, input);
}

AopHost::Reply AopHost::GetProperty(std::string_view name, uint32_t key, uint32_t property) {
  return Call(name, key, spu::opcode::kGetProperty, BytesOf(property));
}

void AopHost::HostOff(std::string_view name) {
  Endpoint& target = endpoint(name);
  // Read before the word is sent, so that an acknowledgement of an earlier sleep cannot end the
  // wait: with 2 counted so far, it takes a third.
  const unsigned acks = target.host_off_acks;
  host_.Send(target.number, mailbox::Word(MailboxType::kHostOff));
  host_.board().RunUntil([&] { return target.host_off_acks > acks; }, kReplyLimit,
                         "the hub's acknowledgement of the host's sleep");
}

void AopHost::HostOn(std::string_view name) {
  Endpoint& target = endpoint(name);
  const unsigned acks = target.host_on_acks;
  host_.Send(target.number, mailbox::Word(MailboxType::kHostOn));
  host_.board().RunUntil([&] { return target.host_on_acks > acks; }, kReplyLimit,
                         "the hub's acknowledgement of the host's wake");
  // OnWord drained at the acknowledgement; this also takes records written between then and the
  // end of the run.
  Drain(target);
}

std::vector<AopHost::Report> AopHost::TakeBatch(std::string_view name) {
  Endpoint& target = endpoint(name);
  std::deque<Report> earlier;
  // Parse appends to the endpoint's own queue, so that queue is set aside, the batch is parsed
  // into an empty one, and the old one is put back. With 3 reports waiting and 5 in the batch, the
  // caller gets the 5 and the 3 stay queued. Without a batch ring the result is empty.
  earlier.swap(target.reports);
  if (target.batch) {
    while (const std::optional<HostRing::Record> record = target.batch.Read())
      Parse(target, *record);
  }
  std::vector<Report> taken(target.reports.begin(), target.reports.end());
  target.reports.swap(earlier);
  return taken;
}

std::vector<AopHost::Report> AopHost::TakeReports(std::string_view name) {
  Endpoint& target = endpoint(name);
  Drain(target);
  std::vector<Report> taken;
  for (auto report = target.reports.begin(); report != target.reports.end();) {
    // Replies stay for AwaitReply. Erasing yields the next element, so the iterator is advanced by
    // hand only past those that are kept.
    if (report->report_class == kReply) {
      ++report;
      continue;
    }
    taken.push_back(std::move(*report));
    report = target.reports.erase(report);
  }
  return taken;
}

AopHost::Report AopHost::AwaitReport(std::string_view name, uint16_t type, Duration limit) {
  Endpoint& target = endpoint(name);
  const auto matches = [&](const Report& report) {
    return report.type == type && report.report_class != kReply;
  };
  // A matching report already in the queue satisfies the predicate, and the oldest match is
  // returned; to wait for a new one, empty the queue with TakeReports first.
  host_.board().RunUntil(
      [&] {
        Drain(target);
        return std::ranges::any_of(target.reports, matches);
      },
      limit, "a report of the hub");
  const auto found = std::ranges::find_if(target.reports, matches);
  Report report = std::move(*found);
  target.reports.erase(found);
  return report;
}

}  // namespace rig
