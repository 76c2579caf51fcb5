// The packet link of the running chip: a stop-and-wait transmit FIFO, and a receive path that
// checks each packet, matches responses to the command in flight and routes by packet index to the
// host, to an internal client or to the chip-log buffer.
//
// Only a response that answers the command in flight takes that command out of the FIFO; a stale
// or unsolicited one is counted and dropped, and the time-out takes out only a command that was
// sent.
#include <cstring>

#include "base/crc.h"
#include "zizov/ranging/link/ZerithService.h"

namespace zerith {
namespace {

namespace wire = spu::wire::zerith;
using wire::ZerithPacketHeader;

constexpr base::Micros kDefaultResponseTimeout{500'000};
constexpr uint8_t kLogIndex = 1, kAttributeIndex = 5;
constexpr uint32_t kIndexFiveFlags = 28 << spu::report_flag::kIndexShift | 2;
constexpr uint8_t kReceived = 0, kTransmitted = 1;

/// A receive read's packet, with room behind it for the 130 bytes that report 232 carries.
using Frame = std::array<std::byte, wire::kLinkErrorFrameBytes + 2>;

uint16_t PacketCrc(spu::Bytes packet) {
  std::array<std::byte, wire::kMostPacketBytes> copy{};
  std::memcpy(copy.data(), packet.data(), packet.size());
  copy[offsetof(ZerithPacketHeader, crc)] = copy[offsetof(ZerithPacketHeader, crc) + 1] =
      std::byte{0};
  return base::Crc16(spu::Bytes(copy).first(packet.size()), base::kCrc16ArcStart);
}

uint32_t DeliveryFlags(uint8_t index) { return index == kAttributeIndex ? kIndexFiveFlags : 0; }

}  // namespace

// Transmit.

spu::Status ZerithService::Queue(const ZerithCommandRecord& record) {
  {
    const ScopedLock held(fifo_lock_);
    if (fifo_.write(&record, /*overwrite=*/false) == nullptr) return spu::kNoSpace;
  }
  transmit_.signal();
  return spu::kOk;
}

void ZerithService::transmitNext() {
  ZerithCommandRecord record;
  {
    const ScopedLock held(fifo_lock_);
    if (fifo_.empty() || in_flight_) return;
    std::memcpy(&record, fifo_.oldestRun().data(), sizeof(record));
  }
  SendPacket(record);
  ++counters_.transmitted[record.index];
  in_flight_ = true;
  const base::Micros timeout =
      record.timeout_ms == 0 ? kDefaultResponseTimeout : base::Micros(record.timeout_ms * 1'000);
  response_timer_.arm(timeout);
}

void ZerithService::SendPacket(const ZerithCommandRecord& record) {
  std::array<std::byte, sizeof(ZerithPacketHeader) + wire::kMostPayloadBytes> packet{};
  const size_t length = sizeof(ZerithPacketHeader) + record.length;
  const ZerithPacketHeader header{.magic = wire::kMagic,
                                  .index = record.index,
                                  .type = wire::packet_type::kCommand,
                                  .length = static_cast<uint8_t>(length),
                                  .sequence = ++transmit_sequence_,
                                  .crc = 0,
                                  .response = 0,
                                  .answered = 0,
                                  .reserved = {}};
  std::memcpy(packet.data(), &header, sizeof(header));
  std::memcpy(packet.data() + sizeof(header), record.payload, record.length);
  const spu::Bytes bytes = spu::Bytes(packet).first(length);
  const base::Le<uint16_t> crc(PacketCrc(bytes));
  std::memcpy(packet.data() + offsetof(ZerithPacketHeader, crc), &crc, sizeof(crc));
  SPU_ASSERT(registerTransfer(0, wire::access::kPacketWrite, bytes, {}) == spu::kOk);
  if ((monitor_mask_ >> record.index & 1) != 0)
    ReportMonitor(kTransmitted, record.index, bytes, SPU_get_current_timestamp());
}

void ZerithService::responseTimeout() {
  {
    const ScopedLock held(fifo_lock_);
    if (!in_flight_) return;
    ZerithCommandRecord dropped;
    fifo_.read(&dropped);
    in_flight_ = false;
  }
  ++counters_.response_timeouts;
  transmit_.signal();
}

// Receive.

void ZerithService::receivePackets() {
  static constexpr spu::bus::TransferOp kRead[] = {
      spu::bus::TransferOp::Inline(spu::bus::OpType::kWrite, 0, sizeof(wire::AccessHeader)),
      spu::bus::TransferOp::Inline(spu::bus::OpType::kRead, 0, wire::kMostPacketBytes)};
  // A completion that was on its way when the chip reset finds the channel stopped.
  if (state_ != 12) return;
  bool reset_seen = false;
  for (;;) {
    Frame frame{};
    base::Ticks time{};
    if (!link_.fetchCapture(1, kRead, frame, &time)) break;
    ReceiveOne(frame, time, reset_seen);
  }
  if (reset_seen) {
    handleReset();
  } else {
    link_.acknowledgeCapture(1);
  }
}

bool ZerithService::ReceiveOne(spu::MutableBytes frame, base::Ticks time, bool& reset_seen) {
  uint8_t code = 0;
  if (!CheckFrame(frame, code)) {
    ReportReceiveError(code, frame, time);
    // A chip that has reset answers reads with no packet: its status tells.
    if (code == link_error::kBadMagic) {
      uint32_t status = 0;
      SPU_ASSERT(ReadRegister(wire::reg::kStatus, status) == spu::kOk);
      if ((status & wire::status::kResetMask) == wire::status::kResetSignature) reset_seen = true;
    }
    return false;
  }
  const ZerithPacketHeader header = *base::Load<ZerithPacketHeader>(frame);
  if (header.sequence != receive_sequence_) {
    ReportLinkError(link_error::kSequenceGap, receive_sequence_, frame);
  }
  receive_sequence_ = static_cast<uint16_t>(header.sequence + 1);
  uint8_t route = 0;
  if (header.type == wire::packet_type::kResponse && !TakeResponse(header, route)) {
    ReportReceiveError(link_error::kAnsweredSequence, frame, time);
    return false;
  }
  const spu::Bytes packet = frame.first(header.length);
  if ((monitor_mask_ >> header.index & 1) != 0)
    ReportMonitor(kReceived, header.index, packet, SPU_ticks_to_us(time));
  const spu::Bytes payload = packet.subspan(sizeof(ZerithPacketHeader));
  if (payload.empty()) ++counters_.empty_payloads;
  if (header.type == wire::packet_type::kResponse) {
    ++counters_.responses[header.index];
  } else {
    ++counters_.events[header.index];
  }
  Route(header, payload, route != 0 ? route : routes_[header.index]);
  return true;
}

/// Whether the frame holds a packet that may be taken; else the receive error's code.
bool ZerithService::CheckFrame(spu::Bytes frame, uint8_t& code) {
  const ZerithPacketHeader header = *base::Load<ZerithPacketHeader>(frame);
  const bool is_response = header.type == wire::packet_type::kResponse;
  if (header.magic != wire::kMagic) {
    code = link_error::kBadMagic;
  } else if (header.length > wire::kMostPacketBytes) {
    code = link_error::kTooLong;
  } else if (PacketCrc(frame.first(header.length)) != header.crc) {
    code = link_error::kCrc;
  } else if (header.length < sizeof(ZerithPacketHeader)) {
    code = link_error::kTooShort;
  } else if (!is_response && header.type != wire::packet_type::kEvent) {
    code = link_error::kBadType;
  } else if (header.response != (is_response ? 1 : 0)) {
    code = link_error::kResponseFlag;
    ++receive_sequence_;
  } else if (header.index >= wire::kIndexCount) {
    code = link_error::kBadIndex;
  } else {
    return true;
  }
  return false;
}

/// Takes the command in flight out of the FIFO if the response answers it.
bool ZerithService::TakeResponse(const ZerithPacketHeader& header, uint8_t& route) {
  ZerithCommandRecord record;
  {
    const ScopedLock held(fifo_lock_);
    const uint16_t sent = transmit_sequence_;
    if (!in_flight_ || fifo_.empty() || header.answered != sent) {
      SPU_ERROR("seq check failed %d != %d", sent, header.answered.get());
      ++counters_.sequence_mismatches;
      return false;
    }
    fifo_.read(&record);
    in_flight_ = false;
  }
  if (record.route == wire::route::kHost || record.route == wire::route::kInternal) {
    route = record.route;
  } else {
    SPU_ERROR("failed setting route override(%u) for resp", record.route);
  }
  response_timer_.cancel();
  response_timer_.clearPending();
  transmit_.signal();
  return true;
}

void ZerithService::Route(const ZerithPacketHeader& header, spu::Bytes payload, uint8_t route) {
  const uint16_t type =
      header.type == wire::packet_type::kResponse ? wire::report::kResponse : wire::report::kEvent;
  const uint32_t flags = DeliveryFlags(header.index);
  if ((route & wire::route::kInternal) != 0) DeliverInternal(header.index, type, payload, flags);
  if ((route & wire::route::kHost) != 0) DeliverToHost(header.index, type, payload, flags);
  if (header.index == kLogIndex && route == 0 && log_.enabled()) LogChipPackets(payload);
}

void ZerithService::DeliverInternal(uint8_t index, uint16_t type, spu::Bytes payload,
                                    uint32_t flags) {
  const PacketClient& client = clients_[index];
  if (client.callback == nullptr) return;
  const SPUReportHeader header = SPU_report_header_init(type, payload.size());
  client.callback(client.refcon, descriptor(), {&header, payload, flags});
}

void ZerithService::DeliverToHost(uint8_t index, uint16_t type, spu::Bytes payload,
                                  uint32_t flags) {
  std::array<std::byte, 2 + wire::kMostPacketBytes> report{};
  report[0] = std::byte{index};
  report[1] = std::byte{static_cast<uint8_t>(payload.size())};
  std::memcpy(report.data() + 2, payload.data(), payload.size());
  notifyClients(type, spu::Bytes(report).first(2 + payload.size()), flags);
}

void ZerithService::LogChipPackets(spu::Bytes payload) {
  if (!log_.append(payload)) {
    counters_.log_dropped += payload.size();
    return;
  }
  counters_.log_staged += payload.size();
  if (log_.wantsFlush()) log_.dram().request();
}

// Reports of the link.

/// The header's length reads 130, the frame's bytes from the packet on, behind the 10-byte record.
void ZerithService::ReportLinkError(uint8_t code, uint64_t value, spu::Bytes frame) {
  std::array<std::byte, sizeof(wire::LinkError) + wire::kLinkErrorFrameBytes> payload{};
  const wire::LinkError error{.code = code, .room = wire::kMostPacketBytes, .value = value};
  std::memcpy(payload.data(), &error, sizeof(error));
  std::memcpy(payload.data() + sizeof(error), frame.data(), wire::kLinkErrorFrameBytes);
  SPUReportHeader header =
      SPU_report_header_init(wire::report::kLinkError, wire::kLinkErrorFrameBytes);
  spu::Deliver(descriptor(), {&header, payload, spu::report_flag::kEvent});
}

/// Counts the error and shows the dropped frame as the monitor report of the pseudo-index.
void ZerithService::ReportReceiveError(uint8_t code, spu::Bytes frame, base::Ticks time) {
  ReportLinkError(code, 0, frame);
  ++counters_.errors[code];
  std::array<std::byte, 3 + wire::kMostPacketBytes> payload{};
  payload[0] = std::byte{kReceived};
  payload[2] = std::byte{static_cast<uint8_t>(wire::kMostPacketBytes)};
  std::memcpy(payload.data() + 3, frame.data(), wire::kMostPacketBytes);
  SPU_service_dispatch_data(descriptor(), wire::report::kLinkMonitor, 0, SPU_ticks_to_us(time),
                            payload);
}

void ZerithService::ReportMonitor(uint8_t direction, uint8_t index, spu::Bytes packet,
                                  base::Micros time) {
  std::array<std::byte, 3 + wire::kMostPacketBytes> payload{};
  payload[0] = std::byte{direction};
  payload[1] = std::byte{routes_[index]};
  payload[2] = std::byte{static_cast<uint8_t>(packet.size())};
  std::memcpy(payload.data() + 3, packet.data(), packet.size());
  SPU_service_dispatch_data(descriptor(), wire::report::kLinkMonitor, 0, time,
                            spu::Bytes(payload).first(3 + packet.size()));
}

void ZerithService::ResetLink() {
  counters_.ClearLink();
  receive_sequence_ = 0;
}

void ZerithService::flushLog() { log_.flush(counters_); }

}  // namespace zerith
