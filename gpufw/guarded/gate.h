// The guarded section of gpufw_b: the only code that may change page tables, the translation base
// or the page-table unit's shared state. Everything else builds a request and enters the gate.
//
// This processor model has no guarded-execution mode, so the gate is a call with IRQs masked that
// marks the section entered; the section's writers check the mark. It gives no hardware isolation.
#pragma once

#include <cstdint>

#include "kernel/arch/mmu.h"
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

/// Enters the section with IRQs masked; returns when it has left.
void _mrl_mmu_jkg_call(JkgRequest& request);
/// True only while a request runs inside the section.
bool _mrl_mmu_jkg_inside();

MRL_status JkgSwitchContext(uint32_t region, uint32_t context);
MRL_status JkgFlush(uint32_t context);
void _mrl_mmu_jkg_uat_idle();

/// The kernel's table changes, through the gate. The images' kernel configuration names it.
extern const kernel::MmuOperations kJkgMmuOperations;

}  // namespace gpufw
