/*
 * Turns writes of pin words into pin levels. The active-low pins arrive through the host
 * interface's write hook, the others through this device's own bus window, and both paths meet in
 * Level().
 */
#include "rig/devices/camera/isp_pins.h"

#include <utility>

#include "q6isp/drivers/GPIO/wire/gpio.h"
#include "vrn/bsp/wire/memory_map.h"

namespace rig::camera {
namespace {

using namespace q6isp::wire::isp_gpio;

constexpr uint64_t kLevelWords = LevelPin(kActiveLowPins);
constexpr unsigned kLevelPins = kPins - kActiveLowPins;
static_assert(kLevelWords == bsp::wire::kPinsBase);

}  // namespace

IspPins::IspPins(Bus& bus, HostInterface& host_interface) {
  // An active-low word reads 0 at power-on: those pins start high.
  for (unsigned pin = 0; pin < kActiveLowPins; ++pin) {
    levels_[pin] = true;
    // The hook takes offsets within the host interface block, hence the subtraction.
    host_interface.OnWrite(ActiveLowPin(pin) - bsp::wire::kHostInterfaceBase,
                           [this, pin](uint32_t word) { Level(pin, !kPinLow.in(word)); });
  }
  bus.AddDevice("camera GPIO pins", kLevelWords, kLevelPins * sizeof(uint32_t), *this);
}

uint64_t IspPins::Read(uint64_t offset, unsigned) {
  // The window starts at the first active-high pin: offset 8 is pin 6.
  return words_[kActiveLowPins + offset / sizeof(uint32_t)];
}

void IspPins::Write(uint64_t offset, unsigned, uint64_t value) {
  const unsigned pin = kActiveLowPins + offset / sizeof(uint32_t);
  words_[pin] = value;
  Level(pin, kPinLevel.in(value));
}

void IspPins::Level(unsigned pin, bool high) {
  // The exchange comes first, so the level is kept even without a listener, and a listener that
  // asks high() sees the new one.
  if (std::exchange(levels_[pin], high) != high && listener_) listener_(pin, high);
}

}  // namespace rig::camera
