// From the first C++ code under the MMU to the image's main. It runs once, at a cold boot.
#include <string_view>

#include "base/wire.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/cpu.h"
#include "kernel/arch/image.h"
#include "kernel/arch/image_storage.h"
#include "kernel/arch/mmu_config.h"
#include "kernel/arch/port.h"
#include "kernel/core/vm.h"
#include "kernel/dev/platform.h"
#include "kernel/image_config.h"

constinit const char _mrl_version_string[] = "Marlo-1.0.0";
// These globals are constinit because _mrl_run_constructors comes late in the boot. A dynamic
// initializer would run there and overwrite what the boot code had already stored.
constinit const mrl_image_header* mrl_boot_record = nullptr;
constinit uint64_t __bsp_physical_base = 0;

namespace kernel {
namespace {

constinit Segment boot_arguments{};

// The pattern repeats every 8 bytes, so byte 10 gets character 2, an 'L'. The whole span is
// overwritten, so the stack must not be in use yet.
void FillWithStackPattern(std::span<std::byte> stack) {
  constexpr std::string_view kPattern = "MRLSTACK";
  for (size_t i = 0; i < stack.size(); ++i) stack[i] = std::byte(kPattern[i % kPattern.size()]);
}

void SetTimerFrequency() {
  // A patch value of 0 leaves the frequency register as it was.
  const uint32_t hertz = _mrl_patch_armv8_timer_frequency.Read();
  if (hertz != 0) hal::Write<hal::sysreg::kCntfrq>(hertz);
}

wire::BootArgumentsHeader ReadBootArgumentsHeader(hal::BusAddress block) {
  constexpr size_t kSize = sizeof(wire::BootArgumentsHeader);
  const hal::Address mapped = _mrl_vm_map_region0(block, kSize);
  if (!mapped) return {};
  const auto bytes = hal::Resolve(mapped, kSize, hal::Access::kRead);
  const auto header = bytes ? base::Load<wire::BootArgumentsHeader>(*bytes) : std::nullopt;
  // Load has copied the header out by now, so the result does not depend on the mapping released
  // here.
  MRL_vm_unmap_device(mapped, kSize);
  return header.value_or(wire::BootArgumentsHeader{});
}

void _mrl_boot_args_read(hal::BusAddress block) {
  // Cleared first, so that each early return below leaves an empty segment.
  boot_arguments = {};
  if (!block || !kImageConfig.expects_boot_arguments) return;
  const wire::BootArgumentsHeader header = ReadBootArgumentsHeader(block);
  if (header.magic != wire::BootArgumentsHeader::kMagic || header.length == 0) return;
  // The length counts only the bytes after the header. This mapping is not released, because
  // boot_arguments goes on pointing into it.
  const hal::Address arguments = _mrl_vm_map_region0(block + sizeof header, header.length);
  if (arguments) boot_arguments = {arguments, header.length};
}

}  // namespace

Segment BootArguments() { return boot_arguments; }

std::span<std::byte> arch::InitialStack() { return kImageStorage.initial_stack; }
std::span<std::byte> arch::InterruptStack() { return kImageStorage.interrupt_stack; }
std::span<std::byte> arch::ExtraStack() { return kImageStorage.extra_stack; }

}  // namespace kernel

void _mrl_arm_start_bootstrap_area(uint64_t loader_argument) {
  using namespace kernel;

  arch::InstallVectors();
  arch::UnmaskSError();
  _mrl_arch_cpu_tune();
  SetTimerFrequency();
  if (kImageConfig.hooks.early_patch != nullptr) kImageConfig.hooks.early_patch();
  arch::InitializeData();
  FillWithStackPattern(arch::InterruptStack());

  arch::StartMmu();
  if (kImageConfig.hooks.mmu_gate_configure != nullptr) kImageConfig.hooks.mmu_gate_configure();
  // A static mapping that failed shows as a fault at its first use, when there is a crash log.
  _mrl_vm_boot_setup();
  if (kImageConfig.mmu.shares_contexts) arch::ExportSharedContexts();
  if (kImageConfig.hooks.boot_mappings_protect != nullptr)
    kImageConfig.hooks.boot_mappings_protect();

  const hal::Address base = TextSegment().start;
  // Physical minus virtual: text at 0x80000000 that translates to 0x880000000 gives 0x800000000.
  // The text must be mapped by now for the translation to exist.
  __bsp_physical_base = hal::Translate(base)->value() - base.value();
  mrl_boot_record = arch::ImageHeader();
  // Until this has run, has_data_cache is false and data-cache maintenance has no effect.
  _mrl_cache_init();
  _mrl_stack_guard_init();
  _mrl_boot_args_read(hal::BusAddress(loader_argument));
  // Runs after the boot arguments are read, so a constructor can already call BootArguments().
  _mrl_run_constructors();

  kImageConfig.main();
  // Reached only if main returns; the halt code tells this case from a crash.
  _mrl_platform_halt(HaltCode::kMainReturned);
}
