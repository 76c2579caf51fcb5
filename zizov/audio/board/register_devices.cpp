// The audio chips' register devices on the board's I2C buses, made at first use: the AD5860 on
// "i2cm1" at 0x08 (8-bit address), on a direct channel of that bus's module.
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/audio/board/devices.h"

namespace audio::board {
namespace {

constexpr uint32_t kI2cm1 = 1;
constexpr uint8_t kHapticsAddress = 0x08;
/// Channel 1 of the module: the pressure sensor, the second compass and the proximity sensor hold
/// the others.
constexpr uint16_t kHapticsChannel = 1;

}  // namespace

KQSMBDevice* RegisterDevice(uint32_t index) {
  switch (index) {
    case spu::io_device::kHaptics:
      return spu::MakeStatic<KQSMBScmDevice, spu::io_device::kHaptics>(
          kI2cm1, kHapticsAddress, kHapticsChannel, KQSMBScmDevice::kNoChannel, spu::kNoPin);
    default:
      return nullptr;
  }
}

}  // namespace audio::board
