// The Bluetooth controller's side of the ranging supervisor's SPMI link: its own clock (28 bits of
// 312.5 µs ticks, from a settable origin and drift), and the four messages it sends the hub: the
// clock, advertisements for initiators and for responders, and the timing of a connection event.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/aop/spmi_peers.h"

namespace rig {

class BluetoothController {
 public:
  struct ClockValue {
    uint32_t clock;  ///< 312.5 µs ticks, 28 bits.
    uint16_t offset_us;
  };

  BluetoothController(Board& board, BluetoothRadio& radio) : board_(board), radio_(radio) {}

  /// Parts per million by which the clock runs fast.
  void set_drift_ppm(double ppm) { drift_ppm_ = ppm; }

  /// Bluetooth µs at `time`, and as clock and offset.
  uint64_t Micros(Time time) const;
  ClockValue Clock(Time time) const;

  /// Message 1, with the clock now.
  void SendClock();
  /// Message 2 (initiators) or 4 (responders): the advertiser's address, its advertising data (at
  /// most 31 bytes) and channel, stamped now.
  void SendAdvertisement(bool for_responders, uint64_t address, std::vector<uint8_t> data,
                         uint16_t channel);
  /// Message 3: a connection event's counter, stamped now.
  void SendTiming(uint16_t event_counter);

 private:
  std::vector<uint8_t> Stamp() const;

  /// Bluetooth µs at true time 0.
  static constexpr uint64_t kOriginUs = 7'000'000;

  Board& board_;
  BluetoothRadio& radio_;
  double drift_ppm_ = 0;
};

}  // namespace rig
