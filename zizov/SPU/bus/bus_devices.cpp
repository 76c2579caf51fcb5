#include "zizov/SPU/bus/bus_devices.h"

#include <array>

#include "kernel/dev/i2c.h"
#include "kernel/dev/shim.h"
#include "kernel/dev/spi.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/SCMController.h"
#include "zizov/SPU/service/descriptor.h"
#include "zizov/SPU/service/log.h"
#include "zizov/wire/buses.h"

namespace spu::bus {
namespace {

namespace board = spu::board;
using kernel::wire::ExternalInterrupt;

constexpr mrl_i2c_config I2cConfig(uint32_t index) {
  return {.base = hal::BusAddress(board::kI2cMasterBases[index]),
          .name = index == 0 ? "i2c0" : "i2c1",
          .interrupt = ExternalInterrupt(board::kI2cMasterLines[index]),
          .clock_divider = 3,
          .timing = {0x60006020, 0x60030020, 0x096004B0, 0x313333A9, 0x927C0},
          .timeout = base::Micros(10'000)};
}
constexpr mrl_i2c_config kI2cConfigs[] = {I2cConfig(0), I2cConfig(1)};
constinit mrl_i2c_controller i2c_masters[] = {mrl_i2c_controller(kI2cConfigs[0]),
                                              mrl_i2c_controller(kI2cConfigs[1])};
constinit mrl_spi_controller spi_master({hal::BusAddress(board::kSpiMasterBase),
                                         board::kSpiMasterSize},
                                        {.clock_hertz = 24'000'000, .idle_microseconds = 1});

constexpr mrl_scm_config ScmConfig(uint32_t index, mrl_device* bus) {
  return {.base = hal::BusAddress(board::kScmBases[index]),
          .name = board::kScmNames[index],
          .bus = bus,
          .bus_kind = index < 2 ? mrl_scm_bus_kind::kI2c : mrl_scm_bus_kind::kSpi,
          .channel_count = board::kScmChannels,
          .type1_interrupt = ExternalInterrupt(board::ScmLine(index, 0)),
          .data_interrupt = ExternalInterrupt(board::ScmLine(index, 1)),
          .error_interrupt = ExternalInterrupt(board::ScmLine(index, 2)),
          .idle_timeout = base::Micros(50'000)};
}
constexpr mrl_scm_config kScmConfigs[] = {ScmConfig(0, &i2c_masters[0]),
                                          ScmConfig(1, &i2c_masters[1]), ScmConfig(2, &spi_master)};
constinit mrl_scm_device scms[] = {mrl_scm_device(kScmConfigs[0]), mrl_scm_device(kScmConfigs[1]),
                                   mrl_scm_device(kScmConfigs[2])};

constinit std::array<uint32_t, 1> transmit_pool{0x1000}, receive_pool{0x1000};
constinit mrl_shim dma({
    .registers = {hal::BusAddress(board::kDmaBase), board::kDmaSize},
    .number = 0,
    .fifo_count = 1,
    .data_interrupt = ExternalInterrupt(board::kDmaLines[0]),
    .event_interrupt = ExternalInterrupt(board::kDmaLines[1]),
    .error_interrupt = ExternalInterrupt(board::kDmaLines[2]),
    .transmit_pools = transmit_pool,
    .receive_pools = receive_pool,
});

constinit mrl_spmi_controller spmi({.base = hal::BusAddress(board::kSpmiBase),
                                    .interrupt = ExternalInterrupt(board::kSpmiLine),
                                    .timeout = base::Micros(20'000)});

void Require(MRL_status status) { SPU_ASSERT_VALUE(!MRL_ST_IS_ERROR(status), status); }

}  // namespace

/// A module powers its bus master as it starts, so the I2C masters come up just before theirs.
void StartScmDevices() {
  for (mrl_i2c_controller& master : i2c_masters) Require(MRL_dev_control(&master, MRL_DEV_INIT));
  for (size_t index = 0; index < 2; ++index) Require(MRL_dev_control(&scms[index], MRL_DEV_INIT));
}

void StartBusMasters() {
  Require(MRL_dev_control(&spi_master, MRL_DEV_INIT));
  Require(MRL_dev_control(&scms[2], MRL_DEV_INIT));
}

void StartDmaDevice() { Require(MRL_dev_control(&dma, MRL_DEV_INIT)); }

void StartSpmi() { Require(MRL_dev_control(&spmi, MRL_DEV_INIT)); }

void RegisterCrashSections() {
  for (const size_t index : {2, 0, 1}) Require(_mrl_scm_register_crashlog(&scms[index]));
}

mrl_scm_device& ScmDevice(uint32_t index) { return scms[index % std::size(scms)]; }

SPISCMController& MotionSpiController() {
  static constinit SPISCMController* controller = nullptr;
  if (controller == nullptr) controller = spu::MakeStatic<SPISCMController>(scms[2], false);
  return *controller;
}

mrl_spmi_controller& Spmi() { return spmi; }

}  // namespace spu::bus

I2CSCMController* spu::BoardScmController(uint32_t index) {
  static constinit std::array<I2CSCMController*, 2> controllers{};
  if (index >= controllers.size()) return nullptr;
  if (controllers[index] == nullptr) {
    // A bus that timed out is set up again before its next transfer.
    controllers[index] = index == 0 ? spu::MakeStatic<I2CSCMController, 0>(bus::ScmDevice(0), true)
                                    : spu::MakeStatic<I2CSCMController, 1>(bus::ScmDevice(1), true);
  }
  return controllers[index];
}
