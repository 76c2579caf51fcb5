// The MMU's state, shared by the files that implement mmu.h and mmu_context.h.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/arch/translation_region.h"
#include "kernel/wire/handoff.h"

namespace kernel::arch {

struct MmuState {
  TablePool pool;
  TranslationRegion lower;
  TranslationRegion upper;

  // Only in images that share translation contexts with the host.
  ZmhHandoff* handoff = nullptr;
  std::span<const wire::ContextEntry> contexts;
  uint32_t current_context = 0;
};

/// Takes over the boot translation, and adds the private upper space where the image has one.
void StartMmu();

/// Reserves and maps the context table and the handoff page that the patch area names.
void ExportSharedContexts();

/// The region in which the kernel makes its mappings.
const TranslationRegion& MappingRegion();

}  // namespace kernel::arch

extern kernel::arch::MmuState __mmu_config;
