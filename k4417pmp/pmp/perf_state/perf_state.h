// The performance-state controller: it moves the SoC's shared clock and voltage domains toward a
// requested level word, one level a step, and honours the dependencies between domains. Each
// domain acknowledges its change by an interrupt or, without a line, is polled.
//
// A level word holds one 4-bit level a domain, domain k in bits 4k to 4k+3. `current` is what the
// hardware has acknowledged; `in_progress` and `requested` are all ones when there is none.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kernel/core/timer_call.h"
#include "kernel/dev/device.h"
#include "kernel/dev/interrupt.h"

namespace k4417pmp {

using LevelWord = uint64_t;
inline constexpr LevelWord kNoLevelWord = ~LevelWord{0};
inline constexpr uint8_t kNoDomain = 0xFF;

constexpr uint8_t LevelOf(LevelWord word, uint32_t domain) {
  return static_cast<uint8_t>((word >> (4 * domain)) & 0xF);
}
constexpr LevelWord WithLevel(LevelWord word, uint32_t domain, uint8_t level) {
  const unsigned shift = 4 * domain;
  return (word & ~(LevelWord{0xF} << shift)) | (LevelWord{level & 0xFu} << shift);
}

/// One shared clock and voltage domain.
struct PmDomain {
  const char* name;
  uint8_t level_count;  ///< At most 3; 0: the domain has no levels.
  uint8_t dependent = kNoDomain;
  /// By this domain's level: the least level that the dependent domain must run.
  std::array<uint8_t, 3> required_dependent{};
  uint8_t sleep_floor = 0;
  uint8_t interrupt_line = 0;  ///< 0: polled.
  uint16_t voltage_base_mv = 0;
  /// The state code of each level, which is also the index of its operating point.
  std::array<uint8_t, 3> codes{};
  uint8_t bank = 0;
  uint8_t unused_role = 8;
  uint8_t voltage_multiplier = 0;
  uint8_t voltage_stride = 0;
  uint8_t voltage_offset = 0;
  uint8_t voltage_shift = 0;
  uint16_t state_offset = 0;
  uint16_t voltage_register = 0;
  uint16_t event_offset = 0;
  uint8_t has_status = 0;  ///< The manager reads bits 16-19 of the state register itself.
};

class PerfStateController final : public mrl_device {
 public:
  /// Operation 9: argument a pointer to the requested level word.
  static constexpr mrl_dev_operation kRequest = 9;
  /// (domain, phase 0 before or 1 after, from, to). Interrupt or timer context.
  using ChangeCallback = void (*)(uint32_t domain, uint32_t phase, uint8_t from, uint8_t to);
  static constexpr base::Ticks kFirstPoll{50};
  static constexpr base::Ticks kNextPoll{100};

  constexpr PerfStateController(mrl_register_range range, std::span<const PmDomain> domains,
                                mrl_device* debug_register)
      : mrl_device(range), domains_(domains), debug_(debug_register) {}

  std::span<const PmDomain> domains() const { return domains_; }
  LevelWord current() const { return current_; }
  LevelWord in_progress() const { return in_progress_; }

  /// The controller whose lines carry the domains' change-done events. Set before initialising.
  void SetInterruptController(mrl_interrupt_controller* lines) { lines_ = lines; }
  void SetChangeCallback(ChangeCallback callback) { change_ = callback; }

  [[nodiscard]] MRL_status Init(mrl_callback<> step_done);
  /// Asks for `word`; a step starts at once unless one runs.
  void Request(LevelWord word);
  /// Steps every domain down to its sleep floor, waiting for each.
  void LowerBeforeSleep();
  /// Reads the levels again and re-arms the events.
  void Resynchronise();

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;

  hal::Window Bank(const PmDomain& domain) const;
  uint32_t ReadState(const PmDomain& domain) const;
  uint8_t WaitForLevel(const PmDomain& domain) const;
  void WaitWhileBusy(const PmDomain& domain) const;
  void WriteCode(uint32_t index, uint8_t level, bool in_progress);
  void StartStep();
  LevelWord TargetOf(LevelWord current, LevelWord request) const;
  void Complete(uint32_t index);
  void OnEvent();
  void OnPoll();
  void Debug(uint32_t value) const;
  void Announce(uint32_t index, uint32_t phase, uint8_t from, uint8_t to) const {
    if (change_ != nullptr) change_(index, phase, from, to);
  }

  std::span<const PmDomain> domains_;
  mrl_device* debug_;
  mrl_interrupt_controller* lines_ = nullptr;
  mrl_callback<> step_done_{};
  ChangeCallback change_ = nullptr;
  LevelWord current_ = 0;
  LevelWord in_progress_ = kNoLevelWord;
  LevelWord requested_ = kNoLevelWord;
  _mrl_timer_call poll_{};
};

}  // namespace k4417pmp
