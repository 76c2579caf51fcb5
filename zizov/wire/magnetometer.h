// The two magnetometers as their drivers and the rig both see them: where each hangs on the board,
// its registers, and what it leaves to be read. The first (I2C bus 0) queues 16-byte packets in a
// FIFO; the second (I2C bus 1) holds its latest sample in registers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace spu::magnetometer {

/// On I2C bus 0; register access, and the program that the interrupt (GPIO 31) starts.
inline constexpr uint32_t kScm = 0;
inline constexpr uint8_t kAddress = 0x0E;
inline constexpr uint16_t kDirectChannel = 7, kProgramChannel = 6, kInterruptPin = 31;

inline constexpr uint8_t kManufacturerCode = 0xDD, kDeviceCode = 0x40;

namespace reg {
inline constexpr uint8_t kManufacturer = 0x00, kDeviceId = 0x01, kRevision = 0x02, kSelfTest = 0x12,
                         kSetupA = 0x14, kSetupB = 0x15, kFifoControl = 0x16, kControl = 0x17,
                         kFifoData = 0x27, kTrims = 0x6F;
}

/// Register kSelfTest: either start value begins a self-test (the driver picks by the host's test
/// record), kEnd ends it.
namespace self_test {
inline constexpr uint8_t kStartA = 1, kStartB = 3, kEnd = 0;
}

/// Register kFifoControl: packets that raise the interrupt; the FIFO runs; a write with kReset
/// empties it.
namespace fifo_control {
inline constexpr base::Field kWatermark{.shift = 0, .width = 6};
inline constexpr base::Bit kEnable{6}, kReset{7};
}  // namespace fifo_control

/// Register kControl: the rate code, and the mode, which samples while either mode is on.
namespace control {
inline constexpr base::Field kRate{.shift = 0, .width = 2};
inline constexpr base::Field kMode{.shift = 2, .width = 2};
inline constexpr uint8_t kModeA = 1, kModeB = 2;  // Values of kMode.
inline constexpr uint8_t kInitial = 0x20;         ///< What the driver starts from.
}  // namespace control

/// One FIFO packet, read at kFifoData. An empty FIFO reads packet::kInvalid.
struct [[gnu::packed]] Packet {
  uint8_t header;
  uint8_t flags;
  uint8_t unused[2];
  base::Le<uint16_t> reserved_ones;    ///< packet::kReservedOnes.
  base::Le<uint16_t> reserved_marker;  ///< packet::kReservedMarker.
  base::Le<int16_t> temperature;       ///< 1/32 °C.
  std::array<base::Le<int16_t>, 3> field;
};
static_assert(sizeof(Packet) == 16 && offsetof(Packet, temperature) == 8 &&
              offsetof(Packet, field) == 10);

namespace packet {
inline constexpr uint8_t kValid = 0x01, kInvalid = 0x7F;  // Values of `header`.
/// Field `flags`: which values are valid, and the rate code the packet was sampled at.
inline constexpr uint8_t kTemperatureValid = 1 << 0, kFieldValid = 1 << 1;
inline constexpr base::Field kRate{.shift = 4, .width = 2};
inline constexpr uint16_t kReservedOnes = 0xFFFF, kReservedMarker = 0xAAAA;
}  // namespace packet

}  // namespace spu::magnetometer

namespace spu::second_magnetometer {

/// On I2C bus 1. Register access on channel 3, which leaves channels 4 and 5 of the module to the
/// proximity sensor and 7 to the pressure sensor's conversion program; the program that the
/// interrupt (GPIO 31) starts on channel 6.
inline constexpr uint32_t kScm = 1;
inline constexpr uint8_t kAddress = 0x0F;
inline constexpr uint16_t kDirectChannel = 3, kProgramChannel = 6, kInterruptPin = 31;

inline constexpr uint8_t kDeviceCode = 0x49;

namespace reg {
inline constexpr uint8_t kDeviceId = 0x00, kSample = 0x04, kControl = 0x13, kSetup = 0x14,
                         kTrims = 0x1A;
}

/// Register kControl: the power state, on at kOn, and the rate code.
namespace control {
inline constexpr base::Field kPower{.shift = 0, .width = 2};
inline constexpr uint8_t kOn = 2;  // Value of kPower.
inline constexpr base::Field kRate{.shift = 2, .width = 2};
inline constexpr uint8_t kInitial = 0x28;  ///< What the driver starts from.
}  // namespace control

/// The latest sample at kSample: the three axes, then the temperature (1/16 °C).
struct [[gnu::packed]] Sample {
  std::array<base::Le<int16_t>, 3> field;
  base::Le<int16_t> temperature;
};
static_assert(sizeof(Sample) == 8 && offsetof(Sample, temperature) == 6);

}  // namespace spu::second_magnetometer
