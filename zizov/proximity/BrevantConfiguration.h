// What the host sets in the proximity service through feature reports, with the start-up defaults.
#pragma once

#include <array>
#include <cstdint>

namespace proximity {

/// Pending register updates: what the scheduler writes to the sensor between two scans.
namespace pending {
inline constexpr uint16_t kSpadByte = 1 << 0, kLevel = 1 << 1, kPulse = 1 << 2, kIndex = 1 << 4,
                          kSpadMap = 1 << 5, kGainWord = 1 << 6;
}

struct BrevantConfiguration {
  uint8_t ece_allowed = 1;                        ///< 0x40
  uint8_t spad_mode = 1;                          ///< 0x41
  uint8_t spad_parameter = 0;                     ///< 0x41
  std::array<uint8_t, 2> level_full{0x00, 0x00};  ///< 0x42, as received.
  std::array<uint8_t, 2> level_ece{0x00, 0x0D};   ///< 0x43
  uint8_t index = 3;                              ///< 0x44
  uint8_t threshold_calibration = 1;              ///< 0x45
  uint8_t pulse = 0;                              ///< 0x46: 1 selects the short setting.
  std::array<uint8_t, 18> spad_map{};             ///< 0x47
  uint8_t baseline_control = 1;                   ///< 0x48
  uint8_t oscillator_trim = 1;                    ///< 0x4C
  uint16_t gain_word = 0;                         ///< 0x4F
  uint8_t event_mask = 1;                         ///< 0x51
  uint8_t every_scan = 0;                         ///< 0x52
  uint8_t status_content = 0;                     ///< 0x53
  uint8_t threshold_compensation = 1;             ///< 0x54
  uint8_t slot_suppression = 0;                   ///< 0x55
  uint8_t report_options = 18;                    ///< 0xA0
  uint8_t baseline_tracking = 1;                  ///< 0xA4
  uint8_t window_first = 0;                       ///< 0xB1
  uint8_t window_length = 1;
  uint8_t verbose = 0;          ///< 0xB5
  uint16_t state_override = 0;  ///< 0xB6: the on byte, then the state.
  /// The blocks that reports 0x4A, 0x4B, 0x4E and 0xE0 return as stored.
  std::array<uint8_t, 32> block32{};
  std::array<uint8_t, 16> block16{};
  std::array<uint8_t, 5> block5{3, 2, 1, 0, 3};
  std::array<uint8_t, 63> block63{};
};

/// The value of a level pair as the sensor takes it: the second byte shifted by the first.
constexpr uint16_t LevelValue(std::array<uint8_t, 2> pair) {
  return static_cast<uint16_t>(uint32_t{pair[1]} << (pair[0] % 32));
}

}  // namespace proximity
