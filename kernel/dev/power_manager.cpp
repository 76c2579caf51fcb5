#include "kernel/dev/power_manager.h"

#include <algorithm>
#include <array>
#include <utility>

#include "kernel/dev/support.h"

namespace {

namespace pmgr = kernel::wire::pmgr;
namespace power_state = pmgr::power_state;
namespace clock_control = pmgr::clock_control;
namespace auxiliary_control = pmgr::auxiliary_control;

constexpr auto kPowerState = &mrl_power_domain::power_state;
constexpr auto kClockControl = &mrl_power_domain::clock_control;
constexpr auto kAuxiliaryControl = &mrl_power_domain::auxiliary_control;

/// By `mrl_domain_state`.
constexpr std::array<uint32_t, 3> kStateCodes = {pmgr::kOff, pmgr::kClockGated, pmgr::kOn};

MRL_status Encode(mrl_domain_state state, uint32_t& code) {
  if (state > mrl_domain_state::kOn) return MRL_ST_BAD_ARGUMENT;
  code = kStateCodes[std::to_underlying(state)];
  return MRL_ST_OK;
}

mrl_domain_state Decode(uint32_t code) {
  return static_cast<mrl_domain_state>(std::ranges::find(kStateCodes, code) - kStateCodes.begin());
}

}  // namespace

const mrl_power_domain* _mrl_dev_find_by_key(const mrl_power_manager* device, uint32_t key) {
  const std::span<const mrl_power_domain> domains = device->domains();
  const auto found = std::ranges::find(domains, key, &mrl_power_domain::key);
  return key != 0 && found != domains.end() ? &*found : nullptr;
}

MRL_status mrl_power_manager::Locate(uint32_t key, Register which, uint64_t& offset) const {
  const mrl_power_domain* domain = _mrl_dev_find_by_key(this, key);
  if (domain == nullptr) return MRL_ST_NOT_FOUND;
  offset = domain->*which;
  return offset == pmgr::kNoRegister ? MRL_ST_NOT_SUPPORTED : MRL_ST_OK;
}

MRL_status mrl_power_manager::Get(uint32_t key, Register which, auto part, auto& value) const {
  uint64_t offset;
  MRL_TRY(Locate(key, which, offset));
  value = part.in(registers().read32(offset));
  return MRL_ST_OK;
}

MRL_status mrl_power_manager::Set(uint32_t key, Register which, auto part, auto value) {
  uint64_t offset;
  MRL_TRY(Locate(key, which, offset));
  const hal::Window regs = registers();
  uint32_t word = part.with(regs.read32(offset), value);
  if (which == kPowerState) word = power_state::kEvents.with(word, 0);
  hal::DataBarrier();
  regs.write32(offset, word);
  hal::DataBarrier();
  if (which == kClockControl) {
    kernel::Poll([&] { return !clock_control::kBusy.in(regs.read32(offset)); });
  }
  return MRL_ST_OK;
}

MRL_status mrl_power_manager::SetState(uint32_t key, mrl_domain_state state) {
  uint64_t offset;
  uint32_t code;
  MRL_TRY(Locate(key, kPowerState, offset));
  MRL_TRY(Encode(state, code));
  MRL_TRY(Set(key, kPowerState, power_state::kRequested, code));
  kernel::Poll([&] { return power_state::kActual.in(registers().read32(offset)) == code; });
  return MRL_ST_OK;
}

MRL_status mrl_power_manager::GetStateField(uint32_t key, base::Field field,
                                            mrl_domain_state& state) const {
  uint32_t code;
  MRL_TRY(Get(key, kPowerState, field, code));
  state = Decode(code);
  return state == mrl_domain_state::kOther ? MRL_ST_TRANSFER_ERROR : MRL_ST_OK;
}

MRL_status mrl_power_manager::GetState(uint32_t key, mrl_domain_state& state) const {
  return GetStateField(key, power_state::kActual, state);
}

MRL_status mrl_power_manager::SetFloor(uint32_t key, mrl_domain_state state) {
  uint64_t offset;
  uint32_t code;
  MRL_TRY(Locate(key, kPowerState, offset));
  MRL_TRY(Encode(state, code));
  return Set(key, kPowerState, power_state::kFloor, code);
}

MRL_status mrl_power_manager::GetFloor(uint32_t key, mrl_domain_state& state) const {
  return GetStateField(key, power_state::kFloor, state);
}

MRL_status mrl_power_manager::TestEvent(uint32_t key, base::Bit event, bool& occurred, bool clear) {
  uint64_t offset;
  MRL_TRY(Locate(key, kPowerState, offset));
  const uint32_t word = registers().read32(offset);
  occurred = event.in(word);
  if (occurred && clear) {
    registers().write32(offset, power_state::kEvents.with(word, 0) | event.mask());
  }
  return MRL_ST_OK;
}

MRL_status mrl_power_manager::TestFirstEvent(uint32_t key, bool& occurred, bool clear) {
  return TestEvent(key, power_state::kFirstEvent, occurred, clear);
}

MRL_status mrl_power_manager::TestSecondEvent(uint32_t key, bool& occurred, bool clear) {
  return TestEvent(key, power_state::kSecondEvent, occurred, clear);
}

MRL_status mrl_power_manager::SetReset(uint32_t key, bool asserted) {
  return Set(key, kPowerState, power_state::kReset, asserted);
}

