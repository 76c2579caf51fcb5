// Inside the guarded section: the dispatcher and the operations that differ from the kernel's own,
// the secure cache flush, the page-table unit's idle byte and the switch of the translation base.
// The handoff page is writable only in here.
#include <atomic>

#include "base/wire.h"
#include "gpufw/guarded/gate.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/mmu_config.h"
#include "kernel/arch/mmu_context.h"
#include "kernel/wire/handoff.h"

namespace gpufw {
namespace {

/// Flush entry 64 is the firmware's own space.
constexpr uint32_t kOwnSpace = ZmhHandoff::kContexts;
/// The entry was not marked for this processor's translation: nothing to flush here.
constexpr MRL_status kNotHere = static_cast<MRL_status>(2);

class HandoffLock {
 public:
  explicit HandoffLock(ZmhHandoff* handoff) : lock_(&handoff->lock) { dekkerlock_lock(lock_); }
  ~HandoffLock() { dekkerlock_unlock(lock_); }
  HandoffLock(const HandoffLock&) = delete;
  HandoffLock& operator=(const HandoffLock&) = delete;

 private:
  dekkerlock* lock_;
};

[[gnu::section("__jkg_code")]] MRL_status _mrl_mmu_uat_flush_request(uint32_t context) {
  ZmhHandoff* handoff = _mrl_zmh_handoff_get();
  if (context > kOwnSpace) return MRL_ST_BAD_ARGUMENT;
  HandoffLock lock(handoff);
  ZmhHandoff::FlushEntry& entry = handoff->flushes[context];
  const uint32_t state = base::ReadOnce(entry.state);
  if (state != ZmhHandoff::FlushEntry::kRequested)
    MRL_abort("UAT bad flush: %d %x", static_cast<int>(context), state);
  MRL_status result = kNotHere;
  if (context == kOwnSpace || context == __mmu_config.current_context) {
    MRL_cache_clean_invalidate(hal::Address(base::ReadOnce(entry.address)),
                               base::ReadOnce(entry.size));
    result = MRL_ST_OK;
  }
  base::WriteOnce(entry.state, uint32_t{ZmhHandoff::FlushEntry::kDone});
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return result;
}

}  // namespace

[[gnu::section("__jkg_code")]] void _mrl_mmu_uat_idle() { _mrl_mmu_uat_park(true); }
[[gnu::section("__jkg_code")]] void _mrl_mmu_uat_wake() { _mrl_mmu_uat_park(false); }

[[gnu::section("__jkg_code")]] void _mrl_mmu_jkg_dispatcher(JkgRequest& request) {
  const kernel::MmuOperations& direct = kernel::kDirectMmuOperations;
  const auto* pages = static_cast<const JkgPageArguments*>(request.args);
  const auto* context = static_cast<const JkgContextArguments*>(request.args);
  switch (request.op) {
    case JkgRequest::kUatIdle: {
      JkgSharedPagesWritable writable;
      return _mrl_mmu_uat_idle();
    }
    case JkgRequest::kUatWake: {
      JkgSharedPagesWritable writable;
      return _mrl_mmu_uat_wake();
    }
    case JkgRequest::kMap:
      request.result =
          direct.map(pages->physical_page, pages->virtual_page, pages->pages, pages->attributes);
      return;
    case JkgRequest::kUpdate:
      request.result = direct.update(pages->virtual_page, pages->pages, pages->attributes);
      return;
    case JkgRequest::kUnmap:
      request.result = direct.unmap(pages->virtual_page, pages->pages);
      return;
    case JkgRequest::kSwitchContext: {
      JkgSharedPagesWritable writable;
      request.result = _mrl_mmu_switch_region_base_by_contextID(context->region, context->context);
      return;
    }
    case JkgRequest::kFlush: {
      JkgSharedPagesWritable writable;
      request.result = _mrl_mmu_uat_flush_request(context->context);
      return;
    }
    default:
      MRL_abort("JKG !op=%x raw=%p", request.op, request.args);
  }
}

}  // namespace gpufw
