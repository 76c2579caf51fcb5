// The framework's interrupts on the kernel's interrupt unit. What is common to the images lies
// here; each has a subclass for its numbering and its doorbells.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "kernel/dev/interrupt.h"
#include "kernel/dev/wire/wrapper.h"
#include "vrn/os/interrupts.h"

class CPlatformISRManager : public CISRManager {
 public:
  void Mask(int number) override;
  /// A line's first unmasking attaches it and must come from a task.
  void Unmask(int number) override;

  /// Around a suspend: afterwards exactly those lines are enabled that were before.
  void SaveIntMask();
  void Init(bool resumed);

  static CPlatformISRManager& Instance() { return *static_cast<CPlatformISRManager*>(instance); }

 protected:
  static constexpr int kGroups = 4;

  /// Where a framework interrupt arrives, and the source that its handler is told.
  struct Route {
    mrl_interrupt_id id = 0;  ///< 0: nowhere.
    int source = 0;
  };

  CPlatformISRManager(const char* name, CObject* parent) : CISRManager(name, parent, kGroups) {}

  virtual Route RouteOf(int number) const = 0;
  using CISRManager::ServiceRoutine;
  virtual void ServiceRoutine(int source) = 0;

  void Attach(Route route);
  void Detach(Route route);

 private:
  static void irqc(void* source);

  std::bitset<kGroups * kLinesPerGroup> attached_;  ///< By source.
  std::array<uint32_t, kernel::wire::icu::kMaskWords> saved_masks_{};
};
