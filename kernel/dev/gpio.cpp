/*
 * Sets pins up, reads and drives their levels, and passes their interrupts to clients. Configure
 * splits on the type: a plain pin is written with no group and gives up its slot, while an
 * interrupt pin takes a slot and its bank is bound to an unreserved group. When a group's line
 * fires, ServeGroup reads the pending words, calls the slots whose bits are set and then clears
 * those bits. Configure, SetLevel and DisableInterrupt mask interrupts because the interrupt path
 * works on the same slots, bank masks and pin registers.
 */
#include "kernel/dev/gpio.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "kernel/dev/support.h"
#include "kernel/dev/wire/bit_array.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/interrupts.h"

namespace {

namespace gpio = kernel::wire::gpio;
namespace config = kernel::gpio_config;
using config::Type;
using gpio::Mode;

constexpr uint32_t BankOf(uint32_t pin) { return pin / gpio::kPinsPerBank; }

// Relies on the interrupt types being numbered without a gap, 2 to 6.
constexpr bool IsInterrupt(Type type) {
  return type >= Type::kInterruptHigh && type <= Type::kInterruptBothEdges;
}

/// The mode of an input or interrupt type, which is numbered as its mode.
constexpr Mode ModeOf(Type type) { return static_cast<Mode>(type); }
// Renumbering either enumeration fails the build here instead of programming a wrong mode.
static_assert(ModeOf(Type::kInput) == Mode::kInput && ModeOf(Type::kOutput) == Mode::kOutput &&
              ModeOf(Type::kInterruptHigh) == Mode::kInterruptHigh &&
              ModeOf(Type::kInterruptLow) == Mode::kInterruptLow &&
              ModeOf(Type::kInterruptRising) == Mode::kInterruptRising &&
              ModeOf(Type::kInterruptFalling) == Mode::kInterruptFalling &&
              ModeOf(Type::kInterruptBothEdges) == Mode::kInterruptBothEdges);

/// The mode, peripheral and input-enable bits.
uint32_t FunctionBits(Type type) {
  using namespace gpio::pin;
  const auto peripheral = [](uint32_t number) {
    return kInputEnable.mask() | kPeripheral.of(number) | kMode.of(Mode::kInterruptOff);
  };
  if (type == Type::kInput || IsInterrupt(type))
    return kInputEnable.mask() | kMode.of(ModeOf(type));
  switch (type) {
    case Type::kOutput:
      return kMode.of(Mode::kOutput);
    case Type::kPeripheral1:
      return peripheral(1);
    case Type::kPeripheral2:
      return peripheral(2);
    case Type::kPeripheral3:
      return peripheral(3);
    case Type::kDisabled:
      return kMode.of(Mode::kInterruptOff);
    case Type::kOutputWithInput:
      return kInputEnable.mask() | kMode.of(Mode::kOutput);
    // The type field is eight bits wide, so values above 11 can arrive here; they set none of
    // these bits.
    default:
      return 0;
  }
}

uint32_t PullBits(config::Pull pull, uint32_t current) {
  using namespace gpio::pin;
  switch (pull) {
    case config::Pull::kUp:
      return kPull.of(kPullUp);
    case config::Pull::kDown:
      return kPull.of(kPullDown);
    case config::Pull::kUpStrong:
      return kPull.of(kPullUpStrong);
    // The one case that needs the register's present contents; the other cases replace the pull
    // outright.
    case config::Pull::kKeep:
      return current & kPull.mask();
    default:
      return kPull.of(kPullNone);
  }
}

uint32_t DriveBits(config::Drive drive, uint32_t current) {
  using namespace gpio::pin;
  // Keep is numbered 0, so a word that leaves the drive out preserves both bits. kNone falls
  // through to the next line and clears both.
  if (drive == config::Drive::kKeep) return current & (kDriveLow.mask() | kDriveHigh.mask());
  return kDriveLow.of(drive == config::Drive::kLow) | kDriveHigh.of(drive == config::Drive::kHigh);
}

uint32_t OptionBits(uint32_t configuration, uint32_t current) {
  using namespace gpio::pin;
  // Either bit of the two-bit field makes the word's pad option count; with both clear the pin
  // keeps its own.
  const bool pad_option = config::kTakePadOption.in(configuration) != 0
                              ? config::kPadOption.in(configuration)
                              : kPadOption.in(current);
  const uint32_t option = config::kOption.in(configuration);
  // The option is split over two register fields: its low bits go to kOptionLow, and what is left
  // after shifting those out goes to kOptionHigh.
  const uint32_t field = option != 0
                             ? kOptionLow.of(option) | kOptionHigh.of(option >> kOptionLow.width)
                             : current & (kOptionLow.mask() | kOptionHigh.mask());
  return field | kPadOption.of(pad_option);
}

}  // namespace

