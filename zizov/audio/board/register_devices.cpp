// The audio chips' register devices on the board's I2C buses, made at first use, each on a direct
// channel of its bus's module: the AD5860 on "i2cm1" at 0x08 and the codec on "i2cm0" at 0x4A
// (8-bit addresses), and the speaker amplifiers "arc " and "btm " on "i2cm1" at 0x42 and 0x40.
// The codec's and the amplifiers' registers have 32-bit addresses: their drivers order the bytes.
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

/// The amplifiers share the AD5860's channel: every use of it is one synchronous transfer.
constexpr uint8_t kFirstAmplifierAddress = 0x42, kSecondAmplifierAddress = 0x40;
constexpr spu::bus::SMBConfiguration kAmplifierBus{.address_bytes = 4, .data_bytes = 4};

constexpr uint32_t kI2cm0 = 0;
constexpr uint8_t kCodecAddress = 0x4A;
/// The light sensor and the first compass hold channels 4 to 7 of the module.
constexpr uint16_t kCodecChannel = 0;
constexpr spu::bus::SMBConfiguration kCodecBus{.address_bytes = 4, .data_bytes = 4};

}  // namespace

KQSMBDevice* RegisterDevice(uint32_t index) {
  switch (index) {
    case spu::io_device::kHaptics:
      return spu::MakeStatic<KQSMBScmDevice, spu::io_device::kHaptics>(
          kI2cm1, kHapticsAddress, kHapticsChannel, KQSMBScmDevice::kNoChannel, spu::kNoPin);
    case spu::io_device::kFirstAmplifier:
      return spu::MakeStatic<KQSMBScmDevice, spu::io_device::kFirstAmplifier>(
          kI2cm1, kFirstAmplifierAddress, kHapticsChannel, KQSMBScmDevice::kNoChannel, spu::kNoPin,
          kAmplifierBus);
    case spu::io_device::kSecondAmplifier:
      return spu::MakeStatic<KQSMBScmDevice, spu::io_device::kSecondAmplifier>(
          kI2cm1, kSecondAmplifierAddress, kHapticsChannel, KQSMBScmDevice::kNoChannel, spu::kNoPin,
          kAmplifierBus);
    case spu::io_device::kCodec:
      return spu::MakeStatic<KQSMBScmDevice, spu::io_device::kCodec>(
          kI2cm0, kCodecAddress, kCodecChannel, KQSMBScmDevice::kNoChannel, spu::kNoPin, kCodecBus);
    default:
      return nullptr;
  }
}

}  // namespace audio::board
