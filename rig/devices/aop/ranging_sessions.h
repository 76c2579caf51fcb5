// The ranging chip's sessions, as its firmware runs them: it confirms a session start, then ranges
// once a period from the start time that the command gave (its own clock's ticks), reporting the
// time of flight to the peer and its own time of each measurement; a range disable ends it. It also
// answers hello, power statistics, sleep, MAC-address and slot-schedule commands, and can send the
// chip half of a Bluetooth clock pairing. It is the chip's command handler for packet index 0.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "rig/devices/aop/ranging_chip.h"

namespace rig {

class RangingSessions {
 public:
  struct Start {
    uint16_t session;
    uint16_t opcode;
    uint64_t chip_start;  ///< As the command gave it.
    Time true_start;      ///< When the chip's clock reaches it.
    Time confirmed;
  };
  struct Measurement {
    uint16_t session;
    Time time;  ///< True time of the measurement.
    uint64_t chip_time;
    uint32_t time_of_flight_ps;
  };

  RangingSessions(Board& board, RangingChip& chip);

  /// The time of flight of every session.
  void set_time_of_flight_ps(uint32_t picoseconds) { time_of_flight_ps_ = picoseconds; }
  void set_peer(uint64_t address) { peer_ = address; }
  /// Stops answering commands: the supervisor then times out.
  void set_silent(bool silent) { silent_ = silent; }

  const std::vector<Start>& starts() const { return starts_; }
  const std::vector<Measurement>& measurements() const { return measurements_; }
  /// Range disables received: session and whether it was an invalidate.
  const std::vector<std::pair<uint16_t, uint8_t>>& disables() const { return disables_; }
  bool active(uint16_t session) const { return running_.contains(session); }

  /// The true time at which the chip's clock shows `chip_time`.
  Time TrueTime(uint64_t chip_time) const;
  /// Event 0x203: the chip ends a session with `code` (17 completed, 13 sync time-out).
  void EndSession(uint16_t session, uint16_t code);
  /// Event 0x20A with the chip's time now.
  void SendPairingEvent();

 private:
  std::optional<RangingChip::Packet> Answer(uint8_t index, std::span<const std::byte> command);
  RangingChip::Packet StartSession(uint16_t opcode, std::span<const std::byte> command);
  RangingChip::Packet StopSession(std::span<const std::byte> command);
  void Measure(uint16_t session, uint8_t session_type);

  /// Between the measurements of a session.
  static constexpr Duration kPeriod = std::chrono::milliseconds(200);

  Board& board_;
  RangingChip& chip_;
  uint32_t time_of_flight_ps_ = 3'336;  // 1 m
  uint64_t peer_ = 0x0000'1122'3344'5566;
  bool silent_ = false;
  std::vector<Start> starts_;
  std::vector<Measurement> measurements_;
  std::vector<std::pair<uint16_t, uint8_t>> disables_;
  std::map<uint16_t, Board::EventId> running_;
};

}  // namespace rig
