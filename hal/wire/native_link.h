// What a native image and the rig's native core know of each other. The image exports one
// function; the rig calls it at every reset and hands it the processor to run on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace hal::native {

/// A stack and the registers of one thread of execution. The rig owns it.
class Fiber;

using FiberEntry = void (*)(void* argument);
using InterruptVector = void (*)();
/// Answers true to have the access made again, false to skip it.
using FaultVector = bool (*)(uint64_t address, bool is_write);

/// The interrupt mask, in plain memory so that masking costs the image no call.
struct InterruptState {
  bool masked = true;
  /// The level of the processor's IRQ input.
  bool pending = false;
};

/// A shadow's address is its pointer with bit 62 set and bit 63 clear, which no translation regime
/// accepts: the rig's pointers lie below 2^47 and an image's upper half has bit 63 set. As a signed
/// number, a shadow's address is then at least the tag, and a single bit clears it again.
inline constexpr uint64_t kShadowTag = uint64_t{1} << 62;
constexpr bool IsShadow(uint64_t address) {
  return static_cast<int64_t>(address) >= static_cast<int64_t>(kShadowTag);
}

/// A shadow is plain memory of the image, reached without the bus.
template <typename Word>
Word* ShadowOf(uint64_t address) {
  return reinterpret_cast<Word*>(address & ~kShadowTag);
}
inline uint64_t LoadShadow(uint64_t address, unsigned size) {
  switch (size) {
    case 1:
      return *ShadowOf<uint8_t>(address);
    case 2:
      return *ShadowOf<uint16_t>(address);
    case 4:
      return *ShadowOf<uint32_t>(address);
    default:
      return *ShadowOf<uint64_t>(address);
  }
}
inline void StoreShadow(uint64_t address, unsigned size, uint64_t value) {
  switch (size) {
    case 1:
      *ShadowOf<uint8_t>(address) = static_cast<uint8_t>(value);
      break;
    case 2:
      *ShadowOf<uint16_t>(address) = static_cast<uint16_t>(value);
      break;
    case 4:
      *ShadowOf<uint32_t>(address) = static_cast<uint32_t>(value);
      break;
    default:
      *ShadowOf<uint64_t>(address) = value;
      break;
  }
}

class Processor;

/// The calls that an image makes most, as plain functions of the processor that gives them: each
/// then costs the image one call and no look-up. `load` and `store` also take shadows' addresses.
struct HotCalls {
  uint64_t (*load)(Processor* processor, uint64_t address, unsigned size);
  void (*store)(Processor* processor, uint64_t address, unsigned size, uint64_t value);
  uint64_t (*read_system_register)(Processor* processor, uint16_t encoding);
  void (*relax)(Processor* processor, uint32_t times);
};

class Processor {
 public:
  virtual HotCalls hot_calls() = 0;
  virtual InterruptState& interrupts() = 0;
  virtual void SetInterruptVector(InterruptVector vector) = 0;
  virtual void SetFaultVector(FaultVector vector) = 0;
  /// Called on unmasking with an interrupt pending.
  virtual void TakeInterrupts() = 0;

  virtual uint64_t Load(uint64_t address, unsigned size) = 0;
  virtual void Store(uint64_t address, unsigned size, uint64_t value) = 0;
  virtual uint64_t ReadSystemRegister(uint16_t encoding) = 0;
  virtual void WriteSystemRegister(uint16_t encoding, uint64_t value) = 0;
  virtual void WaitForInterrupt() = 0;
  /// `times` relaxes in a row, each one a point where interrupts arrive: the pause of a spin in
  /// one call.
  virtual void Relax(uint32_t times) = 0;
  [[noreturn]] virtual void Stop() = 0;

  virtual std::optional<std::span<std::byte>> Resolve(uint64_t address, uint64_t length,
                                                      bool for_writing) = 0;
  virtual std::optional<uint64_t> Translate(uint64_t address) = 0;
  virtual std::optional<uint64_t> BusAddressOf(const void* pointer) = 0;
  virtual uint64_t AddressOf(const void* pointer) = 0;
  virtual void InvalidateTlb() = 0;

  virtual Fiber* CreateFiber(const char* name, FiberEntry entry, void* argument) = 0;
  virtual void NameFiber(Fiber* fiber, const char* name) = 0;
  virtual void DestroyFiber(Fiber* fiber) = 0;
  virtual Fiber* CurrentFiber() = 0;
  virtual void SwitchTo(Fiber* fiber) = 0;
  virtual size_t Backtrace(const Fiber* fiber, std::span<uint64_t> call_sites) = 0;

 protected:
  ~Processor() = default;
};

using EntryPoint = void (*)(Processor* processor, uint64_t argument);
inline constexpr char kEntryPointName[] = "hal_native_entry";

}  // namespace hal::native
