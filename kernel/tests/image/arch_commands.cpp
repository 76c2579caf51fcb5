#include "kernel/tests/image/wire/arch_commands.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "hal/memory.h"
#include "hal/registers.h"
#include "kernel/abort.h"
#include "kernel/arch/exception.h"
#include "kernel/arch/hibernate.h"
#include "kernel/arch/image.h"
#include "kernel/arch/mmu.h"
#include "kernel/arch/mmu_context.h"
#include "kernel/arch/power.h"
#include "kernel/core/heap.h"
#include "kernel/core/mc.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/thread.h"
#include "kernel/core/timer_call.h"
#include "kernel/core/vm.h"
#include "kernel/tests/image/commands.h"

extern "C" constinit volatile uint32_t ktest_marker = ktest::wire::kLinkedMarker;

namespace ktest {
namespace {

using kernel::PowerState;
using wire::ArchCommand;

constinit uint64_t operand = 0;

// Exceptions.

constinit uint64_t skipped_aborts = 0;
constinit mrl_mc_handle cookie_to_assume = mrl_mc_handle::kNone;

[[gnu::noinline, clang::disable_tail_calls]] void StoreWord(hal::Address address) {
  hal::Window(address).write32(0, base::Low32(operand));
}

void StoreFromInterrupt(hal::Address address) {
  static constinit hal::Address target;
  static constinit _mrl_timer_call call{.callback = [](void*) { StoreWord(target); }};
  target = address;
  MRL_timer_call_after(&call, base::Micros(100));
}

MRL_status AddDataAbortHook(kernel::ExceptionHook hook) {
  return _mrl_exception_hook_add(kernel::ExceptionHookList::kDataAbortOrSError, hook);
}

MRL_status SkipAbort(kernel::wire::RegisterFrame*, kernel::wire::ExceptionKind) {
  ++skipped_aborts;
  return MRL_ST_HANDLED_SKIP;
}

MRL_status AssumeAndRetry(kernel::wire::RegisterFrame*, kernel::wire::ExceptionKind) {
  return MRL_mc_assume(cookie_to_assume) == MRL_ST_OK ? MRL_ST_HANDLED_RETRY : MRL_ST_NOT_HANDLED;
}

MRL_status FaultAgain(kernel::wire::RegisterFrame*, kernel::wire::ExceptionKind) {
  StoreWord({});
  return MRL_ST_HANDLED_SKIP;
}

uint64_t Backtrace(size_t room) {
  std::array<uint64_t, 8> entries{};
  const size_t used = _mrl_arch_backtrace(nullptr, entries.data(), std::min(room, entries.size()));
  return used == 0 ? 0 : base::Join32(used, base::Low32(entries[used - 1]));
}

// Heap.

/// Hides a value from the compiler, which otherwise answers for the allocator.
template <typename T>
T Opaque(T value) {
  volatile T copy = value;
  return copy;
}

#define CHECK(condition) \
  if (!(condition)) return __LINE__

uint64_t CheckAllocator() {
  const size_t free_before = MRL_heap_free();
  CHECK(Opaque(aligned_alloc(Opaque<size_t>(48), 10)) == nullptr);
  CHECK(Opaque(calloc(Opaque(size_t{1} << 33), size_t{1} << 33)) == nullptr);
  CHECK(Opaque(malloc(Opaque(SIZE_MAX - 3))) == nullptr);

  void* aligned = Opaque(aligned_alloc(64, 64));
  CHECK(aligned != nullptr && reinterpret_cast<uintptr_t>(aligned) % 64 == 0);
  auto* text = static_cast<char*>(Opaque(calloc(5, 2)));
  CHECK(text != nullptr && text[9] == 0);
  std::strcpy(text, "kept");
  CHECK(Opaque(realloc(Opaque(text), Opaque(SIZE_MAX))) == nullptr);
  text = static_cast<char*>(realloc(text, 3000));
  CHECK(text != nullptr && std::strcmp(text, "kept") == 0);

  free(text);
  free(aligned);
  CHECK(MRL_heap_free() == free_before);
  return 0;
}

/// Natively the sanitizer must stop this: a freed block stays poisoned.
uint64_t ReadFreedBlock() {
  auto* block = static_cast<volatile uint64_t*>(Opaque(malloc(sizeof(uint64_t))));
  free(const_cast<uint64_t*>(block));
  return *block;
}

// Cookies.

constinit uint32_t cookie_kind = kernel::mc::kDefault;

uint64_t RegisterRemote(hal::BusAddress physical) {
  hal::Address address;
  mrl_mc_handle cookie;
  const MRL_status status =
      MRL_mc_register_remote(physical, operand, &address, &cookie, cookie_kind);
  return status != MRL_ST_OK ? uint64_t{status} : std::to_underlying(cookie);
}

uint64_t InvertBuffer(mrl_mc_handle cookie) {
  const std::span<std::byte> bytes = _mrl_mc_bytes(cookie);
  for (std::byte& byte : bytes) byte = ~byte;
  return hal::AddressOf(bytes.data()).value();
}

// Power.

/// A periodic timer, and a thread that follows it with a value that it keeps in a register.
class Ticker {
 public:
  void Start(base::Micros period) {
    constexpr unsigned kPriority = 20;
    constexpr size_t kStackSize = 2048;
    MRL_semaphore_init(&tick_);
    MRL_thread_create(
        "series", [](void* self) { static_cast<Ticker*>(self)->Follow(); }, this, nullptr,
        kStackSize, kPriority);
    call_ = {.callback = [](void* self) { static_cast<Ticker*>(self)->Tick(); }, .argument = this};
    MRL_timer_call_every(&call_, period);
  }

