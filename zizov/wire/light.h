// The host's view of the ambient-light service "als" (endpoint 17): its properties, the
// calibration that the host writes, and the event of each integration.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bits.h"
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

/// The sensor's registers. Multi-byte values are most significant byte first, but for the zero
/// offsets.
namespace reg {
inline constexpr uint8_t kClear = 0x30, kSetupA = 0x32, kGain = 0x33, kIntegration = 0x34,
                         kSpare = 0x35, kSetupB = 0x36, kEnable = 0x38, kResult = 0x40,
                         kZeroOffsets = 0x60, kTemperatureGain = 0xA0, kTemperatureOffset = 0xA2,
                         kPart = 0xDF, kChipId = 0xE0;
}
/// Values of register kEnable.
namespace enable {
inline constexpr uint8_t kOn = 0x23, kSync = 0x04, kOption = 0x80;
}
/// The status byte of the result block.
namespace status {
inline constexpr uint8_t kValid = 1 << 1, kSaturated = 1 << 2;
}
/// One channel's word of the zero offsets at kZeroOffsets, least significant byte first: sign and
/// magnitude.
namespace zero_offset {
inline constexpr base::Field kMagnitude{.shift = 0, .width = 11};
inline constexpr base::Bit kNegative{11};
}  // namespace zero_offset
/// Register kPart: the family's code over the member's.
inline constexpr uint8_t kFamilyMask = 0xFC, kFamily = 0x38;

}  // namespace spu::light
