// What a filter or agent holds to use the ISP engine: it starts data sources on shared register
// configurations and receives completions through per-interrupt-source callback lists. The lists
// are changed on task level and walked from the engine's completion path; a source's nesting
// counter gates delivery. The order of the virtual operations is the contract.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"

class CIspEngineClient : public CObject {
 public:
  using Callback = int (*)(void* context, uint32_t value, eQeltInterruptSource source, uint32_t a,
                           uint32_t b);
  static constexpr unsigned kSlotsPerSource = 16;
  static constexpr unsigned kSources = isp_engine::kInterruptSources;

  CIspEngineClient(const char* name, CObject* parent);
  ~CIspEngineClient() override;

  // 1-5: CObject's.
  virtual uint32_t SourceGo(eDataSource source, uint32_t index, uint32_t slot, uint32_t userWord,
                            uint32_t level, uint32_t lane,
                            bool dump) = 0;  // 6
  virtual uint32_t SourceGoGroup(eDataSource* sources, uint32_t* indices, uint32_t* slots,
                                 uint32_t* userWords, uint32_t count,
                                 uint32_t level) = 0;  // 7
  virtual uint32_t DataDestinationConfig(eDataSource source, eDataDestination destination,
                                         uint32_t index) = 0;  // 8
  /// A handle (source << 8 | slot + 1), or 0 when the source's 16 slots are taken.
  virtual uint32_t InterruptRegister(eQeltInterruptSource source, Callback callback,
                                     void* context);   // 9
  virtual void InterruptUnregister(uint32_t handle);   // 10
  virtual void Mask(eQeltInterruptSource source);      // 11
  virtual void Unmask(eQeltInterruptSource source);    // 12
  virtual uint32_t CheckProcessingDestinations() = 0;  // 13
  virtual uint32_t DataDestinationsGet() = 0;          // 14
  virtual CObject* ClientRegConfigGet() = 0;           // 15

  /// Calls every callback of `source` while it is unmasked, newest first. Always 1.
  int ISRCallbackWithSource(eQeltInterruptSource source, uint32_t value, uint32_t a, uint32_t b);
  /// The engine's completion callback: `context` is the client.
  static bool CompletionThunk(void* context, eQeltInterruptSource source, uint32_t value,
                              uint32_t a, uint32_t b);
  /// The lock that guards the shared request indices and the slot managers.
  RESOURCE LockGet() const { return lock; }

 protected:
  RESOURCE lock = 0;

 private:
  struct Slot {
    uint32_t handle;
    Slot* link;
    Callback callback;
    void* context;
  };
  struct Source {
    Slot slots[kSlotsPerSource];
    Slot* free;
    Slot* active;
    uint32_t count;
  };
  std::array<Source, kSources> sources_;
  std::array<int32_t, kSources> enables_{};
};
