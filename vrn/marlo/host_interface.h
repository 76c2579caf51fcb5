// The host interface block: the scratch registers and the doorbells.
#pragma once

#include "hal/registers.h"
#include "vrn/os/interrupts.h"

class CPlatformGPIOManager final : public CGPIOManager {
 public:
  CPlatformGPIOManager(const char* name, CObject* parent);

  uint32_t Read(size_t index) override;
  void Write(size_t index, uint32_t value) override;

 private:
  hal::Window block_;
};

class CPlatformIPIManager final : public CIPIManager {
 public:
  CPlatformIPIManager(const char* name, CObject* parent);

  void Set(unsigned bit) override;
  void Clear(unsigned bit) override;
  int Pending(unsigned) override { return 0; }
  int InterruptOf(unsigned bit) const override;

  /// The doorbells that the host has rung and that are not cleared yet, one bit each.
  uint32_t Read() const;

  static CPlatformIPIManager& Instance() { return *static_cast<CPlatformIPIManager*>(instance); }

 private:
  void WriteBit(uint32_t first_register, unsigned bit) const;

  hal::Window block_;
};
