// A GPIO controller: pin set-up, levels, and pin interrupts with optional debouncing.
//
// The controller has seven interrupt groups, each with a line of its own; the driver places each
// interrupt pin in one. Slots and pin registers change with interrupts masked.
#pragma once

#include <array>
#include <cstdint>

#include "base/time.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/timer_call.h"
#include "kernel/dev/interrupt.h"
#include "kernel/dev/wire/gpio.h"

/// The configuration word of a pin.
namespace kernel::gpio_config {

enum class Type : uint32_t {
  kInput = 0,
  kOutput = 1,
  kInterruptHigh = 2,
  kInterruptLow = 3,
  kInterruptRising = 4,
  kInterruptFalling = 5,
  kInterruptBothEdges = 6,
  kPeripheral1 = 7,
  kPeripheral2 = 8,
  kPeripheral3 = 9,
  kDisabled = 10,
  kOutputWithInput = 11,
};
enum class Pull : uint32_t { kNone = 0, kUp = 1, kDown = 2, kUpStrong = 3, kKeep = 4 };
enum class Drive : uint32_t { kKeep = 0, kLow = 1, kHigh = 2, kNone = 3 };

inline constexpr base::Field kType{.shift = 0, .width = 8};
inline constexpr base::Bit kOutputValue{8};
inline constexpr base::Field kPull{.shift = 9, .width = 3};
inline constexpr base::Field kDrive{.shift = 12, .width = 2};
inline constexpr base::Bit kPadOption{14};
inline constexpr base::Field kOption{.shift = 16, .width = 4};  ///< 0 keeps the pin's.
inline constexpr base::Field kTakePadOption{.shift = 20, .width = 2};

constexpr uint32_t Word(Type type, Pull pull = Pull::kKeep, bool output_value = false) {
  return kType.of(type) | kPull.of(pull) | kOutputValue.of(output_value);
}

}  // namespace kernel::gpio_config

/// How a client hears of a pin's events, in interrupt context. A level interrupt is switched off at
/// each event: the client switches it on again.
struct mrl_gpio_request {
  mrl_callback<> callback;
  mrl_semaphore* semaphore = nullptr;
  /// After an event the pin is ignored for this long, then reported once more if it has changed.
  base::Micros debounce{};
};

struct mrl_gpio_config {
  mrl_register_range registers;
  std::array<mrl_interrupt_id, kernel::wire::gpio::kGroupCount> group_interrupts;
  /// Groups of the controller's other users: the first so many, and those of the mask.
  uint32_t reserved_count = 0;
  uint32_t reserved_mask = 0;
};

class mrl_gpio_controller final : public mrl_device {
 public:
  constexpr explicit mrl_gpio_controller(const mrl_gpio_config& config)
      : mrl_device(config.registers), config_(config) {}

  /// `request` counts for interrupt types only; without one, a pin keeps the client that it has.
  /// MRL_ST_NO_MEMORY when all interrupt slots are in use.
  MRL_status Configure(uint32_t pin, uint32_t configuration,
                       const mrl_gpio_request* request = nullptr);
  MRL_status SetLevel(uint32_t pin, bool level);
  MRL_status GetLevel(uint32_t pin, bool& level) const;
  /// Switches an interrupt pin's events off, or on again.
  MRL_status DisableInterrupt(uint32_t pin, bool disable);

 private:
  using Type = kernel::gpio_config::Type;
  static constexpr size_t kSlotCount = 10;

  struct Group {
    mrl_gpio_controller* controller = nullptr;
    uint32_t index = 0;
    uint32_t banks = 0;  ///< One bit for each bank that has interrupt pins here.
    bool reserved = false;

    void OnInterrupt() { controller->ServeGroup(*this); }
  };

  /// One pin that interrupts.
  class Slot {
   public:
    void Take(mrl_gpio_controller& controller, uint32_t pin, Type type,
              const mrl_gpio_request* request);
    void Free();
    void OnEvent();

    bool used() const { return controller_ != nullptr; }
    uint32_t pin() const { return pin_; }
    Type type() const { return type_; }

   private:
    void Notify() const;
    void OnDebounceExpiry();

    mrl_gpio_controller* controller_ = nullptr;
    uint16_t pin_ = 0;
    Type type_{};
    mrl_gpio_request client_;
    bool last_level_ = false;
    bool level_before_debounce_ = false;
    bool debouncing_ = false;
    _mrl_timer_call debounce_timer_;
  };

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override;
  mrl_method_table methods() const override;
  MRL_status Init();

  void ConfigurePlainPin(uint32_t pin, uint32_t configuration);
  MRL_status ConfigureInterruptPin(uint32_t pin, uint32_t configuration,
                                   const mrl_gpio_request* request);
  void WritePin(uint32_t pin, uint32_t configuration, uint32_t group);
  Group& GroupFor(uint32_t bank);
  Slot* SlotOf(uint32_t pin);
  Slot* FreeSlot();
  bool Level(uint32_t pin) const;
  void ServeGroup(const Group& group);

  const mrl_gpio_config config_;
  std::array<Group, kernel::wire::gpio::kGroupCount> groups_;
  std::array<Slot, kSlotCount> slots_;
};
