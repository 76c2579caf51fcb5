// The boards' wrappers of the camera-PMU and GPIO-expander drivers: each knows the board GPIOs
// (the PMU's clock, reset and PVDD-reset lines, the expander's supply) that must be on around its
// chip's set-up, and each is its board's single object of its kind. A PMU counts as configured
// when its register 0x103 reads non-zero.
#pragma once

#include <cstdint>

#include "q6isp/drivers/GPIO/CGPIODriverPemberk.h"
#include "q6isp/drivers/GPIO/CGPIODriverYiv.h"

/// Z7v's first camera PMU, on SPMI bus 0.
class CGPIODriverPemberkPMU1 final : public CGPIODriverPemberk {
 public:
  CGPIODriverPemberkPMU1(const char* name, CObject* parent, CSpmiController* spmi);
  ~CGPIODriverPemberkPMU1() override;

  using CGPIODriverPemberk::Reset;
  uint32_t Reset() override;
  uint32_t OneTimeConfig() override;
  bool OneTimeConfigDone() override;
  uint32_t DeInitialize() override;

  static CGPIODriverPemberkPMU1* Instance() { return instance_; }

 private:
  static inline CGPIODriverPemberkPMU1* instance_ = nullptr;
};

/// Z7v's second camera PMU, on SPMI bus 1 (the two-PMU configurations).
class CGPIODriverPemberkPMU2 final : public CGPIODriverPemberk {
 public:
  CGPIODriverPemberkPMU2(const char* name, CObject* parent, CSpmiController* spmi);
  ~CGPIODriverPemberkPMU2() override;

  using CGPIODriverPemberk::Reset;
  uint32_t Reset() override;
  uint32_t OneTimeConfig() override;
  bool OneTimeConfigDone() override;
  uint32_t DeInitialize() override;

  static CGPIODriverPemberkPMU2* Instance() { return instance_; }

 private:
  static inline CGPIODriverPemberkPMU2* instance_ = nullptr;
};

/// W905's camera PMU, on SPMI bus 0.
class CGPIODriverPemberkPMU final : public CGPIODriverPemberk {
 public:
  CGPIODriverPemberkPMU(const char* name, CObject* parent, CSpmiController* spmi);
  ~CGPIODriverPemberkPMU() override;

  using CGPIODriverPemberk::Reset;
  uint32_t Reset() override;
  uint32_t OneTimeConfig() override;
  bool OneTimeConfigDone() override;
  uint32_t DeInitialize() override;

  static CGPIODriverPemberkPMU* Instance() { return instance_; }

 private:
  static inline CGPIODriverPemberkPMU* instance_ = nullptr;
};

/// T8Q's expander: its supply (board GPIO 8) goes on, 10 ticks before the chip's set-up.
class CGPIODriverYivT8Q final : public CGPIODriverYiv {
 public:
  using CGPIODriverYiv::CGPIODriverYiv;

  uint32_t Initialize(bool reset) override;
  uint32_t Reset(bool reset) override;
};
