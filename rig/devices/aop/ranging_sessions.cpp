/*
 * Plays the firmware side of ranging sessions as the chip's command handler. Answer sorts commands
 * by opcode and returns the response, which the chip sends after its own delay. StartSession
 * converts the commanded chip time to board time and schedules Measure, which sends a result event
 * and schedules itself again. running_ keeps the pending event of a session, so that StopSession
 * and EndSession can cancel it. Starts, measurements and disables are also recorded for later
 * inspection.
 */
#include "rig/devices/aop/ranging_sessions.h"

#include <cmath>
#include <cstring>

#include "base/wire.h"
#include "zizov/wire/zerith_supervisor.h"

namespace rig {

namespace sv = spu::wire::zerith_supervisor;

namespace {

constexpr uint8_t kSupervisorIndex = 0;
/// Offsets in a session start command.
constexpr size_t kSessionAt = 4, kTriggerTimeAt = 26;
constexpr size_t kMacAddressAt = 4, kDisableSessionAt = 4, kDisableKindAt = 6;
constexpr size_t kPairingTimeAt = 8;

// A field that cannot be loaded reads as zero, so a command that is too short gives session 0
// instead of failing.
template <typename T>
T Read(std::span<const std::byte> bytes, size_t offset) {
  return base::Load<T>(bytes, offset).value_or(T{});
}

// The packet has a fixed 24 bytes, and what follows the head stays zero unless the caller fills
// it.
RangingChip::Packet Response(uint16_t opcode, uint16_t status = 0, uint16_t session = 0) {
  RangingChip::Packet packet(24);
  const sv::ChipMessageHead head{
      .header = sv::ChipHeader(sv::kClassResponse, opcode), .status = status, .session = session};
  std::memcpy(packet.data(), &head, sizeof(head));
  return packet;
}

}  // namespace

RangingSessions::RangingSessions(Board& board, RangingChip& chip) : board_(board), chip_(chip) {
  // The handler captures this object, so it must stay in place for as long as the chip may receive
  // commands.
  chip_.set_handler(
      [this](uint8_t index, std::span<const std::byte> command) { return Answer(index, command); });
}

// The inverse of ChipTime at the present drift. One second's ticks over a million give ticks per
// microsecond: at 38.4, a chip time of 384,000 is 10 ms.
Time RangingSessions::TrueTime(uint64_t chip_time) const {
  const double rate = static_cast<double>(chip_.ChipTime(std::chrono::seconds(1))) / 1e6;
  return std::chrono::duration_cast<Duration>(
      std::chrono::duration<double, std::micro>(static_cast<double>(chip_time) / rate));
}

std::optional<RangingChip::Packet> RangingSessions::Answer(uint8_t index,
                                                           std::span<const std::byte> command) {
  // Nothing returned means no response at all, while the empty packet below still goes out as a
  // bare header.
  if (silent_) return std::nullopt;
  if (index != kSupervisorIndex || command.size() < 4) return RangingChip::Packet();
  const uint16_t header = Read<base::Le<uint16_t>>(command, 0);
  // The top two bits hold the message class and the low ten the opcode; the four between are
  // ignored.
  if (header >> 14 != sv::kClassCommand) return RangingChip::Packet();
  const uint16_t opcode = header & 0x3FF;
  switch (opcode) {
    case sv::chip_opcode::kRangeDisable:
      return StopSession(command);
    case sv::chip_opcode::kMacAddress: {
      RangingChip::Packet answer = Response(opcode);
      const auto address = Read<base::Le<uint64_t>>(command, kMacAddressAt);
      // The response repeats the commanded address, at byte 6 instead of byte 4.
      std::memcpy(answer.data() + 6, &address, sizeof(address));
      return answer;
    }
    case 16:
    case 17:
    case 19:
      // A start command must have exactly 48 bytes; another length gets status 1 and starts
      // nothing.
      if (command.size() == 48) return StartSession(opcode, command);
      return Response(opcode, 1);
    case sv::chip_opcode::kScheduleSlot:
      // The 48-byte form starts a session, while other lengths are just acknowledged with their
      // session number.
      return command.size() == 48 ? StartSession(opcode, command)
                                  : Response(opcode, 0, Read<base::Le<uint16_t>>(command, 4));
    default:
      return Response(opcode);
  }
}

RangingChip::Packet RangingSessions::StartSession(uint16_t opcode,
                                                  std::span<const std::byte> command) {
  const uint16_t session = Read<base::Le<uint16_t>>(command, kSessionAt);
  const uint64_t chip_start = Read<base::Le<uint64_t>>(command, kTriggerTimeAt);
  // A start time already past becomes now, so the first measurement is not scheduled backwards.
  // The record keeps the commanded value.
  const Time true_start = std::max(TrueTime(chip_start), board_.now());
  starts_.push_back({.session = session,
                     .opcode = opcode,
                     .chip_start = chip_start,
                     .true_start = true_start,
                     .confirmed = board_.now()});
  const auto type = static_cast<uint8_t>(opcode);
  running_[session] = board_.At(true_start, [this, session, type] { Measure(session, type); });
  return Response(opcode, 0, session);
}

// A disable is recorded and acknowledged with status 0 even if the session is not running.
RangingChip::Packet RangingSessions::StopSession(std::span<const std::byte> command) {
  const uint16_t session = Read<base::Le<uint16_t>>(command, kDisableSessionAt);
  disables_.emplace_back(session, Read<uint8_t>(command, kDisableKindAt));
  if (const auto found = running_.find(session); found != running_.end()) {
    board_.Cancel(found->second);
    running_.erase(found);
  }
  return Response(sv::chip_opcode::kRangeDisable, 0, session);
}

void RangingSessions::Measure(uint16_t session, uint8_t session_type) {
  // Read once, so that the event and the record carry the same chip time.
  const uint64_t chip_time = chip_.ChipTime(board_.now());
  sv::RangeResultEvent event{};
  event.head = {.header = sv::ChipHeader(sv::kClassEvent, sv::chip_event::kRangeResult),
                .session = session};
  event.session_type = session_type;
  event.chip_time = chip_time;
  event.time_of_flight_ps = time_of_flight_ps_;
  event.peer = peer_;
  measurements_.push_back({.session = session,
                           .time = board_.now(),
                           .chip_time = chip_time,
                           .time_of_flight_ps = time_of_flight_ps_});
  chip_.SendEvent(kSupervisorIndex, base::BytesOf(event));
  // The new event id replaces the one that just fired, which keeps the session active and
  // cancellable. The period is board time: 200 ms is 7,680,000 chip ticks without drift, and
  // slightly more or fewer with it.
  running_[session] =
      board_.After(kPeriod, [this, session, session_type] { Measure(session, session_type); });
}

// The pending measurement is cancelled first, so no further result from it follows the end event.
// That event is sent even for a session that is not running.
void RangingSessions::EndSession(uint16_t session, uint16_t code) {
  if (const auto found = running_.find(session); found != running_.end()) {
    board_.Cancel(found->second);
    running_.erase(found);
  }
  sv::SessionEndedEvent event{};
  event.head = {.header = sv::ChipHeader(sv::kClassEvent, sv::chip_event::kRangeComplete),
                .session = session};
  event.end_code = code;
  chip_.SendEvent(kSupervisorIndex, base::BytesOf(event));
}

void RangingSessions::SendPairingEvent() {
  std::array<std::byte, 16> event{};
  (void)base::Store(std::span(event), base::Le<uint16_t>(sv::ChipHeader(
                                          sv::kClassEvent, sv::chip_event::kBluetoothPairing)));
  (void)base::Store(std::span(event), base::Le<uint64_t>(chip_.ChipTime(board_.now())),
                    kPairingTimeAt);
  chip_.SendEvent(kSupervisorIndex, event);
}

}  // namespace rig
