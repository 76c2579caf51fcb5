// The configuration summary of an image on the camera board.
#include "vrn/bsp/processor.h"
#include "vrn/bsp/startup.h"
#include "vrn/link/shared_heap.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"
#include "vrn/platform/build_information.h"
#include "vrn/platform/printed.h"
#include "vrn/platform/summary.h"

using vrn::Printed;
using vrn::PrintFunction;
using vrn::PrintSize;

namespace {

void PrintProcessor(PrintFunction print) {
  print("  Processor mode : %s\n", BSP_processorMode());
  print("  Cache architecture type : %s\n", BSP_cacheArchitectureType());
  print("  Cache type : %s\n", BSP_cacheType());
  print("  Data Cache Line Size: %zu [%#zx]\n", CMMU::cacheLineSize, CMMU::cacheLineSize);
  print("  Data Cache Size: %zu \n", ArmDataCacheSize());
  print("  Instruction Cache Line Size: %zu \n", ArmInstructionCacheLineLength());
  print("  Instruction Cache Size: %zu \n", ArmInstructionCacheSize());
}

void PrintOwnMemory(PrintFunction print, vrn::MemoryRange extra_heap) {
  print("  Physical memory base : %p [TLB base %p]\n", Printed(bsp_physical_base_get()),
        Printed(ArmGetTranslationTableBaseAddress()));
  print("  Main memory :   base : %p\n", Printed(hal::Address(vrn::kBuild.sys_ram_base)));
  PrintSize(print, vrn::kBuild.sys_ram_size);
  if (extra_heap.size == 0) return;
  print("  Extra heap :    base : %p [phy = %p]\n",
        Printed(BSP_SHARED_CACHED_VIRTUAL_VP(extra_heap.base)), Printed(extra_heap.base));
  PrintSize(print, extra_heap.size);
}

void PrintSharedMemory(PrintFunction print, bool simulated_host, vrn::MemoryRange granted) {
  const bool page_wiring = CMMU::instance->IsPageWiringEnabled();
  vrn::MemoryRange window;
  sm_info(&window.base, &window.size);
  if (simulated_host) {
    print("  Shared memory : base : %p [%s]\n", Printed(window.base),
          page_wiring ? "dynamic wiring" : "static wiring");
  } else if (page_wiring) {
    print("  Shared window : base : %p [dynamic wiring]\n", Printed(window.base));
  } else {
    print("  Shared window : base : %p [static wiring]\n", Printed(window.base));
  }
  PrintSize(print, window.size);
  if (simulated_host || page_wiring) return;
  print("  Shared memory : base : %p\n", Printed(granted.base));
  PrintSize(print, granted.size);
}

void PrintFootprint(PrintFunction print) {
  const bsp::ImageSizes image = bsp::MeasureImage();
  const size_t read_only = image.text + image.strings + image.constants;
  const size_t writable = image.data + image.bss + image.common + image.no_init;
  print("  TEXT : %zu [%#x] - text %zu, cstring  %zu, const %zu\n", read_only,
        base::Low32(read_only), image.text, image.strings, image.constants);
  print("  DATA : %zu [%#x] - data %zu, bss %zu, common %zu, noinit %zu\n", writable,
        base::Low32(writable), image.data, image.bss, image.common, image.no_init);
}

}  // namespace

void CEnvironment::LocalInfo(PrintFunction print) const {
  PrintIdentity(print);
  PrintProcessor(print);
  PrintBootArguments(print);
  PrintOwnMemory(print, extra_heap_);
  PrintSharedMemory(print, simulated_host_, shared_window_);
  PrintFootprint(print);
  vrn::PrintHeap(print);
  vrn::PrintBuild(print);
}

uint32_t CEnvironment::RestartCounter() const { return base::Low32(_bsp_restart_cntr); }
