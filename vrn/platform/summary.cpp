#include "vrn/platform/summary.h"

#include "base/bits.h"
#include "base/units.h"
#include "vrn/os/heap.h"
#include "vrn/platform/build_information.h"

namespace vrn {

void PrintSize(PrintFunction print, size_t size) {
  constexpr size_t kHundredths = 100;
  print("                  size : %zu [%#08x] [%zu.%zu MB]\n", size, base::Low32(size),
        size / base::kMiB, size % base::kMiB * kHundredths / base::kMiB);
}

void PrintHeap(PrintFunction print) {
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

}  // namespace vrn