MRL_status mrl_gpio_controller::Init() {
  MRL_TRY(MapRegisters());
  for (uint32_t index = 0; index < groups_.size(); ++index) {
    // A count of 2 with a mask of 0b10000 reserves groups 0, 1 and 4.
    const bool reserved =
        index < config_.reserved_count || base::Bit{index}.in(config_.reserved_mask);
    groups_[index] = {.controller = this, .index = index, .reserved = reserved};
  }
  // GroupFor dereferences its choice without a check, so at least one group must be open to it.
  if (std::ranges::all_of(groups_, &Group::reserved)) return MRL_ST_BAD_ARGUMENT;
  for (Slot& slot : slots_) slot.Free();
  registers().write32(gpio::kInterruptEnable, 1);
  return MRL_ST_OK;
}

MRL_status mrl_gpio_controller::Configure(uint32_t pin, uint32_t configuration,
                                          const mrl_gpio_request* request) {
  // The helpers below index registers by pin without a check of their own, so the range is settled
  // here.
  if (pin >= gpio::kPinCount) return MRL_ST_BAD_ARGUMENT;
  if (IsInterrupt(config::kType.as<Type>(configuration))) {
    return ConfigureInterruptPin(pin, configuration, request);
  }
  ConfigurePlainPin(pin, configuration);
  return MRL_ST_OK;
}

void mrl_gpio_controller::ConfigurePlainPin(uint32_t pin, uint32_t configuration) {
  const kernel::InterruptsMasked masked;
  // Must be read before WritePin replaces the group with kNoGroup. The group's bank bit stays set,
  // so a later interrupt pin of this bank returns to the same group.
  const uint32_t previous_group = gpio::pin::kGroup.in(registers().read32(gpio::PinRegister(pin)));
  WritePin(pin, configuration, gpio::kNoGroup);
  if (previous_group != gpio::kNoGroup) {
    // Clears an event latched under the old set-up, which would otherwise outlast it.
    registers().write32(gpio::PendingRegister(previous_group, BankOf(pin)),
                        kernel::wire::MaskOfBit(pin));
  }
  if (Slot* slot = SlotOf(pin)) slot->Free();
}

MRL_status mrl_gpio_controller::ConfigureInterruptPin(uint32_t pin, uint32_t configuration,
                                                      const mrl_gpio_request* request) {
  Group* group;
  {
    const kernel::InterruptsMasked masked;
    // A pin that already interrupts reuses its slot, so setting it up again never takes a second
    // one. Running out is noticed before any register is written, which leaves the pin as it was.
    Slot* slot = SlotOf(pin) != nullptr ? SlotOf(pin) : FreeSlot();
    if (slot == nullptr) return MRL_ST_NO_MEMORY;
    group = &GroupFor(BankOf(pin));
    WritePin(pin, configuration, group->index);
    // After the write: the slot notes the level, which reads only once the input is enabled.
    slot->Take(*this, pin, config::kType.as<Type>(configuration), request);
    // Only the first bank placed in a group attaches the handler; later banks find the line
    // already served.
    const bool was_in_use = group->banks != 0;
    group->banks |= base::Bit{BankOf(pin)}.mask();
    if (was_in_use) return MRL_ST_OK;
  }
  // Runs after the block has ended the masking. The bank is already noted in the group, so the
  // first interrupt finds it.
  return MRL_dev_wrapper_icu.AttachAndEnable(config_.group_interrupts[group->index],
                                             mrl_interrupt_handler::To<&Group::OnInterrupt>(group));
}

