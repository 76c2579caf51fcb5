// The pages that only the guarded section may write: the host's context table and the handoff
// page, which the boot makes writable in the section only, and the section's own code, which it
// makes read-only. This processor has no mode that writes read-only pages, so the section opens
// the handoff page for the time that it runs and closes it again on the way out.
#include <span>

#include "gpufw/guarded/gate.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/mmu_config.h"

extern "C" const std::byte __start___jkg_code[], __stop___jkg_code[];

namespace gpufw {
namespace {

/// Normal memory, not cached in the inner domain; written in the section only.
constexpr kernel::MapFlags kSharedGuarded = 0x40B;
/// The same pages while the section runs.
constexpr kernel::MapFlags kSharedOpen = kSharedGuarded | kernel::map::kUserWrite;
/// The section's code: cached, read and run by the kernel only.
constexpr kernel::MapFlags kGuardedCode = 0x105;

struct PageRange {
  uint64_t first;
  uint64_t count;
};

constinit PageRange handoff_pages{};

PageRange PagesOf(const void* start, size_t size) {
  const uint64_t address = hal::AddressOf(start).value();
  const uint64_t first = MRL_mmu_page_for_address(address);
  const uint64_t end = MRL_mmu_page_for_address(address + size + MRL_mmu_get_page_size() - 1);
  return {.first = first, .count = end - first};
}

void Protect(PageRange range, kernel::MapFlags flags) {
  if (range.count == 0) return;
  const MRL_status status = _mrl_mmu_jkg_call_update(range.first, range.count, flags);
  if (status != MRL_ST_OK)
    MRL_abort("JKG !update_map: v=%lx, sz=%zu, st=%x", static_cast<unsigned long>(range.first),
              static_cast<size_t>(range.count), status);
}

}  // namespace

void JkgProtectBootMappings() {
  const std::span<const kernel::wire::ContextEntry> contexts = __mmu_config.contexts;
  if (!contexts.empty()) Protect(PagesOf(contexts.data(), contexts.size_bytes()), kSharedGuarded);
  if (__mmu_config.handoff != nullptr) {
    const PageRange handoff = PagesOf(__mmu_config.handoff, sizeof(ZmhHandoff));
    Protect(handoff, kSharedGuarded);
    handoff_pages = handoff;
  }
  Protect(PagesOf(__start___jkg_code, static_cast<size_t>(__stop___jkg_code - __start___jkg_code)),
          kGuardedCode);
}

[[gnu::section("__jkg_code")]] JkgSharedPagesWritable::JkgSharedPagesWritable() {
  if (handoff_pages.count != 0)
    static_cast<void>(
        kernel::kDirectMmuOperations.update(handoff_pages.first, handoff_pages.count, kSharedOpen));
}

[[gnu::section("__jkg_code")]] JkgSharedPagesWritable::~JkgSharedPagesWritable() {
  if (handoff_pages.count != 0)
    static_cast<void>(kernel::kDirectMmuOperations.update(handoff_pages.first, handoff_pages.count,
                                                          kSharedGuarded));
}

}  // namespace gpufw