  uint64_t ticks() const { return ticks_; }
  uint64_t steps() const { return steps_; }
  double value() const { return published_; }

 private:
  void Tick() {
    ++ticks_;
    MRL_semaphore_signal(&tick_);
  }

  [[noreturn]] void Follow() {
    for (double value = 0;; value = wire::SeriesStep(value), ++steps_) {
      published_ = value;
      MRL_semaphore_wait(&tick_);
    }
  }

  _mrl_timer_call call_;
  mrl_semaphore tick_;
  uint64_t ticks_ = 0;
  uint64_t steps_ = 0;
  double published_ = 0;
};

/// Notes the first calls of three power callbacks.
class PowerWatch {
 public:
  void Start() {
    MRL_power_register_callback(Callback<1>, this);
    MRL_power_register_callback(Callback<2>, this);
    MRL_power_register_callback(Callback<3>, this);
  }
  void HoldOnNextIdle(uint64_t callback) { holder_ = callback; }
  uint64_t Next() { return read_ < written_ ? events_[read_++] : 0; }

 private:
  template <unsigned kNumber>
  static void Callback(void* self, PowerState from, PowerState to) {
    static_cast<PowerWatch*>(self)->Note(kNumber, from, to);
  }

  void Note(unsigned callback, PowerState from, PowerState to) {
    if (written_ < events_.size())
      events_[written_++] =
          wire::PowerEvent(callback, std::to_underlying(from), std::to_underlying(to));
    if (to == PowerState::kIdle && holder_ == callback) {
      holder_ = 0;
      _mrl_power_hold_update(true);
    }
  }

  std::array<uint64_t, 16> events_{};
  size_t written_ = 0;
  size_t read_ = 0;
  uint64_t holder_ = 0;
};

constinit Ticker ticker;
constinit PowerWatch power_watch;

uint64_t Run(uint8_t command, uint64_t argument) {
  const hal::Address address(wire::kArgument.signed_in(argument));
  const hal::BusAddress physical(argument);
  const auto cookie = static_cast<mrl_mc_handle>(argument);

  switch (static_cast<ArchCommand>(command)) {
    using enum ArchCommand;
    case kSetOperand:
      operand = argument;
      break;

    case kReadSoc:
      return _mrl_patch_MRL_soc.Read();
    case kReadMarker:
      return ktest_marker;
    case kBootArgumentsAddress:
      return kernel::BootArguments().start.value();

    case kPeek:
      return hal::Window(address).read32(0);
    case kPoke:
      StoreWord(address);
      break;
    case kPokeFromInterrupt:
      StoreFromInterrupt(address);
      break;
    case kAbort:
      MRL_abort("asked to, with %u", base::Low32(argument));
    case kSkipDataAborts:
      return AddDataAbortHook(SkipAbort) + skipped_aborts;
    case kRetryDataAborts:
      cookie_to_assume = cookie;
      return AddDataAbortHook(AssumeAndRetry);

    case kFaultInHook:
      return AddDataAbortHook(FaultAgain);
    case kBacktrace:
      return Backtrace(argument);

    case kCheckAllocator:
      return CheckAllocator();
    case kHeapBlockAddress:
      return hal::AddressOf(Opaque(malloc(1))).value();
    case kReadFreedBlock:
      return ReadFreedBlock();

    case kMapDevice:
      return MRL_vm_map_device(physical, operand).value();
    case kMapMemory:
      return _mrl_vm_map_region0(physical, operand).value();
    case kUnmap:
      return MRL_vm_unmap_device(address, operand);
    case kSetFlags:
      return _mrl_mmu_update_mapping(MRL_mmu_page_for_ptr(address), 1, base::Low32(operand));
    case kLookUp:
      return _mrl_mmu_lookup(MRL_mmu_page_for_ptr(address), nullptr);
    case kTranslate:
      return _mrl_mmu_translate(MRL_mmu_page_for_ptr(address)).value();
    case kSwitchContext:
      return _mrl_mmu_switch_region_base_by_contextID(base::Low32(argument));

    case kSetKind:
      cookie_kind = base::Low32(argument);
      break;
    case kRegisterRemote:
      return RegisterRemote(physical);
    case kCookieAddress:
      return _mrl_mc_record(cookie)->address.value();
    case kAssume:
      return MRL_mc_assume(cookie);
    case kRelease:
      return MRL_mc_release(cookie, /*written=*/true);
    case kUnregister:
      return MRL_mc_unregister(cookie);
    case kCleanRange:
      return _mrl_mc_clean_range(cookie, 0, operand);
    case kInvertBuffer:
      return InvertBuffer(cookie);
    case kHoldTransients:
      argument != 0 ? _mrl_mc_transients_hold() : _mrl_mc_transients_release();
      break;

    case kStartTicker:
      ticker.Start(base::Micros(argument));
      break;
    case kTicks:
      return ticker.ticks();
    case kSeries:
      return std::bit_cast<uint64_t>(ticker.value());
    case kSeriesSteps:
      return ticker.steps();
    case kSleepCount:
      return _mrl_arch_sleep_count();
    case kWakeCount:
      return _mrl_arch_wake_count();
    case kWatchPower:
      power_watch.Start();
      break;
    case kHoldOnNextIdle:
      power_watch.HoldOnNextIdle(argument);
      break;
    case kNextPowerEvent:
      return power_watch.Next();
  }
  return 0;
}

}  // namespace

constinit const CommandGroup kArchCommands{.run = Run};

}  // namespace ktest
