// The motion sensor as its driver and the rig both see it: how it hangs on the board (the SPI
// module it sits behind, its chip select and its interrupt pin, which also triggers the module's
// program), its registers and the 20-byte frames of its FIFO.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace spu::board {

/// The module of the motion sensor's SPI bus.
inline constexpr uint32_t kImuScm = 2;
/// The channel that reads registers on request, and the one that the interrupt starts.
inline constexpr uint16_t kImuDirectChannel = 1;
inline constexpr uint16_t kImuProgramChannel = 0;
/// GPIO 13 of the first block.
inline constexpr uint32_t kImuInterruptBlock = 0;
inline constexpr uint16_t kImuInterruptPin = 13;

}  // namespace spu::board

namespace spu::imu {

/// What the manufacturer register holds, and the two parts that the device register tells apart.
inline constexpr uint8_t kManufacturerCode = 0xE4;
inline constexpr uint8_t kBmi262 = 8, kBmi282 = 12;
/// Revisions of the first part that set its accelerometer's ranges: the early one, and the two
/// with the wide ranges of the second part.
inline constexpr uint8_t kEarlyRevision = 0x10, kWideRevisionA = 0x21, kWideRevisionB = 0x31;

namespace reg {
inline constexpr uint8_t kManufacturer = 0x00, kDeviceId = 0x01, kRevision = 0x02, kCommand = 0x11,
                         kInterruptMap = 0x14, kFifoControl = 0x16, kRate = 0x17, kFilter = 0x18,
                         kAccelRange = 0x19, kAccelConfig = 0x1A, kGyroRange = 0x1B,
                         kDecimation = 0x1C, kFifoData = 0x2D;
}  // namespace reg

/// The address byte's seven address bits; the address carries no read bit.
inline constexpr uint8_t kAddressMask = 0x7F;

/// Register kFifoControl: frames that raise the interrupt, and whether the FIFO runs.
namespace fifo_control {
inline constexpr base::Field kWatermark{.shift = 0, .width = 6};
inline constexpr base::Bit kEnable{6};
}  // namespace fifo_control

/// Register kRate: the rate code, which sensors sample, and each sensor's duty cycling.
namespace rate {
inline constexpr base::Field kCode{.shift = 0, .width = 4};
inline constexpr base::Field kSelection{.shift = 4, .width = 2};
inline constexpr uint8_t kAccelOnly = 1, kBoth = 2;  // Values of kSelection.
inline constexpr base::Bit kAccelDutyCycle{6}, kGyroDutyCycle{7};
}  // namespace rate

/// Registers kAccelRange and kGyroRange: the range code in the low two bits.
inline constexpr base::Field kRangeCode{.shift = 0, .width = 2};
/// Register kGyroRange: the driver's gyro configuration bits beside the code.
inline constexpr uint8_t kGyroConfiguration = 0x08;
/// Register kFilter: the bits that a new filter code leaves as they were (3, 5, 6 and 7).
inline constexpr uint8_t kFilterKept = 0xE8;

/// Register kDecimation: each sensor's decimation code while it is duty cycled.
namespace decimation {
inline constexpr base::Field kGyro{.shift = 0, .width = 2}, kAccel{.shift = 4, .width = 2};
}

/// One frame of the FIFO, read at kFifoData. An empty FIFO gives frames of kInvalid, kInvalid.
struct [[gnu::packed]] Frame {
  uint8_t header;
  uint8_t flags;
  uint8_t reserved[4];
  base::Le<int16_t> temperature;
  base::Le<int16_t> accel[3];
  base::Le<int16_t> gyro[3];
};
static_assert(sizeof(Frame) == 20 && offsetof(Frame, temperature) == 6 &&
              offsetof(Frame, accel) == 8 && offsetof(Frame, gyro) == 14);

namespace frame {
inline constexpr uint8_t kValid = 0x84, kInvalid = 0x7F;  // Values of `header`.
/// Field `flags`: what the frame holds, and the rate code it was sampled at.
inline constexpr uint8_t kTemperature = 1 << 0, kAccel = 1 << 1, kGyro = 1 << 2;
inline constexpr base::Field kRateTag{.shift = 4, .width = 3};
}  // namespace frame

}  // namespace spu::imu
