// The core that runs an image as a module of the rig's own process, its threads as fibers.
//
// The image's module is always mapped, at its virtual base; every other address goes through the
// image's translation tables once it has turned the MMU on.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "hal/wire/native_link.h"
#include "rig/cores/core.h"
#include "rig/cores/native/fiber.h"
#include "rig/cores/native/module.h"
#include "rig/cores/native/software_mmu.h"
#include "rig/cores/native/watchdog.h"

namespace rig {

class NativeCore final : public Core, private hal::native::Processor {
 public:
  NativeCore(Board& board, ImageInfo image, std::string path);

 private:
  using Fiber = hal::native::Fiber;

  // Core.
  void LoadImage() override;
  void Reset(uint64_t argument) override;
  void OnIrq(bool level) override { interrupts_.pending = level; }
  std::string DescribeThreads() override;
  void Run() override;

  // Processor. These run on the image's fibers, and no exception leaves them.
  hal::native::HotCalls hot_calls() override {
    return {&LoadFor, &StoreFor, &ReadSystemRegisterFor, &RelaxFor};
  }
  static uint64_t LoadFor(hal::native::Processor* processor, uint64_t address, unsigned size);
  static void StoreFor(hal::native::Processor* processor, uint64_t address, unsigned size,
                       uint64_t value);
  static uint64_t ReadSystemRegisterFor(hal::native::Processor* processor, uint16_t encoding) {
    return static_cast<NativeCore*>(processor)->ReadSystemRegister(encoding);
  }
  static void RelaxFor(hal::native::Processor* processor, uint32_t times) {
    static_cast<NativeCore*>(processor)->Relax(times);
  }
  hal::native::InterruptState& interrupts() override { return interrupts_; }
  void SetInterruptVector(hal::native::InterruptVector vector) override { vector_ = vector; }
  void SetFaultVector(hal::native::FaultVector vector) override { fault_vector_ = vector; }
  void TakeInterrupts() override;
  uint64_t Load(uint64_t address, unsigned size) override;
  void Store(uint64_t address, unsigned size, uint64_t value) override;
  uint64_t ReadSystemRegister(uint16_t encoding) override;
  void WriteSystemRegister(uint16_t encoding, uint64_t value) override;
  void WaitForInterrupt() override;
  void Relax(uint32_t times) override;
  [[noreturn]] void Stop() override;
  std::optional<std::span<std::byte>> Resolve(uint64_t address, uint64_t length,
                                              bool for_writing) override;
  std::optional<uint64_t> Translate(uint64_t address) override;
  std::optional<uint64_t> BusAddressOf(const void* pointer) override;
  uint64_t AddressOf(const void* pointer) override;
  void InvalidateTlb() override { mmu_.Invalidate(); }
  Fiber* CreateFiber(const char* name, hal::native::FiberEntry entry, void* argument) override;
  void NameFiber(Fiber* fiber, const char* name) override { fiber->set_name(name); }
  void DestroyFiber(Fiber* fiber) override;
  Fiber* CurrentFiber() override { return current_; }
  void SwitchTo(Fiber* fiber) override;
  size_t Backtrace(const Fiber* fiber, std::span<uint64_t> call_sites) override;

  template <typename Action>
  void Perform(Action action);
  void ReturnToBoard();
  void OnWatchdog(uintptr_t instruction);
  void BuryEndedFiber();
  void ConfigureMmu();
  std::optional<SoftwareMmu::Translation> Look(uint64_t address);
  void NoteResolved(uint64_t distance);
  /// Lets the image's fault handler make `address` accessible; false when it gave the access up.
  /// `allowed` is then the translation that allows it, when one was looked up.
  bool TakeFaults(uint64_t address, bool for_writing,
                  std::optional<SoftwareMmu::Translation>& allowed);
  /// `allowed` spares a second walk for an address whose translation was just looked up.
  uint64_t BusAddressForAccess(uint64_t address, bool for_writing,
                               const std::optional<SoftwareMmu::Translation>& allowed);
  std::vector<uint64_t> CallSites(const Fiber& fiber, bool running) const;

  std::optional<Module> module_;
  SoftwareMmu mmu_;
  hal::native::InterruptState interrupts_;
  hal::native::InterruptVector vector_ = nullptr;
  hal::native::FaultVector fault_vector_ = nullptr;

  Fiber board_fiber_;
  /// Virtual minus bus address of ranges that the image has resolved: the way back from a pointer.
  std::vector<uint64_t> resolved_distances_;
  std::list<Fiber> fibers_;
  Fiber* current_ = nullptr;
  /// A fiber that destroyed itself, kept until it has been left.
  Fiber* ended_ = nullptr;

  /// Whether one of the image's fibers has the thread.
  bool in_image_ = false;
  bool reset_due_ = false;
  uint64_t reset_argument_ = 0;
  /// What went wrong on a fiber, for Run to throw.
  std::optional<std::string> failure_;
  /// Where the watchdog broke in, which no frame record shows.
  std::optional<uint64_t> hung_at_;
  Watchdog watchdog_;
};

}  // namespace rig
