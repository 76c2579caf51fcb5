// The steps of the start that only a bare processor needs: the work before the MMU, the data
// segment's initialisation, and the little runtime that compiled C++ expects.
#include <algorithm>
#include <cstring>
#include <new>

#include "hal/cache.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/arm64/assembly.h"
#include "kernel/arch/boot_translation.h"
#include "kernel/arch/cpu.h"
#include "kernel/arch/image.h"
#include "kernel/arch/image_storage.h"
#include "kernel/arch/port.h"
#include "kernel/arch/power_section.h"

using Constructor = void (*)();

// From image.ld and image_header.cpp.
extern "C" std::byte _mrl_text_start[], _mrl_data_start[], _mrl_loaded_end[], _mrl_zerofill_start[],
    _mrl_data_end[];
extern "C" const Constructor _mrl_constructors_start[], _mrl_constructors_end[];
extern "C" const mrl_image_header _mrl_image_header;

// In the initialised data, so that it does not change under a function while the zero-fill is
// cleared.
extern "C" constinit uintptr_t __stack_chk_guard = _mrl_patch__mrl_stack_guard.default_value;
extern "C" [[noreturn]] void __stack_chk_fail() { MRL_abort("stk_fail"); }

constinit const std::nothrow_t std::nothrow{};

namespace kernel::arch {
namespace {

static_assert(kSystemControlOn == SCTLR_ON &&
              mrl_image_header::kOffset + offsetof(mrl_image_header, data_physical_address) ==
                  HEADER_DATA_ADDRESS);

/// Linked addresses, which code running elsewhere cannot work out for itself.
struct LinkLayout {
  uint64_t text_start;
  uint64_t data_start;
  uint64_t data_end;
};

void SwitchCachesOff() {
  if (!hal::sctlr::kDataCache.in(hal::Read<hal::sysreg::kSctlr>())) return;
  hal::MaintainWholeDataCache(hal::CacheOperation::kClean);  // This stack must survive the switch.
  hal::ClearBits<hal::sysreg::kSctlr>(hal::sctlr::kDataCache.mask());
  hal::InstructionBarrier();
  hal::MaintainWholeDataCache(hal::CacheOperation::kCleanInvalidate);
  hal::InvalidateInstructionCache();
}

/// Spares the boot tables and the initial stack, which lie side by side and are in use.
void ClearZeroFill() {
  std::span<std::byte> range(_mrl_zerofill_start, _mrl_data_end);
  if (const uint64_t start = _mrl_patch__zerofill_start.Read(); start != 0) {
    range = {reinterpret_cast<std::byte*>(start), _mrl_patch__zerofill_length.Read()};
  }
  std::byte* const begin = range.data();
  std::byte* const end = begin + range.size();
  std::byte* const in_use_begin = kImageStorage.boot_tables.data();
  std::byte* const in_use_end = std::to_address(kImageStorage.initial_stack.end());
  std::fill(begin, std::clamp(in_use_begin, begin, end), std::byte{0});
  std::fill(std::clamp(in_use_end, begin, end), end, std::byte{0});
}

/// The load copy follows the text in physical memory and has no mapping, so it is read through a
/// window of one page behind the image.
void CopyLoadCopy(std::span<std::byte> data) {
  const MmuConfig& mmu = kImageConfig.mmu;
  const ImageSpace space(mmu.selection, mmu.address_bits, mmu.page_shift);
  const std::span<std::byte> tables = kImageStorage.boot_tables;
  TablePool pool(tables, hal::BusAddressOf(tables.data())->value(), mmu.page_size(), nullptr);
  TranslationRegion region(pool, reinterpret_cast<Descriptor*>(tables.data()), space.half,
                           space.page_shift, space.address_bits);

  const uintptr_t window =
      base::AlignUp(reinterpret_cast<uintptr_t>(_mrl_data_end), mmu.page_size());
  const uint64_t source = hal::BusAddressOf(_mrl_text_start)->value() + TextSegment().size;
  for (size_t done = 0; done < data.size(); done += mmu.page_size()) {
    region.Map(window >> mmu.page_shift, 1, (source + done) >> mmu.page_shift,
               kBootWindowAttributes);
    std::memcpy(&data[done], reinterpret_cast<const void*>(window),
                std::min(mmu.page_size(), data.size() - done));
  }
  region.Map(window >> mmu.page_shift, 1, 0, 0);
}

void RefreshData() {
  // Beyond the loaded sections lie the tables and the stack that this code runs on.
  const size_t length =
      std::min<size_t>(_mrl_patch__dseg_copy_length.Read(), _mrl_loaded_end - _mrl_data_start);
  if (const uint64_t source = _mrl_patch__dseg_virt_source.Read(); source != 0) {
    std::memmove(_mrl_data_start, reinterpret_cast<const void*>(source), length);
  } else {
    CopyLoadCopy({_mrl_data_start, length});
  }
}

}  // namespace

/// Runs with the MMU off, away from the link address: constants are within reach, data only through
/// `data_offset`.
extern "C" void _mrl_arm_prepare_translation(const PowerSection& power, uint64_t text_physical,
                                             uint64_t data_offset, const LinkLayout& link) {
  SwitchCachesOff();
  _mrl_arch_cpu_early_tune();

  const ImageSpace space(static_cast<TtbrSelection>(power._mrl_crt_mmu_ttbr_select_bitmap),
                         power._mrl_crt_mmu_addr_space_size_log2, kImageConfig.mmu.page_shift);
  const uint64_t root = reinterpret_cast<uintptr_t>(kImageStorage.boot_tables.data()) + data_offset;
  if (power._arm_resume_flag != PowerSection::kResumeDue) {
    BuildBootTranslation(
        space, {reinterpret_cast<std::byte*>(root), kImageStorage.boot_tables.size()}, root,
        {link.text_start, text_physical, link.data_start - link.text_start},
        {link.data_start, link.data_start + data_offset, link.data_end - link.data_start});
  }
  SelectBootTranslation(space, root);
}

void InitializeData() {
  const ImageHooks& hooks = kImageConfig.hooks;
  if (hooks.clear_zerofill == nullptr || !hooks.clear_zerofill()) ClearZeroFill();
  if (hooks.copy_init_data != nullptr) hooks.copy_init_data();
  if (_mrl_patch__dseg_relocate.Read() != 0) RefreshData();
}

const mrl_image_header* ImageHeader() { return &_mrl_image_header; }

}  // namespace kernel::arch

kernel::Segment kernel::TextSegment() {
  return {hal::AddressOf(_mrl_text_start), static_cast<size_t>(_mrl_data_start - _mrl_text_start)};
}
kernel::Segment kernel::DataSegment() {
  return {hal::AddressOf(_mrl_data_start), static_cast<size_t>(_mrl_data_end - _mrl_data_start)};
}

void _mrl_run_constructors() {
  for (const Constructor constructor : std::span(_mrl_constructors_start, _mrl_constructors_end))
    constructor();
}

void _mrl_stack_guard_init() { __stack_chk_guard = _mrl_patch__mrl_stack_guard.Read(); }
