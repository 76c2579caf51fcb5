/*
 * Runs a native image on fibers that take turns with the board inside one thread. Run switches
 * from board_fiber_ to current_, and ReturnToBoard switches back. The image's bus accesses,
 * register accesses and waits go through Perform, which does the work, gives up the turn when it
 * is over and then takes interrupts. Look translates addresses, first against the module and then
 * through mmu_. A failure on the image's side waits in failure_ until Run raises it on the board's
 * fiber.
 */
#include "rig/cores/native/native_core.h"

#include <algorithm>
#include <utility>

#include "hal/wire/system_registers.h"

namespace rig {

namespace sysreg = hal::sysreg;

NativeCore::NativeCore(Board& board, ImageInfo image, std::string path)
    : Core(board, std::move(image), std::move(path)),
      mmu_(board.bus()),
      watchdog_(board, [this](uintptr_t instruction) { OnWatchdog(instruction); }) {}

// Power and turns.

void NativeCore::LoadImage() {
  // Loading destroys the fibers and the module, so it must not run on one of those stacks.
  if (in_image_) Fail("a core cannot be loaded from within its own access: do it in an event");
  fibers_.clear();
  resolved_distances_.clear();
  current_ = ended_ = nullptr;
  // The old module is destroyed before the new one is built, which would otherwise find its twin
  // still loaded and fail.
  module_.emplace(file(), board().bus(), image().name, image().load_address);
}

void NativeCore::Reset(uint64_t argument) {
  // Only notes the request. If the image is running, Perform sees the flag and returns to the
  // board; the next Run then starts a new boot fiber.
  reset_due_ = true;
  reset_argument_ = argument;
}

void NativeCore::Run() {
  if (std::exchange(reset_due_, false)) {
    vector_ = nullptr;
    fault_vector_ = nullptr;
    interrupts_.masked = true;
    ConfigureMmu();
    const auto boot = [](void* core) {
      NativeCore& self = *static_cast<NativeCore*>(core);
      self.module_->entry()(&self, self.reset_argument_);
    };
    current_ = CreateFiber("boot", boot, this);
  }
  hung_at_.reset();
  in_image_ = true;
  board_fiber_.SwitchTo(*current_);
  in_image_ = false;
  // The text is taken out of failure_, so the next Run does not raise it again.
  if (failure_) Fail("%s: %s", image().name.c_str(), std::exchange(failure_, {})->c_str());
}

void NativeCore::ReturnToBoard() {
  // The mask belongs to the code that leaves here, so it is put back whatever happened to it in
  // between.
  const bool masked = interrupts_.masked;
  current_->SwitchTo(board_fiber_);
  interrupts_.masked = masked;
}

/// Carries out one action of the image, then does what is due between two instructions.
template <typename Action>
void NativeCore::Perform(Action action) {
  // An exception cannot unwind from a fiber's stack into the board's, so only its text crosses
  // over.
  try {
    action();
  } catch (const std::exception& failure) {
    failure_ = failure.what();
  }
  // The board comes first, so an interrupt that becomes pending during its turn is taken below,
  // before the image goes on.
  if (failure_ || reset_due_ || TurnIsOver()) ReturnToBoard();
  if (interrupts_.pending) TakeInterrupts();
}

/// Only the image's own code can be left at any instruction: the rig's may hold a lock.
void NativeCore::OnWatchdog(uintptr_t instruction) {
  const auto offset = in_image_ ? module_->OffsetOf(instruction) : std::nullopt;
  if (!offset) return;
  // Stays set until the next Run, so that CallSites can put this instruction first.
  hung_at_ = image().virtual_base + *offset;
  Perform([this] { FailAsHung(); });
}

void NativeCore::TakeInterrupts() {
  while (interrupts_.pending && !interrupts_.masked) {
    // Accesses by the handler pass through Perform as well; the mask keeps them from entering it
    // again. The loop repeats while something is still pending.
    interrupts_.masked = true;
    if (!vector_) Perform([] { Fail("an interrupt came before any vector was set"); });
    vector_();
    interrupts_.masked = false;
  }
}

/// Lets the image deal with an access that does not translate. False if it is to be skipped.
bool NativeCore::TakeFaults(uint64_t address, bool for_writing,
                            std::optional<SoftwareMmu::Translation>& allowed) {
  // Without a fault vector, `allowed` stays empty and BusAddressForAccess does the lookup, failing
  // if there is no translation. With one, the handler is called until the address translates or it
  // answers false. A handler that maps the page and answers true thus has the access go ahead.
  while (fault_vector_) {
    const auto translation = Look(address);
    if (translation && (translation->writable || !for_writing)) {
      allowed = translation;
      break;
    }
    const bool masked = std::exchange(interrupts_.masked, true);
    const bool again = fault_vector_(address, for_writing);
    interrupts_.masked = masked;
    if (!again) return false;
  }
  return true;
}

// Instructions.

uint64_t NativeCore::LoadFor(hal::native::Processor* processor, uint64_t address, unsigned size) {
  // Shadow addresses bypass the core, so they neither end a turn nor take an interrupt.
  if (hal::native::IsShadow(address)) [[unlikely]]
    return hal::native::LoadShadow(address, size);
  return static_cast<NativeCore*>(processor)->Load(address, size);
}

void NativeCore::StoreFor(hal::native::Processor* processor, uint64_t address, unsigned size,
                          uint64_t value) {
  if (hal::native::IsShadow(address)) [[unlikely]]
    return hal::native::StoreShadow(address, size, value);
  static_cast<NativeCore*>(processor)->Store(address, size, value);
}

uint64_t NativeCore::Load(uint64_t address, unsigned size) {
  uint64_t value = 0;
  std::optional<SoftwareMmu::Translation> allowed;
  // A skipped load reads as zero.
  if (!TakeFaults(address, false, allowed)) return value;
  Perform([&] { value = ReadBus(BusAddressForAccess(address, false, allowed), size); });
  return value;
}

void NativeCore::Store(uint64_t address, unsigned size, uint64_t value) {
  std::optional<SoftwareMmu::Translation> allowed;
  if (!TakeFaults(address, true, allowed)) return;
  Perform([&] { WriteBus(BusAddressForAccess(address, true, allowed), size, value); });
}

uint64_t NativeCore::ReadSystemRegister(uint16_t encoding) {
  uint64_t value = 0;
  Perform([&] { value = ReadRegister(encoding); });
  return value;
}

void NativeCore::WriteSystemRegister(uint16_t encoding, uint64_t value) {
  Perform([&] {
    WriteRegister(encoding, value);
    // The four registers that ConfigureMmu reads have encodings within this range, both ends
    // included.
    if (encoding >= sysreg::kSctlr.encoding() && encoding <= sysreg::kTcr.encoding())
      ConfigureMmu();
  });
}

void NativeCore::WaitForInterrupt() {
  Perform([this] { Wait(); });
}

void NativeCore::Relax(uint32_t times) {
  // Each spin is an action of its own, so the turn can end or an interrupt be taken between two of
  // them.
  for (; times > 0; --times) Perform([this] { Spin(); });
}

void NativeCore::Stop() {
  // Masked, the image takes no more interrupts, and the loop holds it here however many turns it
  // gets.
  interrupts_.masked = true;
  for (;;) Perform([this] { Halt(); });
}

// Addresses.

void NativeCore::ConfigureMmu() {
  mmu_.Configure({.sctlr = KeptRegister(sysreg::kSctlr.encoding()),
                  .tcr = KeptRegister(sysreg::kTcr.encoding()),
                  .ttbr0 = KeptRegister(sysreg::kTtbr0.encoding()),
                  .ttbr1 = KeptRegister(sysreg::kTtbr1.encoding())});
}

std::optional<SoftwareMmu::Translation> NativeCore::Look(uint64_t address) {
  const uint64_t offset = address - image().virtual_base;
  // An address below virtual_base wraps to a huge offset, so one comparison checks both ends. With
  // a base of 0x80000 and a size of 0x3000, 0x81000 has offset 0x1000 and extent 0x2000.
  if (offset >= module_->size()) return mmu_.Translate(address);
  return SoftwareMmu::Translation{.bus_address = image().load_address + offset,
                                  .extent = module_->size() - offset,
                                  .writable = true};
}

uint64_t NativeCore::BusAddressForAccess(uint64_t address, bool for_writing,
                                         const std::optional<SoftwareMmu::Translation>& allowed) {
  if (allowed) return allowed->bus_address;
  const auto translation = Look(address);
  if (!translation || (for_writing && !translation->writable)) {
    Fail("the address %#lx is not mapped for %s", address, for_writing ? "writing" : "reading");
  }
  return translation->bus_address;
}

std::optional<std::span<std::byte>> NativeCore::Resolve(uint64_t address, uint64_t length,
                                                        bool for_writing) {
  const auto first = Look(address);
  if (!first) return std::nullopt;
  const auto bytes = board().bus().TryBytes(first->bus_address, length, for_writing);
  if (!bytes) return std::nullopt;

  // The range must also be contiguous on the bus, as the caller gets a single span. From a page's
  // start, 0x1800 bytes in extents of 0x1000 are checked at 0 and 0x1000; the minimum then ends
  // the loop at exactly `length`.
  for (uint64_t checked = 0; checked < length;) {
    const auto next = Look(address + checked);
    const bool follows = next && next->bus_address == first->bus_address + checked;
    if (!follows || (for_writing && !next->writable)) return std::nullopt;
    checked += std::min(next->extent, length - checked);
  }
  // The difference may wrap; adding it to a bus address wraps back, which is how AddressOf uses
  // it.
  NoteResolved(address - first->bus_address);
  return bytes;
}

std::optional<uint64_t> NativeCore::Translate(uint64_t address) {
  const auto translation = Look(address);
  return translation ? std::optional(translation->bus_address) : std::nullopt;
}

std::optional<uint64_t> NativeCore::BusAddressOf(const void* pointer) {
  const auto offset = module_->OffsetOf(reinterpret_cast<uintptr_t>(pointer));
  return offset ? image().load_address + *offset : board().bus().AddressOf(pointer);
}

uint64_t NativeCore::AddressOf(const void* pointer) {
  const auto offset = module_->OffsetOf(reinterpret_cast<uintptr_t>(pointer));
  if (offset) return image().virtual_base + *offset;
  const auto bus_address = board().bus().AddressOf(pointer);
  if (!bus_address) return 0;

  // A remembered distance is only a guess, since the mappings may have changed, so each candidate
  // must translate back. Distance 0xffff000000000000 makes 0xffff000040001000 of bus address
  // 0x40001000.
  const auto leads_there = [&](uint64_t address) { return Translate(address) == bus_address; };
  if (leads_there(*bus_address)) return *bus_address;
  for (const uint64_t distance : resolved_distances_) {
    if (leads_there(*bus_address + distance)) return *bus_address + distance;
  }
  return *bus_address;
}

void NativeCore::NoteResolved(uint64_t distance) {
  // When 64 are held, the one at index 32 goes, so the first 32 stay until the next load.
  constexpr size_t kRemembered = 64;
  if (std::ranges::find(resolved_distances_, distance) != resolved_distances_.end()) return;
  // The earliest stay, because heaps are resolved once, at start-up.
  if (resolved_distances_.size() == kRemembered)
    resolved_distances_.erase(resolved_distances_.begin() + kRemembered / 2);
  resolved_distances_.push_back(distance);
}

// Fibers.

NativeCore::Fiber* NativeCore::CreateFiber(const char* name, hal::native::FiberEntry entry,
                                           void* argument) {
  BuryEndedFiber();
  // The list does not move its elements, so the pointer holds until the fiber is buried or an
  // image is loaded.
  return &fibers_.emplace_back(name ? name : "", entry, argument);
}

void NativeCore::DestroyFiber(Fiber* fiber) {
  BuryEndedFiber();
  ended_ = fiber;
  BuryEndedFiber();
}

void NativeCore::BuryEndedFiber() {
  // A fiber that destroys itself is still running on its stack, so it waits in ended_ for a later
  // call made from another fiber.
  if (!ended_ || ended_ == current_) return;
  fibers_.remove_if([this](const Fiber& fiber) { return &fiber == ended_; });
  ended_ = nullptr;
}

void NativeCore::SwitchTo(Fiber* fiber) {
  if (fiber == current_) return;
  // Kept on the leaving fiber's stack, so each fiber gets back its own mask. One entered for the
  // first time starts with interrupts masked.
  const bool masked = std::exchange(interrupts_.masked, true);
  // current_ changes before the stacks do. The lines below run only when something switches back
  // to this fiber.
  std::exchange(current_, fiber)->SwitchTo(*fiber);
  interrupts_.masked = masked;
  // Takes what became pending while the mask was set.
  if (!masked && interrupts_.pending) TakeInterrupts();
}

std::vector<uint64_t> NativeCore::CallSites(const Fiber& fiber, bool running) const {
  std::vector<uint64_t> sites;
  if (hung_at_ && &fiber == current_) sites.push_back(*hung_at_);
  for (const uintptr_t return_address : fiber.ReturnAddresses(running)) {
    // One byte back lies within the call, and so on its line.
    const auto offset = module_->OffsetOf(return_address - 1);
    // Frames outside the module, such as the rig's own, are left out.
    if (offset) sites.push_back(image().virtual_base + *offset);
  }
  return sites;
}

size_t NativeCore::Backtrace(const Fiber* fiber, std::span<uint64_t> call_sites) {
  const std::vector<uint64_t> sites = CallSites(*fiber, fiber == current_);
  // If the span is too short, the outermost calls are dropped.
  const size_t count = std::min(sites.size(), call_sites.size());
  std::copy_n(sites.begin(), count, call_sites.begin());
  return count;
}

std::string NativeCore::DescribeThreads() {
  const auto describe = [this](const Fiber& fiber, const char* doing) {
    return Format("  \"%s\" %s\n", fiber.name().c_str(), doing) +
           FormatBacktrace(CallSites(fiber, false));
  };
  std::string text = current_ ? describe(*current_, "is current in") : "";
  if (state() == State::kStopped) return text;
  for (const Fiber& fiber : fibers_) {
    // A fiber that has never been left has no frame from which to walk its stack.
    if (&fiber != current_ && &fiber != ended_ && fiber.started())
      text += describe(fiber, "waits in");
  }
  return text;
}

}  // namespace rig