MRL_status mrl_power_manager::PulseReset(uint32_t key, base::Micros duration, bool power_on) {
  MRL_TRY(SetReset(key, true));
  // The read makes sure that the reset has begun before its time is counted.
  bool asserted;
  MRL_TRY(Get(key, kPowerState, power_state::kReset, asserted));
  if (power_on) MRL_TRY(SetState(key, mrl_domain_state::kOn));
  _mrl_dev_spin_delay(duration);
  return SetReset(key, false);
}

MRL_status mrl_power_manager::SetAutomaticGating(uint32_t key, bool on) {
  return Set(key, kPowerState, power_state::kAutomaticGating, on);
}

MRL_status mrl_power_manager::GetAutomaticGating(uint32_t key, bool& on) const {
  return Get(key, kPowerState, power_state::kAutomaticGating, on);
}

MRL_status mrl_power_manager::SetStateOption(uint32_t key, bool on) {
  return Set(key, kPowerState, power_state::kOption, on);
}

MRL_status mrl_power_manager::GetStateOption(uint32_t key, bool& on) const {
  return Get(key, kPowerState, power_state::kOption, on);
}

MRL_status mrl_power_manager::SetClockEnable(uint32_t key, bool on) {
  return Set(key, kClockControl, clock_control::kEnable, on);
}

MRL_status mrl_power_manager::GetClockEnable(uint32_t key, bool& on) const {
  return Get(key, kClockControl, clock_control::kEnable, on);
}

MRL_status mrl_power_manager::SetClockOption(uint32_t key, bool on) {
  return Set(key, kClockControl, clock_control::kOption, on);
}

MRL_status mrl_power_manager::GetClockOption(uint32_t key, bool& on) const {
  return Get(key, kClockControl, clock_control::kOption, on);
}

MRL_status mrl_power_manager::SetClockSource(uint32_t key, uint32_t source) {
  uint64_t offset;
  MRL_TRY(Locate(key, kClockControl, offset));
  if (source > clock_control::kSource.max()) return MRL_ST_BAD_ARGUMENT;
  return Set(key, kClockControl, clock_control::kSource, source);
}

MRL_status mrl_power_manager::GetClockSource(uint32_t key, uint32_t& source) const {
  return Get(key, kClockControl, clock_control::kSource, source);
}

MRL_status mrl_power_manager::SetClockDivider(uint32_t key, uint32_t divider) {
  return Set(key, kClockControl, clock_control::kDivider, divider);
}

MRL_status mrl_power_manager::GetClockDivider(uint32_t key, uint32_t& divider) const {
  return Get(key, kClockControl, clock_control::kDivider, divider);
}

MRL_status mrl_power_manager::SetAuxiliaryEnable(uint32_t key, bool on) {
  return Set(key, kAuxiliaryControl, auxiliary_control::kEnable, on);
}

MRL_status mrl_power_manager::GetAuxiliaryEnable(uint32_t key, bool& on) const {
  return Get(key, kAuxiliaryControl, auxiliary_control::kEnable, on);
}

MRL_status mrl_power_manager::SetAuxiliaryValue(uint32_t key, uint32_t value) {
  return Set(key, kAuxiliaryControl, auxiliary_control::kValue, value);
}

MRL_status mrl_power_manager::GetAuxiliaryValue(uint32_t key, uint32_t& value) const {
  return Get(key, kAuxiliaryControl, auxiliary_control::kValue, value);
}

MRL_status mrl_power_manager::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  return operation == MRL_DEV_INIT ? MapRegisters() : IgnoreCommon(operation);
}

mrl_method_table mrl_power_manager::methods() const {
  using kernel::kMethod;
  using Self = mrl_power_manager;
  static MRL_METHOD_TABLE kTable[27] = {
      [0] = kMethod<&Self::Control>,
      [3] = kMethod<&Self::SetState>,
      [4] = kMethod<&Self::GetState>,
      [5] = kMethod<&Self::SetFloor>,
      [6] = kMethod<&Self::GetFloor>,
      [7] = kMethod<&Self::SetAutomaticGating>,
      [8] = kMethod<&Self::GetAutomaticGating>,
      [9] = kMethod<&Self::SetStateOption>,
      [10] = kMethod<&Self::GetStateOption>,
      [11] = kMethod<&Self::TestFirstEvent>,
      [12] = kMethod<&Self::TestSecondEvent>,
      [13] = kMethod<&Self::SetReset>,
      [14] = kMethod<&Self::PulseReset>,
      [15] = kMethod<&Self::SetClockEnable>,
      [16] = kMethod<&Self::GetClockEnable>,
      [17] = kMethod<&Self::SetClockOption>,
      [18] = kMethod<&Self::GetClockOption>,
      [19] = kMethod<&Self::SetClockSource>,
      [20] = kMethod<&Self::GetClockSource>,
      [21] = kMethod<&Self::SetClockDivider>,
      [22] = kMethod<&Self::GetClockDivider>,
      [23] = kMethod<&Self::SetAuxiliaryEnable>,
      [24] = kMethod<&Self::GetAuxiliaryEnable>,
      [25] = kMethod<&Self::SetAuxiliaryValue>,
      [26] = kMethod<&Self::GetAuxiliaryValue>,
  };
  return kTable;
}
