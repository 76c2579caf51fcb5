// The test image's commands for the device scenarios: the peripherals of the always-on domain, as
// the sensor hub drives them. A device is initialised by the first command that uses it, so that
// boards without its model boot this image too.
#include "kernel/tests/image/wire/device_commands.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <span>
#include <utility>

#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/thread.h"
#include "kernel/dev/gpio.h"
#include "kernel/dev/i2c.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/random.h"
#include "kernel/dev/report_fifo.h"
#include "kernel/dev/scm/scm.h"
#include "kernel/dev/shim.h"
#include "kernel/dev/shim_fifo.h"
#include "kernel/dev/spmi.h"
#include "kernel/dev/uart.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/tests/image/commands.h"

/// What the scenario reads and writes.
extern "C" [[gnu::used]] constinit std::byte ktest_device_buffer[ktest::wire::kDeviceBufferSize]{};

namespace ktest {
namespace {

using namespace wire;
using Command = DeviceCommand;
using kernel::wire::ExternalInterrupt;

constexpr mrl_power_domain kDomains[] = {{.key = kI2cPowerKey, .power_state = kI2cPowerState}};
constinit mrl_power_manager power_manager({hal::BusAddress(kPowerManagerBase), kPowerManagerSize},
                                          kDomains);

constinit mrl_i2c_controller i2c({
    .base = hal::BusAddress(kI2cBase),
    .name = "i2c0",
    .interrupt = ExternalInterrupt(kI2cLine),
    .clock_divider = 3,
    .timing = {0x60006020, 0x60030020, 0x096004B0, 0x313333A9, 0x927C0},
    .power_manager = &power_manager,
    .power_key = kI2cPowerKey,
    .auto_power = true,
    .timeout = base::Micros(50'000),
    .packet_error_code = true,
});

constinit mrl_spmi_controller spmi({
    .base = hal::BusAddress(kSpmiBase),
    .interrupt = ExternalInterrupt(kSpmiLine),
    .timeout = base::Micros(10'000),
});

constinit mrl_uart uart({.base = hal::BusAddress(kUartBase),
                         .interrupt = ExternalInterrupt(kUartLine)});

constinit std::array<uint32_t, 1> transmit_pool{0x2000}, receive_pool{0x4000};
constinit mrl_shim shim({
    .registers = {hal::BusAddress(kShimBase), kShimSize},
    .number = 0,
    .fifo_count = 8,
    .data_interrupt = ExternalInterrupt(kShimDataLine),
    .event_interrupt = ExternalInterrupt(kShimEventLine),
    .error_interrupt = ExternalInterrupt(kShimErrorLine),
    .transmit_pools = transmit_pool,
    .receive_pools = receive_pool,
});
constinit mrl_shim_fifo shim_transmit({.base = hal::BusAddress(kShimFifoBase),
                                       .shim = &shim,
                                       .direction = mrl_shim_direction::kTransmit,
                                       .index = kShimFifoIndex,
                                       .size = 0x100});
constinit mrl_semaphore shim_data;
constinit mrl_shim_fifo shim_receive({.base = hal::BusAddress(kShimFifoBase),
                                      .shim = &shim,
                                      .direction = mrl_shim_direction::kReceive,
                                      .index = kShimFifoIndex,
                                      .threshold = 16,
                                      .size = 0x100,
                                      .watermark = 16});

constinit mrl_scm_device scm({
    .base = hal::BusAddress(kScmBase),
    .name = "i2cm0",
    .bus = &i2c,
    .bus_kind = mrl_scm_bus_kind::kI2c,
    .channel_count = 8,
    .type1_interrupt = ExternalInterrupt(kScmType1Line),
    .data_interrupt = ExternalInterrupt(kScmDataLine),
    .error_interrupt = ExternalInterrupt(kScmErrorLine),
    .idle_timeout = base::Micros(50'000),
});
/// Select the register, then read one sample and stop.
alignas(64) constinit std::array<uint32_t, 4> scm_program{
    0x100 | kSensorAddress << 1, kSensorRegister, 0x100 | kSensorAddress << 1 | 1,
    0x600 | kSensorSampleBytes};
constexpr uint32_t kScmSamples = 64;
constinit std::atomic<uint32_t> scm_data_events = 0, scm_error_events = 0;

constinit mrl_gpio_controller gpio({
    .registers = {hal::BusAddress(kGpioBase), 0x1000},
    .group_interrupts = {ExternalInterrupt(kGpioFirstLine), ExternalInterrupt(kGpioFirstLine + 1),
                         ExternalInterrupt(kGpioFirstLine + 2),
                         ExternalInterrupt(kGpioFirstLine + 3),
                         ExternalInterrupt(kGpioFirstLine + 4),
                         ExternalInterrupt(kGpioFirstLine + 5),
                         ExternalInterrupt(kGpioFirstLine + 6)},
});
constinit std::atomic<uint32_t> gpio_events = 0;

constinit mrl_random_device random;

constinit mrl_fifo_unit fifo_unit({.base = hal::BusAddress(kFifoUnitBase),
                                   .interrupt = ExternalInterrupt(kFifoUnitLine)});
constinit mrl_report_fifo report_fifo({.base = hal::BusAddress(kReportFifoBase),
                                       .source = kReportFifoSource});

/// Initialises a device once; a failure stops the image.
void Start(mrl_device& device, mrl_argument argument = {}) {
  if (device.is_mapped()) return;
  const MRL_status status = device.Control(MRL_DEV_INIT, argument);
  if (MRL_ST_IS_ERROR(status)) MRL_abort("device init: %x", status);
}

std::span<std::byte> Buffer(uint64_t argument) {
  return std::span(ktest_device_buffer).first(kLength.in(argument));
}

uint64_t WithLength(MRL_status status, size_t length) {
  return kReplyStatus.of(status) | kReplyLength.of(length);
}

uint64_t I2cBlockRead(uint64_t argument) {
  Start(power_manager);
  Start(i2c);
  size_t length = 0;
  const MRL_status status = i2c.BlockRead(kI2cAddress.in(argument), kI2cCommand.in(argument),
                                          ktest_device_buffer, length);
  return WithLength(status, length);
}

uint64_t I2c(Command command, uint64_t argument) {
  Start(power_manager);
  Start(i2c);
  const auto address = kI2cAddress.as<uint8_t>(argument);
  const auto code = kI2cCommand.as<uint8_t>(argument);
  if (command == Command::kI2cBlockWrite) return i2c.BlockWrite(address, code, Buffer(argument));
  return i2c.ReadWithCommand(address, code, Buffer(argument));
}

uint64_t Spmi(Command command, uint64_t argument) {
  Start(spmi);
  const auto slave = kSpmiSlave.as<uint8_t>(argument);
  const auto address = kSpmiAddress.as<uint16_t>(argument);
  switch (command) {
    case Command::kSpmiWrite:
      return spmi.ExtendedWrite(slave, address, Buffer(argument));
    case Command::kSpmiRead:
      return spmi.ExtendedRead(slave, address, Buffer(argument));
    case Command::kSpmiWriteLong:
      return spmi.ExtendedWriteLong(slave, address, Buffer(argument));
    default:
      return spmi.ExtendedReadLong(slave, address, Buffer(argument));
  }
}

void StartUart() {
  if (uart.is_mapped()) return;
  Start(uart);
  if (MRL_ST_IS_ERROR(uart.SetBaudRate(115'200))) MRL_abort("baud rate");
  uart.Enable(mrl_uart::Direction::kReceive, true);
}

/// Reads until `buffer` is full, sleeping while nothing has arrived; gives up after a second.
size_t UartReceive(std::span<std::byte> buffer) {
  size_t taken = 0;
  for (int round = 0; taken < buffer.size() && round < 1000; ++round) {
    taken += uart.Read(buffer.subspan(taken));
    if (taken < buffer.size()) MRL_thread_sleep(base::Micros(1000));
  }
  return taken;
}

uint64_t UartLoopBack(uint64_t argument) {
  StartUart();
  uart.SetLoopBack(true);
  std::array<std::byte, kDeviceBufferSize> sent;
  const std::span<std::byte> data = Buffer(argument);
  std::ranges::copy(data, sent.begin());
  std::ranges::fill(data, std::byte{0});
  // The FIFO holds 16 bytes: send in pieces that the loop can take back.
  size_t received = 0;
  for (size_t at = 0; at < data.size(); at += 16) {
    const size_t piece = std::min<size_t>(16, data.size() - at);
    uart.Write(std::span(sent).subspan(at, piece), true);
    received += UartReceive(data.subspan(at, piece));
  }
  uart.SetLoopBack(false);
  return received;
}

void StartShim() {
  if (shim_receive.is_mapped()) return;
  Start(shim);
  Start(shim_transmit);
  Start(shim_receive);
  MRL_semaphore_init(&shim_data);
}

uint64_t ShimWrite(uint64_t argument) {
  StartShim();
  size_t moved = 0;
  const MRL_status status = shim_transmit.Transfer(MRL_XFER_MEM_TO_DEV, Buffer(argument), moved);
  return WithLength(status, moved);
}

uint64_t ShimRead(uint64_t argument) {
  StartShim();
  const auto callback = [](void*, uint32_t) { MRL_semaphore_signal(&shim_data); };
  MRL_TRY(shim_receive.SetDataCallback({callback, nullptr}));
  MRL_TRY(MRL_semaphore_wait_timeout(&shim_data, base::Micros(100'000)));
  size_t moved = 0;
  const MRL_status status = shim_receive.Transfer(MRL_XFER_DEV_TO_MEM, Buffer(argument), moved);
  return WithLength(status, moved);
}

uint64_t ScmStart(uint64_t period) {
  Start(power_manager);
  Start(i2c);
  Start(scm);
  MRL_TRY(_mrl_scm_send_command(&scm, kScmChannel, {.device_address = kSensorAddress}));
  mrl_scm_channel& channel = *scm.channel(kScmChannel);
  MRL_cache_clean(scm_program.data(), sizeof scm_program);
  MRL_TRY(channel.UseProgram(scm_program));
  static constinit std::array<uint32_t, kScmSamples * kSensorSampleBytes> ring{};
  MRL_TRY(channel.SetBuffer(ring, kSensorSampleBytes, kScmSamples));
  const uint64_t clocks = period * scm.clock_hertz() / 1'000'000;
  MRL_TRY(channel.SetPeriod(true, static_cast<uint32_t>(clocks - 1)));
  // Each event switches the data interrupt off, and nobody switches it on again.
  const auto count = [](void* events) {
    static_cast<std::atomic<uint32_t>*>(events)->fetch_add(1, std::memory_order_relaxed);
  };
  MRL_TRY(channel.SetCallback(mrl_scm_event::kData, {count, &scm_data_events}));
  MRL_TRY(channel.SetCallback(mrl_scm_event::kError, {count, &scm_error_events}));
  return channel.Enable(true);
}

uint64_t ScmRead() {
  uint32_t samples = 0;
  std::span<std::byte> space(ktest_device_buffer);
  while (space.size() >= kSensorSampleBytes) {
    const MRL_status status = _mrl_scm_channel_read(&scm, kScmChannel, space);
    if (status == MRL_ST_EMPTY) break;
    if (MRL_ST_IS_ERROR(status)) return status;
    space = space.subspan(kSensorSampleBytes);
    ++samples;
  }
  return samples;
}

uint64_t GpioWatch(uint64_t argument) {
  Start(gpio);
  gpio_events = 0;
  const mrl_gpio_request request{
      .callback = {[](void*) { gpio_events.fetch_add(1, std::memory_order_relaxed); }, nullptr},
      .debounce = base::Micros(kDebounce.in(argument))};
  const auto type = static_cast<uint32_t>(kernel::gpio_config::Type::kInterruptBothEdges);
  return gpio.Configure(kPin.in(argument), type, &request);
}

uint64_t Random(uint64_t argument) {
  // The device has no registers, and so never counts as mapped.
  static constinit bool started = false;
  if (!std::exchange(started, true)) Start(random);
  MRL_TRY(random.Control(MRL_RANDOM_LOCK));
  const MRL_status status = random.Generate(Buffer(argument));
  MRL_TRY(random.Control(MRL_RANDOM_UNLOCK));
  return status;
}

uint64_t ReportTransfer(mrl_transfer_kind kind, uint64_t argument) {
  Start(fifo_unit);
  Start(report_fifo, &fifo_unit);
  size_t moved = 0;
  const MRL_status status = kWait.in(argument)
                                ? report_fifo.TransferBlocking(kind, Buffer(argument), moved)
                                : report_fifo.Transfer(kind, Buffer(argument), moved);
  return WithLength(status, moved);
}

uint64_t OrphanLine(uint64_t line) {
  const mrl_interrupt_id id = ExternalInterrupt(line);
  MRL_TRY(MRL_dev_wrapper_icu.AttachAndEnable(id, {[](void*) {}, nullptr}));
  return MRL_dev_wrapper_icu.Attach(id, {});
}

uint64_t RunCommand(uint8_t command, uint64_t argument) {
  switch (const auto which = static_cast<Command>(command)) {
    case Command::kI2cBlockWrite:
    case Command::kI2cRead:
      return I2c(which, argument);
    case Command::kI2cBlockRead:
      return I2cBlockRead(argument);
    case Command::kSpmiWrite:
    case Command::kSpmiRead:
    case Command::kSpmiWriteLong:
    case Command::kSpmiReadLong:
      return Spmi(which, argument);
    case Command::kUartLoopBack:
      return UartLoopBack(argument);
    case Command::kUartSend:
      StartUart();
      return uart.Write(Buffer(argument), true);
    case Command::kUartReceive:
      StartUart();
      return UartReceive(Buffer(argument));
    case Command::kUartReceiveTrigger:
      StartUart();
      return uart.Control(MRL_UART_SET_RECEIVE_TRIGGER, argument);
    case Command::kShimWrite:
      return ShimWrite(argument);
    case Command::kShimRead:
      return ShimRead(argument);
    case Command::kScmStart:
      return ScmStart(argument);
    case Command::kScmRead:
      return ScmRead();
    case Command::kScmStop:
      return _mrl_scm_channel_stop(&scm, kScmChannel);
    case Command::kScmEvents:
      return kScmData.of(scm_data_events.load(std::memory_order_relaxed)) |
             kScmErrors.of(scm_error_events.load(std::memory_order_relaxed));
    case Command::kGpioWatch:
      return GpioWatch(argument);
    case Command::kGpioEvents:
      return gpio_events.load(std::memory_order_relaxed);
    case Command::kRandom:
      return Random(argument);
    case Command::kOrphanLine:
      return OrphanLine(argument);
    case Command::kReportWrite:
      return ReportTransfer(MRL_XFER_MEM_TO_DEV, argument);
    case Command::kReportRead:
      return ReportTransfer(MRL_XFER_DEV_TO_MEM, argument);
  }
  MRL_abort("no device command %u", command);
}

}  // namespace

constinit const CommandGroup kDeviceCommands{.run = RunCommand};

}  // namespace ktest
