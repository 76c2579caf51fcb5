// The gate into the guarded section, the section's configuration, and the kernel's wrappers that
// build requests. A request runs with IRQs masked on the calling thread and on the section's own
// stack; the section has one stack, so requests never nest.
#include "gpufw/guarded/gate.h"

#include <algorithm>

#include "kernel/abort.h"
#include "kernel/arch/guarded.h"
#include "kernel/arch/mmu_config.h"
#include "kernel/interrupts.h"

namespace gpufw {
namespace {

/// The processor's guarded-mode registers. Off after a reset and after every state that loses
/// the processor's context.
struct JkgRegisters {
  bool enabled;
  kernel::arch::GuardedEntry entry;
  uintptr_t stack_pointer;
  uintptr_t vector_base;
  uintptr_t abort_vector;
};

constinit JkgRegisters registers{};
constinit bool inside = false;

/// The whole of the section's data: its stack.
[[gnu::section("__jkg_data")]] alignas(16) constinit std::byte __mrl_crt_mmu_jkg_stack[0x4000]{};

size_t StackSize() {
  return std::min<size_t>(__mrl_crt_mmu_jkg_stack_size.Read(), sizeof __mrl_crt_mmu_jkg_stack) &
         ~15;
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

JkgRequest PlainRequest(JkgRequest::Op op) {
  return {.op = op, .reserved = 0, .args = nullptr, .result = 0};
}

}  // namespace

void _mmu_jkg_enter(JkgRequest& request) {
  if (!registers.enabled) MRL_abort("JKG !op=%x raw=%p", request.op, request.args);
  if (inside) MRL_abort("JKG !op=%x raw=%p", request.op, request.args);
  inside = true;
  _mrl_arch_guarded_enter(registers.entry, &request, registers.stack_pointer,
                          registers.vector_base);
  inside = false;
}

void _mrl_mmu_jkg_call(JkgRequest& request) {
  kernel::InterruptsMasked masked;
  _mmu_jkg_enter(request);
}

bool _mrl_mmu_jkg_inside() { return inside; }

void _mrl_mmu_jkg_start() {
  if (StackSize() == 0) return;
  registers = {.enabled = true, .entry = _mrl_mmu_jkg_config};
  JkgRequest none = PlainRequest(JkgRequest::kUatWake);
  _mrl_mmu_jkg_call(none);
}

[[gnu::section("__jkg_code")]] void _mrl_mmu_jkg_config(void*) {
  registers.stack_pointer = reinterpret_cast<uintptr_t>(__mrl_crt_mmu_jkg_stack) + StackSize();
  registers.vector_base = kernel::arch::GuardedVectorBase();
  registers.abort_vector = kernel::arch::GuardedAbortVector();
  registers.entry = _mrl_mmu_jkg_dispatcher_entry;
}

[[gnu::section("__jkg_code")]] void _mrl_mmu_jkg_dispatcher_entry(void* request) {
  _mrl_mmu_jkg_dispatcher(*static_cast<JkgRequest*>(request));
}

void _mrl_mmu_jkg_check_range(uint64_t page, uint64_t pages) {
  if (!__mmu_config.upper.Contains(page, pages))
    MRL_abort("JKG !invalid range: v=%lx, sz=%zu", static_cast<unsigned long>(page),
              static_cast<size_t>(pages));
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
  JkgRequest request = PlainRequest(JkgRequest::kUatIdle);
  _mrl_mmu_jkg_call(request);
}

void _mrl_mmu_jkg_uat_wake() {
  JkgRequest request = PlainRequest(JkgRequest::kUatWake);
  _mrl_mmu_jkg_call(request);
}

const kernel::MmuOperations kJkgMmuOperations{
    .map = _mrl_mmu_jkg_call_map,
    .update = _mrl_mmu_jkg_call_update,
    .unmap = _mrl_mmu_jkg_call_unmap,
    .enable_transients = [](bool on) { kernel::kDirectMmuOperations.enable_transients(on); },
    .park = [](bool parked) { parked ? _mrl_mmu_jkg_uat_idle() : _mrl_mmu_jkg_uat_wake(); },
};

}  // namespace gpufw
