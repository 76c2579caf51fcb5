/*
 * Builds the always-on processor's bus devices in the constructor, then hands their interrupt
 * lines to the wrapper in Connect. The control modules hold plain pointers to the I2C masters that
 * this object owns, so construction order matters. Board constants supply the base addresses and
 * line numbers.
 */
#include "rig/devices/aop/buses.h"

#include "kernel/dev/wire/interrupt_id.h"
#include "zizov/wire/buses.h"

namespace rig {
namespace {

namespace board = spu::board;
using kernel::wire::ExternalInterrupt;

}  // namespace

AopBuses::AopBuses(Board& board)
    : spi_master_(board::kSpiMasterSize),
      dma_(board, "aop dma", board::kDmaBase, board::kDmaSize),
      spmi_(board, "aop spmi", board::kSpmiBase),
      temperature_chip_(board) {
  for (size_t index = 0; index < 2; ++index) {
    i2c_masters_[index] = std::make_unique<I2cMaster>(board, index == 0 ? "aop i2c0" : "aop i2c1",
                                                      board::kI2cMasterBases[index]);
  }
  i2c_masters_[2] = std::make_unique<I2cMaster>(board, "aop i2c2", board::kControllerMasterBase);
  // The SPI master is mapped as plain storage, so it has no interrupt line to connect below.
  board.bus().AddDevice("aop spi0 master", board::kSpiMasterBase, board::kSpiMasterSize,
                        spi_master_);
  // This loop must follow the creation of the masters, because it takes their addresses. Modules 0
  // and 1 get the master of the same index; module 2 gets null, since the third I2C master is not
  // behind a module.
  for (size_t index = 0; index < scms_.size(); ++index) {
    I2cMaster* master = index < 2 ? i2c_masters_[index].get() : nullptr;
    scms_[index] =
        std::make_unique<Scm>(board, board::kScmNames[index], board::kScmBases[index], master);
  }
  // Reaches through the first master, which must exist by now.
  i2c(0).Attach(kTemperatureChipAddress, temperature_chip_);
}

void AopBuses::Connect(Wrapper& wrapper) {
  // Each module has three lines, numbered 0 for type 1, 1 for data and 2 for error; swapping two
  // would send an interrupt to the wrong handler.
  for (uint32_t index = 0; index < scms_.size(); ++index) {
    wrapper.Connect(ExternalInterrupt(board::ScmLine(index, 0)), scms_[index]->type1_interrupt());
    wrapper.Connect(ExternalInterrupt(board::ScmLine(index, 1)), scms_[index]->data_interrupt());
    wrapper.Connect(ExternalInterrupt(board::ScmLine(index, 2)), scms_[index]->error_interrupt());
  }
  for (uint32_t index = 0; index < 2; ++index)
    wrapper.Connect(ExternalInterrupt(board::kI2cMasterLines[index]),
                    i2c_masters_[index]->interrupt());
  wrapper.Connect(ExternalInterrupt(board::kControllerMasterLine), i2c_masters_[2]->interrupt());
  wrapper.Connect(ExternalInterrupt(board::kDmaLines[0]), dma_.data_interrupt());
  wrapper.Connect(ExternalInterrupt(board::kDmaLines[1]), dma_.event_interrupt());
  wrapper.Connect(ExternalInterrupt(board::kDmaLines[2]), dma_.error_interrupt());
  wrapper.Connect(ExternalInterrupt(board::kSpmiLine), spmi_.interrupt());
}

}  // namespace rig
