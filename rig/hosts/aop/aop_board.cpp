#include "rig/hosts/aop/aop_board.h"

#include <array>

#include "kernel/dev/wire/gpio.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "rig/board/failure.h"
#include "zizov/wire/audio_soc.h"
#include "zizov/wire/barometer.h"
#include "zizov/wire/board.h"
#include "zizov/wire/buses.h"
#include "zizov/wire/imu.h"
#include "zizov/wire/light.h"
#include "zizov/wire/magnetometer.h"
#include "zizov/wire/proximity_sensor.h"
#include "zizov/wire/smc.h"
#include "zizov/wire/spmi_links.h"
#include "zizov/wire/status.h"
#include "zizov/wire/touch.h"
#include "zizov/wire/trelk.h"
#include "zizov/wire/zerith.h"

namespace rig {
namespace {

CoprocessorLayout Layout(const AopBoard::Fitting& fitting) {
  return {.image = {.name = fitting.image,
                    .load_address = 0x2'0000'0000,
                    .ram_size = 8 * base::kMiB,
                    .virtual_base = kernel::wire::kImageOffset,
                    .aidr = fitting.aidr},
          .wrapper_base = spu::board::kWrapperBase,
          .cpu_control_base = spu::board::kCpuControlBase};
}

}  // namespace

AopBoard::AopBoard(Board& board) : AopBoard(board, Fitting{.imu = true}) {}

AopBoard::AopBoard(Board& board, const Fitting& fitting)
    : peripherals_(board),
      buses_(board),
      audio_soc_(board),
      trelk_(board),
      imu_(board, world_),
      magnetometer_(board, world_),
      ranging_chip_(board),
      modem_(board, buses_.spmi()),
      bluetooth_(board, buses_.spmi()),
      barometer_(board),
      second_magnetometer_(board, world_),
      proximity_(board),
      light_(board),
      touch_(board, peripherals_.uart(spu::touch::board::kUart)),
      coprocessor_(board, Layout(fitting)),
      hub_(coprocessor_.host()),
      smc_(board, coprocessor_.wrapper()) {
  buses_.Connect(coprocessor_.wrapper());
  ConnectAudio();
  if (fitting.imu) ConnectImu();
  ConnectMagnetometer();
  ConnectBarometer();
  ConnectRangingChip();
  ConnectProximity();
  ConnectLight();
  ConnectTouch();
  board.AtEnd(this, [this] {
    if (Serving()) CheckStackSpare();
  });
  buses_.spmi().Attach(spu::wire::spmi_link::kBasebandSlave, modem_);
  buses_.spmi().Attach(spu::wire::spmi_link::kBluetoothSlave, bluetooth_);
  // No folio cover (its hall sensors read low at a magnet), and both face-depth modules plugged.
  for (const uint16_t pin : {spu::board::kAttachHallPin, spu::board::kCoverHallPin})
    peripherals_.gpio(0).Drive(pin, true);
  for (const uint16_t pin : {spu::board::kProjectorPin, spu::board::kInfraredPin})
    peripherals_.gpio(0).Drive(pin, false);
  // Each GPIO block has its groups' lines, eight lines a block.
  for (uint32_t block = 0; block < 2; ++block) {
    for (uint32_t group = 0; group < kernel::wire::gpio::kGroupCount; ++group) {
      coprocessor_.wrapper().Connect(
          kernel::wire::ExternalInterrupt(spu::board::GpioGroupLine(block, group)),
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
  buses_.i2c(0).Attach(Cs42l77::kAddress, audio_soc_.codec());
  buses_.i2c(1).Attach(kBottomAmpAddress, bottom_amp_);
  buses_.i2c(1).Attach(kActuatorAmpAddress, actuator_amp_);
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
  wrapper.Connect(kernel::wire::ExternalInterrupt(spu::trelk::kParkingLine),
                  trelk_.window().parking_interrupt());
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

/// The compass on I2C bus 0; its interrupt starts the program channel of the bus's module.
void AopBoard::ConnectMagnetometer() {
  namespace chip = spu::magnetometer;
  GpioController& gpio = peripherals_.gpio(0);
  gpio.Connect(chip::kInterruptPin, magnetometer_.interrupt());
  buses_.scm(chip::kScm)
      .ConnectTrigger(chip::kProgramChannel, gpio.peripheral_input(chip::kInterruptPin));
  buses_.i2c(chip::kScm).Attach(chip::kAddress, magnetometer_);
}

/// The ranging chip shares the motion sensor's SPI module; its interrupt also triggers the receive
/// channel, and it listens to the sync pin's level.
void AopBoard::ConnectRangingChip() {
  namespace zerith = spu::board::zerith;
  GpioController& gpio = peripherals_.gpio(0);
  gpio.Connect(zerith::kInterruptPin, ranging_chip_.interrupt());
  buses_.scm(spu::board::kImuScm)
      .ConnectTrigger(zerith::kReceiveChannel, gpio.peripheral_input(zerith::kInterruptPin));
  buses_.scm(spu::board::kImuScm).AttachSpi(zerith::kChipSelect, ranging_chip_);
  gpio.wire(zerith::kSyncPin).Connect([this](bool level) { ranging_chip_.OnSync(level); });
}

/// It takes the first one's place and its interrupt pin, which then starts the program channel of
/// the second bus's module.
void AopBoard::FitSecondMagnetometer() {
  namespace chip = spu::second_magnetometer;
  buses_.i2c(spu::magnetometer::kScm).Detach(spu::magnetometer::kAddress);
  GpioController& gpio = peripherals_.gpio(0);
  gpio.Connect(chip::kInterruptPin, second_magnetometer_.interrupt());
  buses_.scm(chip::kScm)
      .ConnectTrigger(chip::kProgramChannel, gpio.peripheral_input(chip::kInterruptPin));
  buses_.i2c(chip::kScm).Attach(chip::kAddress, second_magnetometer_);
}

/// The barometer on I2C bus 1; its interrupt starts the read program's channel.
void AopBoard::ConnectBarometer() {
  namespace baro = spu::barometer;
  GpioController& gpio = peripherals_.gpio(0);
  gpio.Connect(baro::kInterruptPin, barometer_.interrupt());
  buses_.scm(baro::kScm)
      .ConnectTrigger(baro::kReadChannel, gpio.peripheral_input(baro::kInterruptPin));
  buses_.i2c(baro::kScm).Attach(baro::kAddress, barometer_);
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

void AopBoard::FitProximityOnBus2() {
  namespace prox = spu::proximity::board;
  buses_.i2c(prox::kScm).Detach(prox::kAddress >> 1);
  buses_.i2c(2).Attach(prox::kAddress >> 1, proximity_);
  proximity_.FitActiveLow();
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

AopBoard::~AopBoard() { coprocessor_.core().board().DropEndCheck(this); }

bool AopBoard::Serving() {
  const Core::State state = coprocessor_.core().state();
  const bool up = state == Core::State::kRunning || state == Core::State::kWaiting;
  return up && host().management().is_running();
}

void AopBoard::CheckStackSpare() {
  constexpr uint64_t kSpareShare = 4;
  const MemoryUse use = coprocessor_.MeasureMemoryUse(kTableSize);
  std::string crowded;
  for (const MemoryUse::Stack& stack : use.stacks) {
    if (stack.used > stack.size - stack.size / kSpareShare) {
      crowded += Format(" %s %lu of %lu;", stack.owner.c_str(), stack.used, stack.size);
    }
  }
  if (!crowded.empty()) Fail("stacks with less than a quarter unused:%s", crowded.c_str());
}

void AopBoard::Boot() {
  peripherals_.LosePower();
  hub_.Reset();
  coprocessor_.Boot();
  hub_.AwaitEndpoints();
  if (connect_smc_) ConnectSmc();
}

}  // namespace rig

namespace rig {

void AopBoard::ConnectSmc() {
  constexpr uint32_t kSmcControl = 4;  // On "misc".
  constexpr uint32_t kSmcService = 0x1000000E;
  constexpr uint32_t kRingSize = 0x1000;
  const HostBuffer transmit = host().Allocate(kRingSize);
  const HostBuffer receive = host().Allocate(kRingSize);
  spu::smc::LinkRecord record{};
  record.doorbell_address = spu::smc::kDoorbellPage;
  record.doorbell_value = 1;
  record.transmit_address = transmit.address;
  record.transmit_size = kRingSize;
  record.interrupt = SmcPeer::kInterruptLine;
  record.receive_address = receive.address;
  record.receive_size = kRingSize;
  const auto bytes = base::BytesOf(record);
  if (hub_.SetProperty("misc", kSmcControl, spu::smc::property::kLink, bytes).status != spu::kOk)
    Fail("the hub refused the smc endpoint's placement");
  smc_.Place(transmit.address, kRingSize, receive.address, kRingSize, kSmcService);
  const std::byte on[] = {std::byte{1}};
  if (hub_.SetProperty("misc", kSmcControl, spu::smc::property::kStart, on).status != spu::kOk)
    Fail("the hub did not start the smc endpoint");
  smc_.AnnounceReady();
}

}  // namespace rig
