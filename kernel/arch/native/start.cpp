// The entry of a native image. The dynamic loader has placed the module, cleared its zero-fill
// range and would have run any constructor; what is left is the translation, built as on the real
// processor.
#include <algorithm>

#include "hal/cpu.h"
#include "hal/memory.h"
#include "hal/native/processor.h"
#include "kernel/arch/boot_translation.h"
#include "kernel/arch/cpu.h"
#include "kernel/arch/image.h"
#include "kernel/arch/image_storage.h"
#include "kernel/arch/port.h"
#include "kernel/arch/power_section.h"

// From the linker.
extern "C" [[gnu::visibility("hidden")]] const std::byte __ehdr_start[], _etext[], _end[];

namespace kernel {
namespace {

constinit mrl_image_header header{};

size_t OffsetOf(const void* pointer) {
  return reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(__ehdr_start);
}

/// A module may outgrow the boot tables. That does no harm: the rig maps all of it in any case.
arch::PlacedSegment Place(Segment segment) {
  const uint64_t limit = kImageConfig.mmu.boot_map_size - kImageConfig.mmu.page_size();
  const uint64_t offset = std::min(segment.start - TextSegment().start, limit);
  return {.address = TextSegment().start.value() + offset,
          .physical = hal::BusAddressOf(__ehdr_start)->value() + offset,
          .size = std::min(segment.size, limit - offset)};
}

void StartTranslation() {
  const MmuConfig& mmu = kImageConfig.mmu;
  const arch::ImageSpace space(mmu.selection, mmu.address_bits, mmu.page_shift);
  const uint64_t root = hal::BusAddressOf(kImageStorage.boot_tables.data())->value();
  arch::BuildBootTranslation(space, kImageStorage.boot_tables, root, Place(TextSegment()),
                             Place(DataSegment()));
  arch::SelectBootTranslation(space, root);
  hal::SetBits<hal::sysreg::kSctlr>(arch::kSystemControlOn);
}

}  // namespace

Segment TextSegment() {
  return {hal::AddressOf(__ehdr_start),
          base::AlignUp(OffsetOf(_etext), kImageConfig.mmu.page_size())};
}

Segment DataSegment() {
  const Segment text = TextSegment();
  return {text.start + text.size, OffsetOf(_end) - text.size};
}

void arch::InitializeData() {}

const mrl_image_header* arch::ImageHeader() {
  header.uuid = kImageConfig.uuid;
  return &header;
}

}  // namespace kernel

void _mrl_run_constructors() {}
void _mrl_stack_guard_init() {}

void hal::native::Reset(uint64_t argument) {
  _mrl_arch_cpu_early_tune();
  if (_mrl_power_section._arm_resume_flag == kernel::arch::PowerSection::kResumeDue) {
    _mrl_power_section._arm_resume_address();
  }
  kernel::StartTranslation();
  _mrl_arm_start_bootstrap_area(argument);
}
