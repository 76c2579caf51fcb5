// The SoC's power manager: a domain's actual state follows its requested one after a short while,
// and a clock change keeps its register busy. Everything else in the window is plain storage.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "kernel/dev/wire/power_manager.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig {

class PowerManager : public Storage {
 public:
  using Domain = kernel::wire::pmgr::Domain;

  /// All domains start switched off.
  PowerManager(Board& board, const std::string& name, uint64_t base, uint64_t size,
               std::span<const Domain> domains);

  /// kOff, kClockGated or kOn.
  uint32_t ActualState(uint32_t key);
  bool IsOn(uint32_t key) { return ActualState(key) == kernel::wire::pmgr::kOn; }
  /// Puts a domain in a state at once, as a boot loader or the hardware itself would.
  void ForceState(uint32_t key, uint32_t state);
  /// Sets one of the domain's two sticky event flags.
  void RaiseEvent(uint32_t key, base::Bit event);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  uint64_t StateRegister(uint32_t key) const;
  bool IsRegister(uint64_t offset, uint64_t Domain::* which) const;
  void WritePowerState(uint64_t offset, uint32_t value);
  void Settle(uint64_t offset);

  Board& board_;
  const std::vector<Domain> domains_;
  std::map<uint64_t, Time> changes_;  ///< By register: when its change is complete.
};

}  // namespace rig
