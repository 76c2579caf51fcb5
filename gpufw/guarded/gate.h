// The guarded section of gpufw_b: the only code that may change page tables, the translation base
// or the page-table unit's shared state. Everything else builds a request and enters the gate.
//
// This processor has no guarded-execution mode. Its registers are plain words here, and the gate
// is a call that switches to the section's stack and vectors with IRQs masked and marks the
// section entered; every table writer checks the mark. It gives no hardware isolation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/arch/mmu.h"
#include "kernel/patchbay.h"
#include "kernel/status.h"

namespace gpufw {

/// A request to the guarded section, built on the caller's stack.
struct JkgRequest {
  enum Op : uint32_t {
    kUatIdle = 2,
    kUatWake = 3,
    kMap = 0x10,
    kUpdate = 0x11,
    kUnmap = 0x12,
    kSwitchContext = 0x20,
    kFlush = 0x21,
  };

  uint32_t op;
  uint32_t reserved;
  void* args;
  uint32_t result;
};

struct JkgPageArguments {
  uint64_t virtual_page;
  uint64_t physical_page;
  uint64_t pages;
  uint32_t attributes;
};
static_assert(offsetof(JkgPageArguments, pages) == 16 &&
              offsetof(JkgPageArguments, attributes) == 24);

struct JkgContextArguments {
  uint32_t region;
  uint32_t context;
};
static_assert(offsetof(JkgContextArguments, context) == 4);

/// Bytes of the section's stack that the loader lets it use; 0 leaves guarded execution off.
inline constexpr kernel::Patch<uint32_t> __mrl_crt_mmu_jkg_stack_size{"JkgS", 0x4000};
inline constexpr kernel::PatchTag kJkgPatchTags[] = {__mrl_crt_mmu_jkg_stack_size};

/// The gate: enters the section, which runs the request, and returns when it has left.
void _mmu_jkg_enter(JkgRequest& request);
/// The gate with IRQs masked around it.
void _mrl_mmu_jkg_call(JkgRequest& request);
/// True only while a request runs inside the section.
bool _mrl_mmu_jkg_inside();

/// Boot and every resume: enables guarded execution and enters once, which configures it.
void _mrl_mmu_jkg_start();
/// The section's side of the gate: what the guarded entry register points at.
void _mrl_mmu_jkg_config(void* unused);
void _mrl_mmu_jkg_dispatcher_entry(void* request);
void _mrl_mmu_jkg_dispatcher(JkgRequest& request);

// The section's operations.
/// Region 0 is the lower translation base, 1 the upper; others are refused.
MRL_status MRL_mmu_switch_region_base(uint32_t region, hal::BusAddress root, unsigned bits);
MRL_status _mrl_mmu_switch_region_base_by_contextID(uint32_t region, uint32_t context);
void _mrl_mmu_uat_idle();
void _mrl_mmu_uat_wake();

/// Stops the system unless [page, page + pages) lies in the kernel's second translation region.
void _mrl_mmu_jkg_check_range(uint64_t page, uint64_t pages);
MRL_status _mrl_mmu_jkg_call_map(uint64_t physical_page, uint64_t page, uint64_t pages,
                                 kernel::MapFlags flags);
MRL_status _mrl_mmu_jkg_call_update(uint64_t page, uint64_t pages, kernel::MapFlags flags);
MRL_status _mrl_mmu_jkg_call_unmap(uint64_t page, uint64_t pages);
MRL_status JkgSwitchContext(uint32_t region, uint32_t context);
MRL_status JkgFlush(uint32_t context);
void _mrl_mmu_jkg_uat_idle();
void _mrl_mmu_jkg_uat_wake();

/// After the boot mappings: the shared pages become writable in the section only, and the
/// section's code read-only.
void JkgProtectBootMappings();
/// Inside the section: lets it write the pages that only it may write, for as long as it runs.
class JkgSharedPagesWritable {
 public:
  JkgSharedPagesWritable();
  ~JkgSharedPagesWritable();
  JkgSharedPagesWritable(const JkgSharedPagesWritable&) = delete;
  JkgSharedPagesWritable& operator=(const JkgSharedPagesWritable&) = delete;
};

/// The kernel's table changes, through the gate. The images' kernel configuration names it.
extern const kernel::MmuOperations kJkgMmuOperations;

}  // namespace gpufw
