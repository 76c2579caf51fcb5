// What the environment tells about the image: the configuration summary and the build's texts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vrn/bsp/build_information.h"
#include "vrn/bsp/processor.h"
#include "vrn/bsp/startup.h"
#include "vrn/link/shared_heap.h"
#include "vrn/os/environment.h"
#include "vrn/os/heap.h"
#include "vrn/os/mmu.h"
#include "vrn/platform/printed.h"

using vrn::Printed;
using vrn::PrintFunction;

namespace {

/// All of the text or nothing.
template <typename... Texts>
size_t FormatWhole(char* text, size_t size, const char* format, Texts... texts) {
  const size_t length = std::snprintf(text, size, format, texts...);
  if (length < size) return length;
  if (size > 0) text[0] = '\0';
  return 0;
}

void PrintSize(PrintFunction print, size_t size) {
  constexpr size_t kHundredths = 100;
  print("                  size : %zu [%#08x] [%zu.%zu MB]\n", size, base::Low32(size),
        size / base::kMiB, size % base::kMiB * kHundredths / base::kMiB);
}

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
  print("  Main memory :   base : %p\n", Printed(hal::Address(bsp::kBuild.sys_ram_base)));
  PrintSize(print, bsp::kBuild.sys_ram_size);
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

  const size_t free = heap_space_free();
  const size_t allocated = heap_space_allocated();
  print("  Heap free space : %zu [%#08x]\n", free, base::Low32(free));
  print("  Heap allocated space : %zu [%#08x]\n", allocated, base::Low32(allocated));
}

void PrintBuild(PrintFunction print) {
  print("  Disclaimer : %s\n", GetDisclaimer());
  print("  Application : %s [%s]\n", GetApplication(), GetCompileMode());
  print("  Release : %s\n", GetRelease());
  print("  Device : %s\n", GetDeviceName());
  print("  Linked on : %s - %s\n", GetLinkDate(), GetLinkTime());
  const char *name, *version;
  for (int index = 0; GetRepositoryInfo(index, &name, &version) == 0; ++index) {
    print("  %s : %s\n", name, version);
  }
  print("  Tool-chain : %s - %s [%s]\n", GetToolchainName(), GetToolchainVersion(),
        GetToolchainType());
}

}  // namespace

void CEnvironment::LocalInfo(PrintFunction print) const {
  print("  Restart count : %d\n", RestartCounter());
  print("  Platform : mode = %s, ID = %#08x, HW = %08x.%08x\n", simulated_host_ ? "HOST" : "TARGET",
        platform_id_, hardware_version_[0], hardware_version_[1]);
  print("  System Clock : %zu Hz\n", SystemClockHz());
  PrintProcessor(print);
  PrintBootArguments(print);
  PrintOwnMemory(print, extra_heap_);
  PrintSharedMemory(print, simulated_host_, shared_window_);
  PrintFootprint(print);
  PrintBuild(print);
}

uint32_t CEnvironment::RestartCounter() const { return base::Low32(_bsp_restart_cntr); }

size_t CEnvironment::LinkTime(char* text, size_t size) const {
  return FormatWhole(text, size, "%s - %s", GetLinkDate(), GetLinkTime());
}

size_t CEnvironment::ToolChainName(char* text, size_t size) const {
  return FormatWhole(text, size, "%s", GetToolchainName());
}

size_t CEnvironment::ToolChainVersion(char* text, size_t size) const {
  return FormatWhole(text, size, "%s", GetToolchainVersion());
}

size_t CEnvironment::Release(char* text, size_t size) const {
  return FormatWhole(text, size, "%s", GetRelease());
}

size_t CEnvironment::RepositoryInfo(char* text, size_t size) const {
  if (size == 0) return 0;
  size_t length = 0;
  const char *name, *version;
  for (int index = 0; length < size && GetRepositoryInfo(index, &name, &version) == 0; ++index) {
    length += std::snprintf(text + length, size - length, "%s:%s,", name, version);
  }
  if (length > 0) length = std::min(length, size) - 1;  // Drops the last comma, if it got in.
  text[length] = '\0';
  return length;
}
