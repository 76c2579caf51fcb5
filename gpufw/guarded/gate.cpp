// The gate into the guarded section and the section's dispatcher. Requests run with IRQs masked on
// the calling thread; the section has one set of state, so requests never nest.
#include "gpufw/guarded/gate.h"

#include <atomic>

#include "base/wire.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/mmu_config.h"
#include "kernel/arch/mmu_context.h"
#include "kernel/interrupts.h"
#include "kernel/wire/handoff.h"

namespace gpufw {
namespace {

constinit bool inside = false;

/// Flush entry 64 is the firmware's own space.
constexpr uint32_t kOwnSpace = ZmhHandoff::kContexts;

class Dekker {
 public:
  explicit Dekker(ZmhHandoff* handoff) : lock_(&handoff->lock) { dekkerlock_lock(lock_); }
  ~Dekker() { dekkerlock_unlock(lock_); }
  Dekker(const Dekker&) = delete;
  Dekker& operator=(const Dekker&) = delete;

 private:
  dekkerlock* lock_;
};

MRL_status _mrl_mmu_uat_flush_request(uint32_t context) {
  ZmhHandoff* handoff = _mrl_zmh_handoff_get();
  if (context > kOwnSpace) return MRL_ST_BAD_ARGUMENT;
  Dekker lock(handoff);
  ZmhHandoff::FlushEntry& entry = handoff->flushes[context];
  const uint32_t state = base::ReadOnce(entry.state);
  if (state != ZmhHandoff::FlushEntry::kRequested)
    MRL_abort("UAT bad flush: %d %x", static_cast<int>(context), state);
  MRL_status result = MRL_ST_OK;
  if (context == kOwnSpace || context == base::ReadOnce(handoff->current_context)) {
    MRL_cache_clean_invalidate(hal::Address(entry.address), entry.size);
  } else {
    result = static_cast<MRL_status>(2);
  }
  base::WriteOnce(entry.state, uint32_t{ZmhHandoff::FlushEntry::kDone});
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return result;
}

/// The page-table unit's idle byte in the handoff record, under the two-party lock.
void _mrl_mmu_uat_idle() { _mrl_mmu_shared_lock(true); }
void _mrl_mmu_uat_wake() { _mrl_mmu_shared_lock(false); }

MRL_status SwitchContext(const JkgContextArguments& arguments) {
  if (arguments.region != 0) return MRL_ST_NOT_SUPPORTED;
  return _mrl_mmu_switch_region_base_by_contextID(arguments.context);
}

void _mrl_mmu_jkg_dispatcher(JkgRequest& request) {
  const auto& pages = *static_cast<const JkgPageArguments*>(request.args);
  const kernel::MmuOperations& direct = kernel::kDirectMmuOperations;
  switch (request.op) {
    case JkgRequest::kUatIdle:
      return _mrl_mmu_uat_idle();
    case JkgRequest::kUatWake:
      return _mrl_mmu_uat_wake();
    case JkgRequest::kMap:
      request.result =
          direct.map(pages.physical_page, pages.virtual_page, pages.pages, pages.attributes);
      return;
    case JkgRequest::kUpdate:
      request.result = direct.update(pages.virtual_page, pages.pages, pages.attributes);
      return;
    case JkgRequest::kUnmap:
      request.result = direct.unmap(pages.virtual_page, pages.pages);
      return;
    case JkgRequest::kSwitchContext:
      request.result = SwitchContext(*static_cast<const JkgContextArguments*>(request.args));
      return;
    case JkgRequest::kFlush:
      request.result = _mrl_mmu_uat_flush_request(
          static_cast<const JkgContextArguments*>(request.args)->context);
      return;
    default:
      MRL_abort("JKG !op=%x raw=%p", request.op, request.args);
  }
}

void _mrl_mmu_jkg_check_range(uint64_t page, uint64_t pages) {
  if (!__mmu_config.upper.Contains(page, pages))
    MRL_abort("JKG !invalid range: v=%lx, sz=%zu", static_cast<unsigned long>(page),
              static_cast<size_t>(pages));
}

MRL_status CallPages(JkgRequest::Op op, uint64_t physical_page, uint64_t page, uint64_t pages,
                     kernel::MapFlags flags) {
  _mrl_mmu_jkg_check_range(page, pages);
  JkgPageArguments arguments{
      .virtual_page = page, .physical_page = physical_page, .pages = pages, .attributes = flags};
  JkgRequest request{.op = op, .reserved = 0, .args = &arguments, .result = 0};
  _mrl_mmu_jkg_call(request);
  return static_cast<MRL_status>(request.result);
}

MRL_status _mrl_mmu_jkg_call_map(uint64_t physical_page, uint64_t page, uint64_t pages,
                                 kernel::MapFlags flags) {
  return CallPages(JkgRequest::kMap, physical_page, page, pages, flags);
}

MRL_status _mrl_mmu_jkg_call_update(uint64_t page, uint64_t pages, kernel::MapFlags flags) {
  return CallPages(JkgRequest::kUpdate, 0, page, pages, flags);
}

MRL_status _mrl_mmu_jkg_call_unmap(uint64_t page, uint64_t pages) {
  return CallPages(JkgRequest::kUnmap, 0, page, pages, 0);
}

}  // namespace

void _mrl_mmu_jkg_call(JkgRequest& request) {
  kernel::InterruptsMasked masked;
  if (inside) MRL_abort("JKG !op=%x raw=%p", request.op, request.args);
  inside = true;
  _mrl_mmu_jkg_dispatcher(request);
  inside = false;
}

bool _mrl_mmu_jkg_inside() { return inside; }

MRL_status JkgSwitchContext(uint32_t region, uint32_t context) {
  JkgContextArguments arguments{.region = region, .context = context};
  JkgRequest request{
      .op = JkgRequest::kSwitchContext, .reserved = 0, .args = &arguments, .result = 0};
  _mrl_mmu_jkg_call(request);
  return static_cast<MRL_status>(request.result);
}

MRL_status JkgFlush(uint32_t context) {
  JkgContextArguments arguments{.region = 0, .context = context};
  JkgRequest request{.op = JkgRequest::kFlush, .reserved = 0, .args = &arguments, .result = 0};
  _mrl_mmu_jkg_call(request);
  return static_cast<MRL_status>(request.result);
}

void _mrl_mmu_jkg_uat_idle() {
  JkgRequest request{.op = JkgRequest::kUatIdle, .reserved = 0, .args = nullptr, .result = 0};
  _mrl_mmu_jkg_call(request);
}

const kernel::MmuOperations kJkgMmuOperations{
    .map = _mrl_mmu_jkg_call_map,
    .update = _mrl_mmu_jkg_call_update,
    .unmap = _mrl_mmu_jkg_call_unmap,
    .enable_transients = [](bool on) { kernel::kDirectMmuOperations.enable_transients(on); },
};

}  // namespace gpufw
