// The base of the configuration-block driver, through which every ISP interrupt source is
// dispatched. It keeps, for each source 0-98, up to 16 handlers: a source's registrations come
// from its own 16 slots, and the handle of slot k of source s is s << 8 | k, so a handle names
// its source. The hardware generation's class supplies the pure operations, takes the registry
// lock around registration, and walks the active handlers from its ServiceRoutine in interrupt
// context without the lock: a caller masks its source before it unregisters. The order of the
// virtual operations below is the contract.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "rtxc/rtxc.h"

using q6isp::wire::eDataDestination;
using q6isp::wire::eDataSource;
using q6isp::wire::eQeltInterruptSource;
/// 0 or 1; 255 as a second bank stands for the first.
using eRegisterBank = uint32_t;
using eQeltBEIFChromaAlignment = uint32_t;
using eQeltBEIFPixFormat = uint32_t;
using eQeltBEIFConfigInSel = uint32_t;

/// An interrupt handler: its result is not used.
using InterruptCallback = int (*)(void* context, uint32_t status, eQeltInterruptSource source);

/// The handlers of every source, most recently registered first.
class InterruptHandlerRegistry {
 public:
  static constexpr unsigned kSources = q6isp::wire::kHandledSourceCount;
  static constexpr unsigned kSlotsPerSource = 16;
  static constexpr unsigned kHandleSlotBits = 8;

  struct Slot {
    uint32_t handle;
    Slot* next;
    InterruptCallback callback;
    void* context;
  };

  InterruptHandlerRegistry();

  /// 0 when the source is out of range or all its slots are taken.
  [[nodiscard]] int Register(eQeltInterruptSource source, InterruptCallback callback,
                             void* context);
  /// An unknown handle changes nothing.
  void Unregister(int handle);
  /// Calls every active handler of `source` (below kSources) with `status`.
  void Dispatch(eQeltInterruptSource source, uint32_t status) const {
    for (const Slot* slot = sources_[source].active; slot != nullptr; slot = slot->next) {
      slot->callback(slot->context, status, source);
    }
  }
  uint32_t ActiveCount(eQeltInterruptSource source) const { return sources_[source].count; }

 private:
  struct Source {
    Slot slots[kSlotsPerSource];
    Slot* free;
    Slot* active;
    uint32_t count;
  };

  std::array<Source, kSources> sources_;
};

class CConfigDrv : public CDeviceDriver {
 public:
  static constexpr unsigned kDataSourceStates = q6isp::wire::kDataSourceCount;

  CConfigDrv(const char* name, CObject* parent, hal::Window registerBase);
  /// Returns the lock and clears the singleton.
  ~CConfigDrv() override;

  /// The driver, created on first use by the generation's CConfigDrvQzInit under `parent` (the
  /// object tree's root when null).
  static CConfigDrv* Instance(CObject* parent = nullptr) {
    return instance != nullptr ? instance : Create(parent);
  }
  /// For the interrupt manager: the driver in `context` serves `line`; the interrupt is handled.
  static int ISRCallbackWithSource(void* context, int line);

