// The configuration-block driver: the system's source of time (the engine timer's 64-bit time code
// and its ticks a microsecond), and an interrupt-source interface that no source of this system is
// wired to. CConfigDrvQ7 is the form of the hardware generation that this firmware runs on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ombrelfw/bryx/drivers/FE/CDeviceDriver.h"
#include "vrn/os/owned.h"

/// An interrupt source of the configuration block, below `CConfigDrv::kSources`.
using eQeltInterruptSource = uint32_t;

class CConfigDrv : public CDeviceDriver {
 public:
  using Callback = void (*)(void* context);
  static constexpr size_t kSources = 256;

  CConfigDrv(const char* name, CObject* parent, hal::Window registers);
  ~CConfigDrv() override;

  /// The driver, created at the first call under `parent` (the root when null).
  static CConfigDrv* Instance(CObject* parent = nullptr);

  virtual void ServiceRoutine(int line) = 0;
  /// Only source 0; answers the registration's handle, or 0 when no node is free.
  virtual uint32_t InterruptRegister(eQeltInterruptSource source, Callback callback, void* context);
  virtual void InterruptUnregister(uint32_t handle);
  virtual void IRQSet(eQeltInterruptSource source) = 0;
  virtual void IRQEnable(eQeltInterruptSource source, uint32_t bits) = 0;
  virtual void IRQDisable(eQeltInterruptSource source, uint32_t bits) = 0;
  virtual void Empty() {}
  /// A consistent pair of halves, also when the low half carries between the reads.
  virtual void TimeCodeGet(uint32_t& low, uint32_t& high) = 0;
  virtual uint32_t AXIRFEError() = 0;
  virtual uint32_t AXIRBEError() = 0;
  virtual uint32_t AXIWFEError() = 0;
  virtual uint32_t AXIWFEError2() = 0;
  virtual uint32_t AXIWBEError() = 0;
  virtual void Mask(eQeltInterruptSource source) = 0;
  virtual void Unmask(eQeltInterruptSource source) = 0;
  /// Ticks a microsecond.
  virtual uint32_t IspTimestampFrequency() = 0;
  virtual uint32_t ClockToMicroSecondConvert(uint32_t ticks) = 0;
  virtual uint32_t IspTimerFrequency() = 0;

  size_t RegisteredCount() const { return registered_count_; }

  static inline CConfigDrv* instance = nullptr;

 protected:
  os::OwnedMutex mutex_;

 private:
  static constexpr size_t kNodes = 8;
  struct Node {
    uint32_t handle;
    Node* next;
    Callback callback;
    void* context;
  };

  std::array<Node, kNodes> nodes_{};
  Node* free_ = nullptr;
  Node* registered_ = nullptr;
  size_t registered_count_ = 0;
};

class CConfigDrvQ7 final : public CConfigDrv {
 public:
  /// Where a source's interrupt is set and enabled; line 0xFFFF is none.
  struct SourceDescriptor {
    uint32_t line;
    uint32_t set_offset;
    uint32_t enable_offset;
    uint32_t mask;
  };

  CConfigDrvQ7(const char* name, CObject* parent, hal::Window registers);

  uint32_t InterruptRegister(eQeltInterruptSource source, Callback callback,
                             void* context) override;
  void InterruptUnregister(uint32_t handle) override;
  void ServiceRoutine(int) override {}
  void IRQSet(eQeltInterruptSource source) override;
  void IRQEnable(eQeltInterruptSource source, uint32_t bits) override;
  void IRQDisable(eQeltInterruptSource source, uint32_t bits) override;
  void TimeCodeGet(uint32_t& low, uint32_t& high) override;
  uint32_t AXIRFEError() override { return 0; }
  uint32_t AXIRBEError() override { return 0; }
  uint32_t AXIWFEError() override { return 0; }
  uint32_t AXIWFEError2() override { return 0; }
  uint32_t AXIWBEError() override { return 0; }
  void Mask(eQeltInterruptSource source) override;
  void Unmask(eQeltInterruptSource source) override;
  uint32_t IspTimestampFrequency() override { return IspTimerFrequency(); }
  uint32_t ClockToMicroSecondConvert(uint32_t ticks) override;
  uint32_t IspTimerFrequency() override;
  int Reset() override { return 0; }
  int Standby(bool) override { return 1; }

 private:
  const SourceDescriptor& DescriptorOf(eQeltInterruptSource source) const;

  hal::Window time_code_;
  hal::Window frequency_;
  std::array<uint32_t, kSources> enable_counts_{};
};

/// Creates the generation's driver "Q7ConfigDrv" over the engine's registers.
CConfigDrv* CConfigDrvQzInit(CObject* parent);
