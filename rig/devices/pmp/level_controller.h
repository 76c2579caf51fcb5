// The performance-state controller: a domain takes the level code written into its state register
// after a settling time, busy meanwhile, then sets its sticky done bit and, while its event is
// enabled, raises its line on the interrupt controller. Everything else is plain storage (the
// voltage words among it).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "k4417pmp/wire/performance.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"

namespace rig {

class LevelController : public Storage {
 public:
  static constexpr uint32_t kDomains = k4417pmp::wire::performance::kDomains;

  struct Change {
    Time time;  ///< When the code took effect.
    uint32_t code;
  };

  /// `interrupt_controller` is the base of the controller that takes the domains' lines.
  LevelController(Board& board, const std::string& name, uint64_t interrupt_controller);

  /// How long a change keeps the domain busy.
  void SetStepTime(Duration time) { step_time_ = time; }
  Duration step_time() const { return step_time_; }
  /// The code in force, and every change since the start.
  uint32_t code(uint32_t domain) const { return codes_[domain]; }
  const std::vector<Change>& changes(uint32_t domain) const { return changes_[domain]; }
  /// Puts a domain at a code at once, as the boot loader leaves it.
  void ForceCode(uint32_t domain, uint32_t code);
  /// How long the domain ran `code` within [from, to).
  Duration TimeAt(uint32_t domain, uint32_t code, Time from, Time to) const;

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void Settle(uint32_t domain);
  uint64_t StateOffset(uint32_t domain) const;
  uint64_t EventOffset(uint32_t domain) const;

  Board& board_;
  const uint64_t interrupt_controller_;
  Duration step_time_ = 20us;
  std::array<uint32_t, kDomains> codes_{};
  std::array<std::vector<Change>, kDomains> changes_;
  std::array<std::unique_ptr<Timer>, kDomains> timers_;
};

}  // namespace rig
