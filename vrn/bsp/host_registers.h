// The camera board's doorbells and scratch registers, in the host interface block.
#pragma once

#include "vrn/os/interrupts.h"

class CPlatformIPIManager final : public CIPIManager {
 public:
  /// An image that plays its own host rings itself.
  CPlatformIPIManager(const char* name, CObject* parent, bool simulated_host);

  void Set(unsigned bit) override;
  void Clear(unsigned bit) override;
  int Pending(unsigned) override { return 0; }
  int InterruptOf(unsigned bit) const override;

 private:
  const uint64_t set_register_;
  const uint64_t clear_register_;
};

class CPlatformGPIOManager final : public CGPIOManager {
 public:
  CPlatformGPIOManager(const char* name, CObject* parent);

  uint32_t Read(size_t index) override;
  void Write(size_t index, uint32_t value) override;
  int Info() const override;
};