  // 1-18: CDeviceDriver's; Reset and Standby pure.
  virtual void ServiceRoutine(int line) = 0;  // 19
  [[nodiscard]] virtual int InterruptRegister(eQeltInterruptSource source,
                                              InterruptCallback callback, void* context);  // 20
  virtual void InterruptUnregister(int handle);                                            // 21
  virtual void IRQSet(eQeltInterruptSource source) = 0;                                    // 22
  virtual void IRQClearAll(eQeltInterruptSource) {}                                        // 23
  virtual void IRQEnable(eQeltInterruptSource source, uint32_t bits) = 0;                  // 24
  virtual void IRQDisable(eQeltInterruptSource source, uint32_t bits) = 0;                 // 25
  /// The go bit as read back.
  virtual uint32_t SourceGo(eDataSource source, eRegisterBank bank,
                            eRegisterBank second) = 0;                     // 26
  virtual void Placeholder27() {}                                          // 27
  virtual void Placeholder28() {}                                          // 28
  virtual void DataDestinationSet(eDataSource, eDataDestination, bool) {}  // 29
  virtual void DataDestinationConfig(eDataSource source, eDataDestination destination,
                                     eRegisterBank bank) = 0;                  // 30
  virtual void InSel(uint32_t selection, eDataDestination destination) = 0;    // 31
  virtual void TimerConfig(bool enable, uint32_t mode) = 0;                    // 32
  virtual void TimeCodeGet(uint32_t* low, uint32_t* high) const = 0;           // 33
  virtual uint32_t AXIRFEError() = 0;                                          // 34
  virtual uint32_t AXIRBEError() = 0;                                          // 35
  virtual uint32_t AXIWFEError() = 0;                                          // 36
  virtual uint32_t AXIWFEError2() = 0;                                         // 37
  virtual uint32_t AXIWBEError() = 0;                                          // 38
  virtual void Mask(eQeltInterruptSource source) = 0;                          // 39
  virtual void Unmask(eQeltInterruptSource source) = 0;                        // 40
  virtual void SensorReset(unsigned int channel, bool reset) = 0;              // 41
  virtual void SensorShutdown(unsigned int channel, bool shutdown) = 0;        // 42
  virtual void SensorMIPICSIClockGating(unsigned int channel, bool gate) = 0;  // 43
  virtual void SensorClockEnable(unsigned int channel, bool enable,
                                 uint32_t frequency) = 0;  // 44
  virtual void BEIFConfig(unsigned int channel, eQeltBEIFChromaAlignment alignment,
                          eQeltBEIFPixFormat format, int value,
                          eQeltBEIFConfigInSel selection) = 0;  // 45
  /// 0 once no destination is busy; 1 after `tries` ticks of waiting.
  virtual uint32_t CheckProcessingDestinations(uint32_t tries) = 0;  // 46
  /// Hz.
  virtual uint32_t IspTimestampFrequency() const = 0;                    // 47
  virtual void IspClockOff() = 0;                                        // 48
  virtual uint32_t ClockToMicroSecondConvert(uint32_t ticks) const = 0;  // 49
  virtual uint32_t IspTimerFrequency() const = 0;                        // 50
  virtual uint32_t IspSMBFrequency() const = 0;                          // 51
  virtual void SensorInterfaceQChainSet(unsigned int, uint64_t) {}       // 52
  virtual void SispBWROverride(bool, uint32_t, bool, uint32_t) {}        // 53
  virtual void SispLTROverride(bool, uint32_t, bool, uint32_t) {}        // 54
  virtual void SIFLatencyToleranceFactorSet(unsigned int, uint32_t) {}   // 55

  static inline CConfigDrv* instance = nullptr;

 protected:
  /// Instance's first use: the generation's driver, created under `parent` or the root.
  static CConfigDrv* Create(CObject* parent);
  /// Calls the handlers of a source whose status bits are set.
  void Dispatch(eQeltInterruptSource source, uint32_t status) const {
    handlers_.Dispatch(source, status);
  }
  uint32_t ActiveCount(eQeltInterruptSource source) const { return handlers_.ActiveCount(source); }

  /// Held by the generation's class around registration.
  RESOURCE registryLock = 0;
  /// One a source, for the generation's Mask and Unmask.
  std::array<uint32_t, InterruptHandlerRegistry::kSources> maskStates{};
  /// One a data source, for the generation's destinations and SourceGo.
  std::array<uint32_t, kDataSourceStates> dataSourceStates{};

 private:
  InterruptHandlerRegistry handlers_;
};

/// Made by the hardware generation's driver: its configuration-block driver under `parent`.
CConfigDrv* CConfigDrvQzInit(CObject* parent);
static_assert(sizeof(InterruptHandlerRegistry::Slot) == 32);
// The lock, 99 mask states, 36 data-source states, then 99 sources of 16 slots and their lists.
static_assert(sizeof(CConfigDrv) == sizeof(CDeviceDriver) + 8 + 99 * 4 + 36 * 4 + 4 + 99 * 536);
