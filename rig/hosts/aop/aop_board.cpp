#include "rig/hosts/aop/aop_board.h"

#include <array>

#include "kernel/dev/wire/gpio.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "zizov/wire/audio_soc.h"
#include "zizov/wire/board.h"
#include "zizov/wire/buses.h"
#include "zizov/wire/imu.h"

namespace rig {
namespace {

CoprocessorLayout Layout(const char* image) {
  return {.image = {.name = image,
                    .load_address = 0x2'0000'0000,
                    .ram_size = 8 * base::kMiB,
                    .virtual_base = kernel::wire::kImageOffset},
          .wrapper_base = spu::board::kWrapperBase,
          .cpu_control_base = spu::board::kCpuControlBase};
}

}  // namespace

AopBoard::AopBoard(Board& board) : AopBoard(board, Fitting{.imu = true}) {}

AopBoard::AopBoard(Board& board, const Fitting& fitting)
    : peripherals_(board),
      buses_(board),
      audio_soc_(board),
      imu_(board, world_),
      magnetometer_(board, world_),
      coprocessor_(board, Layout(fitting.image)),
      hub_(coprocessor_.host()) {
  buses_.Connect(coprocessor_.wrapper());
  ConnectAudio();
  if (fitting.imu) ConnectImu();
  ConnectMagnetometer();
  // Each GPIO block has its groups' lines from 40 on, eight lines a block.
  for (uint32_t block = 0; block < 2; ++block) {
    for (uint32_t group = 0; group < kernel::wire::gpio::kGroupCount; ++group) {
      coprocessor_.wrapper().Connect(kernel::wire::ExternalInterrupt(40 + 8 * block + group),
                                     peripherals_.gpio(block).interrupt(group));
    }
  }
  // What the loader gives the random-number device: a seed, the chip's identity and a nonce.
  std::array<uint64_t, 4> seed;
  for (uint64_t& word : seed) word = board.random()();
  coprocessor_.loader().PatchBytes("PRNG", std::as_bytes(std::span(seed)));
  coprocessor_.loader().Patch("ECID", 0x0A0F'0000'1234'5678);
  coprocessor_.loader().Patch("NONC", board.random()());
}

void AopBoard::ConnectAudio() {
  namespace soc = spu::audio_soc;
  buses_.i2c(1).Attach(AudioSoc::kAd5860Address, audio_soc_.ad5860());
  Wrapper& wrapper = coprocessor_.wrapper();
  wrapper.Connect(kernel::wire::ExternalInterrupt(soc::kShimLines[0]),
                  audio_soc_.shim().data_interrupt());
  wrapper.Connect(kernel::wire::ExternalInterrupt(soc::kShimLines[1]),
                  audio_soc_.shim().event_interrupt());
  wrapper.Connect(kernel::wire::ExternalInterrupt(soc::kShimLines[2]),
                  audio_soc_.shim().error_interrupt());
  wrapper.Connect(kernel::wire::ExternalInterrupt(soc::kMicDmaLines[0]),
                  audio_soc_.mic_dma().data_interrupt());
  wrapper.Connect(kernel::wire::ExternalInterrupt(soc::kMicDmaLines[1]),
                  audio_soc_.mic_dma().event_interrupt());
  wrapper.Connect(kernel::wire::ExternalInterrupt(soc::kMicDmaLines[2]),
                  audio_soc_.mic_dma().error_interrupt());
}

/// The motion sensor's interrupt is a GPIO pin that also triggers the module's program channel.
void AopBoard::ConnectImu() {
  GpioController& gpio = peripherals_.gpio(spu::board::kImuInterruptBlock);
  gpio.Connect(spu::board::kImuInterruptPin, imu_.interrupt());
  buses_.scm(spu::board::kImuScm)
      .ConnectTrigger(spu::board::kImuProgramChannel,
                      gpio.peripheral_input(spu::board::kImuInterruptPin));
  buses_.scm(spu::board::kImuScm).AttachSpi(spu::board::kImuChipSelect, imu_);
}

/// The compass on I2C bus 0; its interrupt, GPIO 31, starts channel 6 of the bus's module.
void AopBoard::ConnectMagnetometer() {
  constexpr uint32_t kPin = 31, kProgramChannel = 6;
  GpioController& gpio = peripherals_.gpio(0);
  gpio.Connect(kPin, magnetometer_.interrupt());
  buses_.scm(0).ConnectTrigger(kProgramChannel, gpio.peripheral_input(kPin));
  buses_.i2c(0).Attach(Magnetometer::kAddress, magnetometer_);
}

void AopBoard::Boot() {
  peripherals_.LosePower();
  hub_.Reset();
  coprocessor_.Boot();
  hub_.AwaitEndpoints();
}

}  // namespace rig
