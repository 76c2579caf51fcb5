// The camera board's interrupt manager. vrn/bsp/wire/interrupt_controller.h has the numbers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "hal/registers.h"
#include "vrn/bsp/wire/interrupt_controller.h"
#include "vrn/os/interrupts.h"

/// Interrupts of the host interface's first four timers.
extern std::array<uint32_t, 4> _timercounts;

class CPlatformISRManager final : public CISRManager {
 public:
  CPlatformISRManager(const char* name, CObject* parent);
  ~CPlatformISRManager() override;

  /// Programs the controller with every line masked; on a resume, with those of SaveIntMask().
  void Init(bool resume);
  void SaveIntMask();

  void Mask(int number) override { SetMasked(number, true); }
  void Unmask(int number) override { SetMasked(number, false); }
  void SetExtIntSource(int pin) override;
  void SetExtIntMode(int number, eExternalInterruptTriggerMode mode) override;
  void ExtIntMask(int number) override;
  void ExtIntUnmask(int number) override;
  void ServiceRoutine() override;
  int Info() const override;

 private:
  void SetMasked(int number, bool masked);
  void MaskEverything();
  void HandleInterruptExternal(uint32_t event);
  void HandleInterruptMailbox(uint32_t event);
  void HandleGenericTimer(uint32_t event);
  /// Dispatches `first` + each set bit, then unmasks them all.
  void Serve(int first, uint32_t pending);

  /// The configuration word of the pin behind the external interrupt.
  std::optional<hal::Window> external_pin_;
  std::array<uint32_t, bsp::wire::controller::kMaskWords> saved_masks_{};
};
