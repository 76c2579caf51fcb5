// A logical DMA's debug dumps: its buffer as a bundle file, and its block's register words as
// lines of a register script.
#include <cstdio>
#include <span>

#include "hal/memory.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "vrn/core/CFile.h"
#include "vrn/link/CBundle.h"

namespace {
/// Bundle file names are cut to this many characters.
constexpr size_t kDumpNameLength = 6;
enum DumpTag : uint32_t { kTagId = 0, kTagStride, kTagHeight, kTagAddressRegister, kTagReads };
}  // namespace

void CISPLogicalDMAQ8::Dump(CBundle* bundle, unsigned int directory) {
  if (bundle == nullptr || !enable) return;
  char name[16];
  std::snprintf(name, sizeof(name), "dma_%d", static_cast<int>(dmaId));
  name[kDumpNameLength] = '\0';
  const uint32_t bytes = uint32_t{height} * stride;
  const uint32_t file = bundle->CreateFile(name, bytes, directory, 0);
  if (file == CBundle::kNone) return;
  // The ISP reaches host memory at the addresses the processor knows it by.
  if (const auto data = hal::Resolve(hal::Address(address), bytes, hal::Access::kRead))
    (void)bundle->WriteFile(file, *data);
  unsigned int registerOffset = 0;
  unsigned int reads = 0;
  GetDmaInfo(registerOffset, reads);
  (void)bundle->SetTag(file, kTagId, dmaId);
  (void)bundle->SetTag(file, kTagStride, stride);
  (void)bundle->SetTag(file, kTagHeight, height);
  (void)bundle->SetTag(file, kTagAddressRegister, registerOffset);
  (void)bundle->SetTag(file, kTagReads, reads);
}

void CISPLogicalDMAQ8::Dump2(CFile* file, bool bank) {
  if (file == nullptr) return;
  ReadDefaults();
  uint32_t words[17];
  uint32_t count = LayoutWords(words);
  if (count != 0 && !enable) count = 1;
  for (uint32_t k = 0; k < count; ++k) {
    file->Print("mem -32 $ISP_BANK_%d_ADDR+0x%x  0x%x ;\n", bank ? 1 : 0, regOffset + 4 * k,
                words[k]);
  }
}