void mrl_gpio_controller::WritePin(uint32_t pin, uint32_t configuration, uint32_t group) {
  using gpio::pin::kInputEnable;
  const uint32_t offset = gpio::PinRegister(pin);
  const uint32_t current = registers().read32(offset);
  // Replaces the whole register: the current value only supplies the fields that the configuration
  // asks to keep, and the output level comes from the word even if the pin was driven before.
  const uint32_t wanted = FunctionBits(config::kType.as<Type>(configuration)) |
                          PullBits(config::kPull.as<config::Pull>(configuration), current) |
                          DriveBits(config::kDrive.as<config::Drive>(configuration), current) |
                          OptionBits(configuration, current) | gpio::pin::kGroup.of(group) |
                          gpio::pin::kLevel.of(config::kOutputValue.in(configuration));
  // The input is switched on first and off last, so the pin never floats with half its settings.
  if (kInputEnable.in(wanted) != kInputEnable.in(current)) {
    // Turning the input on, this writes the old settings plus the enable bit, and the next write
    // brings the rest. Turning it off, this writes the new settings with the input still on, and
    // the next write drops that bit.
    registers().write32(offset, (kInputEnable.in(wanted) ? current : wanted) | kInputEnable.mask());
  }
  registers().write32(offset, wanted);
}

// Keeps all interrupt pins of a bank in one group. With bank masks 0b011, 0b000 and 0b001, bank 1
// goes back to the first group, while bank 2 is new and goes to the second, which has the fewest
// banks. A tie goes to the lower index.
mrl_gpio_controller::Group& mrl_gpio_controller::GroupFor(uint32_t bank) {
  Group* emptiest = nullptr;
  for (Group& group : groups_) {
    if (group.reserved) continue;
    if (base::Bit{bank}.in(group.banks)) return group;
    if (emptiest == nullptr || std::popcount(group.banks) < std::popcount(emptiest->banks)) {
      emptiest = &group;
    }
  }
  return *emptiest;
}

mrl_gpio_controller::Slot* mrl_gpio_controller::SlotOf(uint32_t pin) {
  const auto found = std::ranges::find_if(
      slots_, [&](const Slot& slot) { return slot.used() && slot.pin() == pin; });
  return found != slots_.end() ? &*found : nullptr;
}

mrl_gpio_controller::Slot* mrl_gpio_controller::FreeSlot() {
  const auto found = std::ranges::find(slots_, false, &Slot::used);
  return found != slots_.end() ? &*found : nullptr;
}

bool mrl_gpio_controller::Level(uint32_t pin) const {
  return gpio::pin::kLevel.in(registers().read32(gpio::PinRegister(pin)));
}

MRL_status mrl_gpio_controller::SetLevel(uint32_t pin, bool level) {
  if (pin >= gpio::kPinCount) return MRL_ST_BAD_ARGUMENT;
  // The update reads, changes and writes back the register; an interrupt in between could change
  // the same pin's mode and have that undone.
  const kernel::InterruptsMasked masked;
  registers().update32(gpio::PinRegister(pin), gpio::pin::kLevel, level);
  return MRL_ST_OK;
}

MRL_status mrl_gpio_controller::GetLevel(uint32_t pin, bool& level) const {
  if (pin >= gpio::kPinCount) return MRL_ST_BAD_ARGUMENT;
  level = Level(pin);
  return MRL_ST_OK;
}

MRL_status mrl_gpio_controller::DisableInterrupt(uint32_t pin, bool disable) {
  const kernel::InterruptsMasked masked;
  const Slot* slot = SlotOf(pin);
  if (slot == nullptr) return MRL_ST_BAD_ARGUMENT;
  // Switching on again takes the mode from the slot, since the register has held kInterruptOff in
  // the meantime.
  const Mode mode = disable ? Mode::kInterruptOff : ModeOf(slot->type());
  registers().update32(gpio::PinRegister(pin), gpio::pin::kMode, mode);
  return MRL_ST_OK;
}

