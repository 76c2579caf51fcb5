#include "rig/hosts/aop/aop_board.h"

#include <array>

#include "kernel/dev/wire/gpio.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "zizov/wire/board.h"
#include "zizov/wire/buses.h"
#include "zizov/wire/imu.h"
#include "zizov/wire/light.h"
#include "zizov/wire/proximity.h"
#include "zizov/wire/touch.h"

namespace rig {
namespace {

CoprocessorLayout Layout() {
  return {.image = {.name = "aopfw",
                    .load_address = 0x2'0000'0000,
                    .ram_size = 8 * base::kMiB,
                    .virtual_base = kernel::wire::kImageOffset},
          .wrapper_base = spu::board::kWrapperBase,
          .cpu_control_base = spu::board::kCpuControlBase};
}

}  // namespace

AopBoard::AopBoard(Board& board, const Fitting& fitting)
    : peripherals_(board),
      buses_(board),
      imu_(board, world_),
      magnetometer_(board, world_),
      proximity_(board),
      light_(board),
      touch_(board, peripherals_.uart(spu::touch::board::kUart)),
      coprocessor_(board, Layout()),
      hub_(coprocessor_.host()) {
  buses_.Connect(coprocessor_.wrapper());
  if (fitting.imu) ConnectImu();
  ConnectMagnetometer();
  ConnectProximity();
  ConnectLight();
  ConnectTouch();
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

/// The proximity sensor on I2C bus 1. Its pin signals a result to the module's program channel,
/// and carries the gate pulse of the oscillator trim the other way.
void AopBoard::ConnectProximity() {
  namespace prox = spu::proximity::board;
  GpioController& gpio = peripherals_.gpio(0);
  gpio.Connect(prox::kInterruptPin, proximity_.interrupt());
  proximity_.ListenToPin(gpio.wire(prox::kInterruptPin));
  buses_.scm(prox::kScm)
      .ConnectTrigger(prox::kProgramChannel, gpio.peripheral_input(prox::kInterruptPin));
  buses_.i2c(prox::kScm).Attach(prox::kAddress >> 1, proximity_);
}

/// The light sensor on I2C bus 0; the end of each integration starts the module's program.
void AopBoard::ConnectLight() {
  namespace als = spu::light::board;
  GpioController& gpio = peripherals_.gpio(0);
  gpio.Connect(als::kInterruptPin, light_.interrupt());
  buses_.scm(als::kScm).ConnectTrigger(als::kProgramChannel,
                                       gpio.peripheral_input(als::kInterruptPin));
  buses_.i2c(als::kScm).Attach(als::kAddress >> 1, light_);
}

/// The touch controller's wake lines; its serial line is the UART's far end.
void AopBoard::ConnectTouch() {
  namespace board = spu::touch::board;
  peripherals_.gpio(0).Connect(board::kTransmitWakePin, touch_.transmit_wake());
  peripherals_.gpio(0).Connect(board::kReceiveWakePin, touch_.receive_wake());
  coprocessor_.wrapper().Connect(
      kernel::wire::ExternalInterrupt(spu::board::kUartLines[board::kUart]),
      peripherals_.uart(board::kUart).interrupt());
}

void AopBoard::Boot() {
  peripherals_.LosePower();
  hub_.Reset();
  coprocessor_.Boot();
  hub_.AwaitEndpoints();
}

}  // namespace rig
