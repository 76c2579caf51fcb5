// The host's view of the ambient-light service "als" (endpoint 17): its properties, the
// calibration that the host writes, and the event of each integration.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace spu::light {

namespace property {
inline constexpr uint32_t kReportInterval = 0, kGain = 7, kRawValues = 10, kCalibration = 11,
                          kTestMode = 13, kFamily = 15, kChipId = 17, kStarted = 30, kChannels = 46,
                          kHostMode = 215, kAutomaticGain = 217, kFirstOverride = 218,
                          kOverride = 224, kLogLevel = 225, kAccepted = 226, kSync = 228,
                          kZeroOffsets = 229, kEnableOption = 230, kRegister35 = 231;
}

/// Property 11, 220 bytes.
struct Calibration {
  static constexpr uint8_t kChannels = 5;

  std::byte reserved0[12];
  base::Le<uint16_t> lux_factor;  ///< x 2^14
  base::Le<uint16_t> reference_ms;
  base::Le<uint16_t> fast_ms;
  base::Le<uint16_t> wake_ms;
  std::byte reserved_word[2];  ///< With the next two bytes, a word that is kept unread.
  uint8_t slow_gain;           ///< Of mode 3.
  uint8_t medium_gain;
  uint8_t fast_gain;  ///< Of mode 1.
  std::byte reserved1[1];
  uint8_t channels;
  std::byte reserved2[1];
  std::array<base::Le<float>, kChannels> lux;
  std::byte reserved_lux[4];
  std::array<base::Le<float>, kChannels> colour;
  std::byte reserved3[5];
  struct Channel {
    base::Le<int16_t> offset;  ///< 1/256 counts
    std::byte reserved[3];
    std::array<base::Le<uint16_t>, 9> step;  ///< Gain k to k + 1, x 2^14.
    std::byte reserved1[1];
  };
  std::array<Channel, kChannels> channel;
  std::byte reserved4[23];
};
static_assert(sizeof(Calibration::Channel) == 24);
static_assert(sizeof(Calibration) == 220 && offsetof(Calibration, lux) == 28 &&
              offsetof(Calibration, colour) == 52 && offsetof(Calibration, channel) == 77 &&
              offsetof(Calibration, channel) + offsetof(Calibration::Channel, step) == 82);

/// The event of one integration (type 196).
struct Event {
  static constexpr uint8_t kId = 0xEC;

  uint8_t id;
  base::Le<uint32_t> sequence;
  base::Le<uint64_t> time;
  std::array<base::Le<uint32_t>, 5> channel;
  base::Le<uint32_t> zero0;
  base::Le<float> lux;
  std::array<base::Le<int16_t>, 5> zero_offset;
  std::byte zero1[6];
  base::Le<uint16_t> gain;
  base::Le<float> colour;
  base::Le<uint32_t> zero2;
  base::Le<uint32_t> integration;  ///< µs
  base::Le<float> temperature;
};
static_assert(sizeof(Event) == 75 && offsetof(Event, lux) == 37 && offsetof(Event, gain) == 57 &&
              offsetof(Event, temperature) == 71);

/// The light sensor on the first I2C bus's module, and the pin that ends each integration.
namespace board {
inline constexpr uint32_t kScm = 0;
inline constexpr uint8_t kAddress = 0x52;
inline constexpr uint16_t kDirectChannel = 4, kProgramChannel = 5;
inline constexpr uint16_t kInterruptPin = 29;
}  // namespace board

}  // namespace spu::light
