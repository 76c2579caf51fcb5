#include "kernel/dev/spi.h"

#include "kernel/dev/support.h"
#include "kernel/dev/wire/spi.h"

namespace spi = kernel::wire::spi;

MRL_status mrl_spi_controller::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                         mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init(argument.pointer<const mrl_spi_parameters>());
    case MRL_DEV_REINIT:
      ResetFifos();
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      WriteIdleTime();
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

MRL_status mrl_spi_controller::Init(const mrl_spi_parameters* parameters) {
  if (parameters != nullptr) parameters_ = *parameters;
  MRL_TRY(MapRegisters());
  MRL_lock_init(&lock_);
  WriteIdleTime();
  return MRL_ST_OK;
}

void mrl_spi_controller::WriteIdleTime() {
  const uint64_t periods =
      uint64_t{parameters_.clock_hertz} * parameters_.idle_microseconds / base::Seconds(1).count();
  registers().write32(spi::kIdleTime, periods);
}

void mrl_spi_controller::ResetFifos() {
  const kernel::GuardUnlessMasked<kernel::LockGuard> guard(lock_);
  registers().write32(spi::kControl, spi::kResetFifos);
}