void mrl_gpio_controller::ServeGroup(const Group& group) {
  // Filled only for the banks of this group, so the loop over the slots must test the bank before
  // it looks at an element.
  std::array<uint32_t, gpio::kBankCount> pending;
  for (const unsigned bank : base::SetBits(group.banks)) {
    pending[bank] = registers().read32(gpio::PendingRegister(group.index, bank));
  }
  // A client may add a bank to the group from its callback.
  const uint32_t banks_read = group.banks;
  for (Slot& slot : slots_) {
    const uint32_t bank = BankOf(slot.pin());
    if (!slot.used() || !base::Bit{bank}.in(banks_read)) continue;
    if (pending[bank] & kernel::wire::MaskOfBit(slot.pin())) slot.OnEvent();
  }
  for (const unsigned bank : base::SetBits(banks_read)) {
    // Writes back just the bits that were read, so an event first latched on another pin during
    // the callbacks stays pending.
    registers().write32(gpio::PendingRegister(group.index, bank), pending[bank]);
  }
}

void mrl_gpio_controller::Slot::Take(mrl_gpio_controller& controller, uint32_t pin, Type type,
                                     const mrl_gpio_request* request) {
  // A timer left from the slot's earlier set-up must not expire into the new one.
  MRL_timer_cancel(&debounce_timer_);
  debouncing_ = false;
  kernel::BindTimer<&Slot::OnDebounceExpiry>(debounce_timer_, this);
  controller_ = &controller;
  pin_ = pin;
  type_ = type;
  if (request != nullptr) client_ = *request;
  // The starting point for OnEvent, which compares the next level with this one.
  last_level_ = controller.Level(pin);
}

void mrl_gpio_controller::Slot::Free() {
  MRL_timer_cancel(&debounce_timer_);
  // A null controller is what marks the slot free. The client is emptied too, so that the next pin
  // to take the slot without a request does not inherit it.
  controller_ = nullptr;
  client_ = {};
}

void mrl_gpio_controller::Slot::OnEvent() {
  const bool level = controller_->Level(pin_);
  const bool changed = std::exchange(last_level_, level) != level;
  // A pulse that is over before the handler runs reads the same level as before, and is not
  // reported for a both-edges pin.
  if (type_ == Type::kInterruptBothEdges && !changed) return;
  if (type_ == Type::kInterruptHigh || type_ == Type::kInterruptLow) {
    // A level that still holds would interrupt again at once, so this comes before the debounce
    // check and also applies to events that are then ignored.
    controller_->DisableInterrupt(pin_, true);
  }
  if (debouncing_) return;
  // The first event is reported at once and starts the quiet time. If the pin went high and is
  // still high at the expiry, nothing more is said; if it has dropped to low by then, the client
  // is notified a second time.
  if (client_.debounce != base::Micros()) {
    debouncing_ = true;
    level_before_debounce_ = level;
    MRL_timer_call_after(&debounce_timer_, client_.debounce);
  }
  Notify();
}

void mrl_gpio_controller::Slot::OnDebounceExpiry() {
  debouncing_ = false;
  // A freed slot has no controller to read the level through, so used() must be tested first.
  if (used() && controller_->Level(pin_) != level_before_debounce_) Notify();
}

void mrl_gpio_controller::Slot::Notify() const {
  // Comes before the callback, which may configure the pin anew and replace the client.
  if (client_.semaphore != nullptr) MRL_semaphore_signal(client_.semaphore);
  client_.callback();
}

MRL_status mrl_gpio_controller::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  // A reinitialization also empties every slot and group, so interrupt pins have to be configured
  // again afterwards.
  if (operation == MRL_DEV_INIT || operation == MRL_DEV_REINIT) return Init();
  return IgnoreCommon(operation);
}

mrl_method_table mrl_gpio_controller::methods() const {
  using kernel::kMethod;
  using Self = mrl_gpio_controller;
  static MRL_METHOD_TABLE kTable[7] = {
      [0] = kMethod<&Self::Control>,          [3] = kMethod<&Self::Configure>,
      [4] = kMethod<&Self::SetLevel>,         [5] = kMethod<&Self::GetLevel>,
      [6] = kMethod<&Self::DisableInterrupt>,
  };
  return kTable;
}
