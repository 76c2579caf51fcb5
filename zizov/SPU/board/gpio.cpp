#include "zizov/SPU/board/gpio.h"

#include "kernel/core/lock.h"
#include "zizov/SPU/board/platform.h"
#include "zizov/SPU/service/log.h"

namespace {

/// The baseband coexistence lines; both are on this board.
constexpr uint16_t kCoexistencePins[] = {25, 26};
constexpr uint32_t kCoexistenceConfiguration = 0x80B;

constinit mrl_once coexistence_once{};

void ConfigureCoexistencePins() {
  for (const uint16_t pin : kCoexistencePins)
    SPU_gpio_controller(pin).Configure(spu::PinNumber(pin), kCoexistenceConfiguration);
}

}  // namespace

mrl_gpio_controller& SPU_gpio_controller(uint16_t pin) {
  return spu::platform::GpioBlock((pin & spu::kSecondGpioBlock) != 0 ? 1 : 0);
}

spu::Status SPU_gpio_set(uint16_t pin, bool on) {
  _mrl_once(&coexistence_once, ConfigureCoexistencePins);
  return MRL_ST_IS_ERROR(SPU_gpio_controller(pin).SetLevel(spu::PinNumber(pin), on)) ? spu::kError
                                                                                     : spu::kOk;
}

bool SPU_gpio_read_low(uint16_t pin) {
  bool level = true;
  SPU_gpio_controller(pin & ~spu::kSecondGpioBlock).GetLevel(spu::PinNumber(pin), level);
  return !level;
}

spu::Status radio_set_baseband_gpio(uint32_t bits) {
  SPU_CHECK(SPU_gpio_set(kCoexistencePins[0], (bits & 1) != 0));
  SPU_CHECK(SPU_gpio_set(kCoexistencePins[1], (bits & 2) != 0));
  return spu::kOk;
}
