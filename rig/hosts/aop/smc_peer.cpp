/*
 * Plays the controller's end of a two-ring exchange on the simulated board. A doorbell write
 * schedules a delayed drain of the hub's transmit ring. The drain splits each message into
 * records, files replies, and passes requests on to be logged and, for key requests, answered from
 * a key map. Answers and scenario events leave by one common path, which frames a single record,
 * writes it to the hub's receive ring and then raises the interrupt. Place has to supply the rings
 * and a nonzero key before a drain or a send, or the run fails.
 */
#include "rig/hosts/aop/smc_peer.h"

#include <cstring>

#include "kernel/dev/wire/interrupt_id.h"
#include "rig/board/failure.h"
#include "rig/hosts/aop/host_ring.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/smc.h"

namespace rig {
namespace {

namespace smc = spu::smc;

constexpr auto kAnswerDelay = 30us;
constexpr uint8_t kRequestClass = static_cast<uint8_t>(spu::ReportClass::kRequest);
constexpr uint8_t kReplyClass = static_cast<uint8_t>(spu::ReportClass::kReply);
constexpr uint8_t kDataClass = static_cast<uint8_t>(spu::ReportClass::kData);
/// The controller's result for a key that it does not know.
constexpr uint8_t kUnknownKey = 0x84;

// Copies the object's own bytes in host order, padding included, so T has to be trivially copyable
// and laid out as on the wire.
template <typename T>
void Append(std::vector<std::byte>& bytes, const T& value) {
  const auto* first = reinterpret_cast<const std::byte*>(&value);
  bytes.insert(bytes.end(), first, first + sizeof(T));
}

}  // namespace

SmcPeer::SmcPeer(Board& board, Wrapper& wrapper)
    : Storage(smc::kDoorbellPageSize), board_(board), wrapper_(wrapper) {
  board.bus().AddDevice("smc doorbells", smc::kDoorbellPage, smc::kDoorbellPageSize, *this);
}

void SmcPeer::Place(uint64_t transmit, uint32_t transmit_size, uint64_t receive,
                    uint32_t receive_size, uint32_t key) {
  transmit_ = transmit;
  transmit_size_ = transmit_size;
  receive_ = receive;
  receive_size_ = receive_size;
  key_ = key;
}

// Gives nullopt both for a missing key and for a value that is not exactly 4 bytes long. The copy
// avoids reading the byte vector through a uint32_t pointer.
std::optional<uint32_t> SmcPeer::KeyValue32(uint32_t key) const {
  const auto found = keys_.find(key);
  if (found == keys_.end() || found->second.size() != 4) return std::nullopt;
  uint32_t value;
  std::memcpy(&value, found->second.data(), 4);
  return value;
}

// The drain does not look at the value written. Rings closer together than the delay each schedule
// a drain; the first takes all messages present and a later one may find none.
void SmcPeer::Write(uint64_t offset, unsigned size, uint64_t value) {
  Poke(offset, size, value);
  ++doorbells_;
  board_.After(kAnswerDelay, [this] { Serve(); });
}

/// Every message that the hub has written since the last ring.
void SmcPeer::Serve() {
  if (!placed()) Fail("smc: doorbell rung before its endpoint was placed");
  HostRing ring(board_.bus().Bytes(transmit_, transmit_size_));
  while (std::optional<HostRing::Record> record = ring.Read()) {
    std::span<const std::byte> rest(record->payload);
    if (rest.size() < sizeof(SPUMessageHeader)) Fail("smc: message without its header");
    rest = rest.subspan(sizeof(SPUMessageHeader));
    // One message may carry several records back to back; a tail shorter than a report header ends
    // the loop unread.
    while (rest.size() >= sizeof(SPUReportHeader)) {
      const SPUReportHeader header = *base::Load<SPUReportHeader>(rest);
      const std::span<const std::byte> payload = rest.subspan(sizeof(header));
      if (header.length > payload.size())
        Fail("smc: record of %u bytes in a message of %zu", unsigned{header.length}, rest.size());
      rest = payload.subspan(header.length);
      if (header.report_class() == spu::ReportClass::kReply) {
        // When no status can be loaded, all ones is stored, so the list still gains one entry per
        // reply.
        hub_replies_.push_back(base::Load<uint32_t>(payload).value_or(~0u));
        continue;
      }
      if (header.report_class() != spu::ReportClass::kRequest) Fail("smc: not a request");
      if (header.length < sizeof(smc::Command)) Fail("smc: request without its command");
      const smc::Command command = *base::Load<smc::Command>(payload);
      // The two lengths have to agree: with a 4-byte value, header.length is sizeof(Command) + 4
      // and command.length is 4.
      const auto value = payload.subspan(sizeof(command), header.length - sizeof(command));
      if (value.size() != command.length)
        Fail("smc: value of %zu bytes said %u", value.size(), unsigned{command.length});
      Take({.type = header.type,
            .sequence = header.argument,
            .write = command.operation == smc::Operation::kWriteKey,
            .key = command.key,
            .value = {value.begin(), value.end()}});
    }
  }
}

void SmcPeer::Take(const Request& request) {
  // Logged before the silent check, so a scenario can still see requests that got no answer.
  requests_.push_back(request);
  if (request.type != smc::report_type::kKeyRequest || silent_) return;
  std::vector<std::byte> reply;
  const auto found = keys_.find(request.key);
  // A write counts as known even for a new key, because it creates the key. A read of a missing
  // key gets 0x84 whatever result_ holds.
  const bool known = request.write || found != keys_.end();
  const uint8_t result = known ? result_ : kUnknownKey;
  // A forced failure leaves the map alone, so a later successful read still returns the old value.
  if (request.write && result == 0) keys_[request.key] = request.value;
  const std::vector<std::byte> value =
      !request.write && known && result == 0 ? found->second : std::vector<std::byte>{};
  smc::ReplyHead head{};
  head.result = result;
  head.length = static_cast<uint8_t>(value.size());
  Append(reply, head);
  reply.insert(reply.end(), value.begin(), value.end());
  SendToHub(request.type, kReplyClass, request.sequence, reply);
}

void SmcPeer::AnnounceReady() { SendToHub(smc::report_type::kEndpointReady, kDataClass, 0, {}); }

void SmcPeer::SendCharger(uint64_t first, uint64_t second, uint8_t charge_path, size_t length) {
  std::vector<std::byte> payload;
  Append(payload, first);
  Append(payload, second);
  Append(payload, charge_path);
  // The three fields take 8 + 8 + 1 = 17 bytes. A length of 16 cuts off the charge path; 20 adds
  // three zero bytes.
  payload.resize(length);
  SendToHub(smc::report_type::kCharger, kDataClass, 0, payload);
}

void SmcPeer::SendPowerNotice(uint16_t kind, uint8_t state) {
  std::vector<std::byte> payload;
  Append(payload, kind);
  Append(payload, state);
  SendToHub(smc::report_type::kPowerNotice, kDataClass, 0, payload);
}

void SmcPeer::SendRequest(uint16_t opcode, std::span<const std::byte> input) {
  std::vector<std::byte> payload(sizeof(uint32_t));
  payload.insert(payload.end(), input.begin(), input.end());
  // Counted up before use, so the first request has sequence 1, while events are sent with 0.
  SendToHub(opcode, kRequestClass, ++requests_sent_, payload);
}

void SmcPeer::SendToHub(uint16_t type, uint8_t report_class, uint16_t sequence,
                        std::span<const std::byte> payload) {
  if (!placed()) Fail("smc: message before its endpoint was placed");
  std::vector<std::byte> message;
  SPUMessageHeader message_header;
  message_header.count = ++messages_;
  Append(message, message_header);
  SPUReportHeader header;
  header.length = static_cast<uint32_t>(payload.size());
  header.flags = static_cast<uint8_t>(SPUReportHeader::kClass.of(report_class));
  header.type = type;
  header.argument = sequence;
  Append(message, header);
  message.insert(message.end(), payload.begin(), payload.end());
  HostRing ring(board_.bus().Bytes(receive_, receive_size_));
  if (!ring.Write(message, key_)) Fail("smc: the hub's receive ring is full");
  // Raised only after the write, so the message is already in the ring when the hub takes the
  // interrupt.
  wrapper_.Raise(kernel::wire::ExternalInterrupt(kInterruptLine));
}

}  // namespace rig
