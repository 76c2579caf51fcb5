// The SoC's power manager: power states, resets and clocks of the domains in a board's table.
//
// Every method takes a domain's key first, and answers MRL_ST_NOT_FOUND for an unknown key and
// MRL_ST_NOT_SUPPORTED when the domain lacks the register. Callers serialise changes to one domain.
#pragma once

#include <cstdint>
#include <span>

#include "base/time.h"
#include "kernel/dev/device.h"
#include "kernel/dev/wire/power_manager.h"

using mrl_power_domain = kernel::wire::pmgr::Domain;

enum class mrl_domain_state : uint32_t { kOff = 0, kClockGated = 1, kOn = 2, kOther = 3 };

class mrl_power_manager final : public mrl_device {
 public:
  constexpr mrl_power_manager(mrl_register_range range, std::span<const mrl_power_domain> domains)
      : mrl_device(range), domains_(domains) {}

  std::span<const mrl_power_domain> domains() const { return domains_; }

  // The power-state register.

  /// Waits, without limit, until the domain has reached the state.
  MRL_status SetState(uint32_t key, mrl_domain_state state);
  /// `kOther` comes with MRL_ST_TRANSFER_ERROR.
  MRL_status GetState(uint32_t key, mrl_domain_state& state) const;
  /// The lowest state that the hardware may reach on its own.
  MRL_status SetFloor(uint32_t key, mrl_domain_state state);
  MRL_status GetFloor(uint32_t key, mrl_domain_state& state) const;
  MRL_status SetAutomaticGating(uint32_t key, bool on);
  MRL_status GetAutomaticGating(uint32_t key, bool& on) const;
  MRL_status SetStateOption(uint32_t key, bool on);
  MRL_status GetStateOption(uint32_t key, bool& on) const;
  MRL_status TestFirstEvent(uint32_t key, bool& occurred, bool clear);
  MRL_status TestSecondEvent(uint32_t key, bool& occurred, bool clear);
  MRL_status SetReset(uint32_t key, bool asserted);
  /// Holds the domain in reset for `duration`, having first switched it on if asked to.
  MRL_status PulseReset(uint32_t key, base::Micros duration, bool power_on);

  // The clock-control register. The setters wait until the change is applied.

  MRL_status SetClockEnable(uint32_t key, bool on);
  MRL_status GetClockEnable(uint32_t key, bool& on) const;
  MRL_status SetClockOption(uint32_t key, bool on);
  MRL_status GetClockOption(uint32_t key, bool& on) const;
  MRL_status SetClockSource(uint32_t key, uint32_t source);
  MRL_status GetClockSource(uint32_t key, uint32_t& source) const;
  MRL_status SetClockDivider(uint32_t key, uint32_t divider);
  MRL_status GetClockDivider(uint32_t key, uint32_t& divider) const;

  // The auxiliary control register.

  MRL_status SetAuxiliaryEnable(uint32_t key, bool on);
  MRL_status GetAuxiliaryEnable(uint32_t key, bool& on) const;
  MRL_status SetAuxiliaryValue(uint32_t key, uint32_t value);
  MRL_status GetAuxiliaryValue(uint32_t key, uint32_t& value) const;

 private:
  using Register = uint64_t mrl_power_domain::*;

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override;
  mrl_method_table methods() const override;

  MRL_status Locate(uint32_t key, Register which, uint64_t& offset) const;
  MRL_status Get(uint32_t key, Register which, auto part, auto& value) const;
  MRL_status Set(uint32_t key, Register which, auto part, auto value);
  MRL_status GetStateField(uint32_t key, base::Field field, mrl_domain_state& state) const;
  MRL_status TestEvent(uint32_t key, base::Bit event, bool& occurred, bool clear);

  std::span<const mrl_power_domain> domains_;
};

/// The table's row for `key`, or null.
const mrl_power_domain* _mrl_dev_find_by_key(const mrl_power_manager* device, uint32_t key);

inline MRL_status MRL_pmgr_set_ps(mrl_power_manager* device, uint32_t key, mrl_domain_state state) {
  return device->SetState(key, state);
}
inline MRL_status MRL_pmgr_reset(mrl_power_manager* device, uint32_t key, bool asserted) {
  return device->SetReset(key, asserted);
}

// The power-management image works on the floor of a domain, not on its requested state.
inline MRL_status _mrl_pmgr_set_power_state(mrl_power_manager* device, uint32_t key,
                                            mrl_domain_state floor) {
  return device->SetFloor(key, floor);
}
inline MRL_status _mrl_pmgr_get_power_state(const mrl_power_manager* device, uint32_t key,
                                            mrl_domain_state& floor) {
  return device->GetFloor(key, floor);
}
inline MRL_status _mrl_pmgr_set_domain_flag(mrl_power_manager* device, uint32_t key, bool on) {
  return device->SetAuxiliaryEnable(key, on);
}
inline MRL_status _mrl_pmgr_get_domain_flag(const mrl_power_manager* device, uint32_t key,
                                            bool& on) {
  return device->GetAuxiliaryEnable(key, on);
}
