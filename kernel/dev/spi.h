// The SPI master. It only holds the clock setting for the sensor control module that drives it.
#pragma once

#include <cstdint>

#include "kernel/core/lock.h"
#include "kernel/dev/device.h"

/// Also the optional argument of MRL_DEV_INIT, by pointer.
struct mrl_spi_parameters {
  uint32_t clock_hertz = 0;
  uint32_t idle_microseconds = 0;
};

class mrl_spi_controller final : public mrl_device {
 public:
  constexpr explicit mrl_spi_controller(mrl_register_range range,
                                        mrl_spi_parameters parameters = {})
      : mrl_device(range), parameters_(parameters) {}

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) override;
  MRL_status Init(const mrl_spi_parameters* parameters);
  void WriteIdleTime();
  void ResetFifos();

  mrl_spi_parameters parameters_;
  mrl_lock lock_;
};
