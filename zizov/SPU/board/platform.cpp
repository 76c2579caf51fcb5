// The board's devices, as constant records, and the order in which start-up powers them.
#include "zizov/SPU/board/platform.h"

#include <array>

#include "kernel/core/vm.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "zizov/SPU/board/wake_controls.h"
#include "zizov/SPU/bus/bus_devices.h"
#include "zizov/SPU/service/log.h"
#include "zizov/wire/board.h"

namespace spu {
namespace {

namespace board = spu::board;

template <size_t... kIndex>
constexpr auto DomainTable(std::index_sequence<kIndex...>) {
  return std::array{board::DomainRow(kIndex)...};
}
constexpr auto kDomains = DomainTable(std::make_index_sequence<std::size(board::kDomainKeys)>());

constinit mrl_power_manager power_manager{
    {hal::BusAddress(board::kPowerManagerBase), board::kPowerManagerSize}, kDomains};

constexpr mrl_gpio_config GpioConfig(uint32_t block) {
  mrl_gpio_config config{
      .registers = {hal::BusAddress(board::kGpioBase[block]), kernel::wire::gpio::kWindowSize}};
  for (uint32_t group = 0; group < config.group_interrupts.size(); ++group)
    config.group_interrupts[group] =
        kernel::wire::ExternalInterrupt(board::GpioGroupLine(block, group));
  return config;
}
constexpr mrl_gpio_config kGpioConfigs[] = {GpioConfig(0), GpioConfig(1)};
constinit mrl_gpio_controller gpio_blocks[] = {mrl_gpio_controller(kGpioConfigs[0]),
                                               mrl_gpio_controller(kGpioConfigs[1])};

constexpr mrl_wake_gate_config WakeConfig(const char* name, uint32_t key) {
  return {.name = name,
          .request_window = {hal::BusAddress(board::kWakeControlBase), board::kWindowSize},
          .request_offset = board::kWakeRequestOffset,
          .request_mask = 1u << board::kWakeBitOf(key),
          .status_window = {hal::BusAddress(board::kWakeControlBase), board::kWindowSize},
          .status_offset = board::kWakeStatusOffset,
          .status_mask = 1u << board::kWakeBitOf(key),
          .expected_status = 1,
          .poll_interval = base::Micros(50)};
}
constexpr mrl_wake_gate_config kWakeConfigs[] = {WakeConfig("aon", wake_control::kAlwaysOn),
                                                 WakeConfig("dram", wake_control::kDram),
                                                 WakeConfig("ap", wake_control::kHostApp)};
constinit mrl_wake_gate wake_gates[] = {
    mrl_wake_gate(kWakeConfigs[0]), mrl_wake_gate(kWakeConfigs[1]), mrl_wake_gate(kWakeConfigs[2])};

constinit mrl_random_device random_device{};

constexpr mrl_uart_config UartConfig(uint32_t index) {
  return {.base = hal::BusAddress(board::kUartBases[index]),
          .interrupt = kernel::wire::ExternalInterrupt(board::kUartLines[index]),
          .clock_selection = 13};
}
constexpr mrl_uart_config kUartConfigs[] = {UartConfig(0), UartConfig(1), UartConfig(2)};
constinit mrl_uart uarts[] = {mrl_uart(kUartConfigs[0]), mrl_uart(kUartConfigs[1]),
                              mrl_uart(kUartConfigs[2])};

void Require(MRL_status status) { SPU_ASSERT_VALUE(!MRL_ST_IS_ERROR(status), status); }

void SetDomains(std::initializer_list<uint32_t> keys, mrl_domain_state state) {
  for (const uint32_t key : keys) Require(power_manager.SetState(key, state));
}

}  // namespace

namespace wake_control {

mrl_wake_gate& Gate(uint32_t key) {
  switch (key) {
    case kAlwaysOn:
      return wake_gates[0];
    case kDram:
      return wake_gates[1];
    default:
      return wake_gates[2];
  }
}

}  // namespace wake_control

namespace platform {

mrl_power_manager& PowerManager() { return power_manager; }
mrl_gpio_controller& GpioBlock(uint32_t index) { return gpio_blocks[index & 1]; }
mrl_uart& Uart(uint32_t index) { return uarts[index % std::size(uarts)]; }

void StartDevices() {
  using enum mrl_domain_state;
  Require(MRL_dev_control(&power_manager, MRL_DEV_INIT));
  Require(power_manager.SetStateOption(7, true));
  Require(MRL_dev_control(&wake_gates[0], MRL_DEV_INIT, nullptr));
  Require(MRL_dev_control(&wake_gates[1], MRL_DEV_INIT, &wake_gates[0]));
  Require(MRL_dev_control(&wake_gates[2], MRL_DEV_INIT, &wake_gates[0]));
  Require(MRL_dev_control(&gpio_blocks[0], MRL_DEV_INIT));
  SetDomains({11, 12}, kOn);
  bus::StartScmDevices();
  SetDomains({49, 74}, kOn);
  bus::StartBusMasters();
  SetDomains({77, 1, 2, 3}, kOn);
  for (mrl_uart& uart : uarts) Require(MRL_dev_control(&uart, MRL_DEV_INIT));
  SetDomains({1, 2, 3}, kOff);
  bus::StartDmaDevice();
  for (const uint32_t key : {21, 22}) {
    Require(power_manager.SetState(key, kOff));
    Require(power_manager.SetAuxiliaryValue(key, 0));
  }
  SPU_ASSERT(static_cast<bool>(
      MRL_vm_map_device(hal::BusAddress(board::kSpareWindow), board::kWindowSize)));
  SetDomains({90, 62}, kOn);
  Require(MRL_dev_control(&gpio_blocks[1], MRL_DEV_INIT));
  bus::StartSpmi();
  Require(MRL_dev_control(&random_device, MRL_DEV_INIT));
  bus::RegisterCrashSections();
}

}  // namespace platform
}  // namespace spu

mrl_random_device& SPU_random_device() { return spu::random_device; }
