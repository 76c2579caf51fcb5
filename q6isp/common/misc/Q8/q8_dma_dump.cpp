// DumpDmaInfo (host property 4095): the default mode table's registers as both pipes hold them,
// or only the DMA channel configurations that are enabled, and their count.
#include "hal/registers.h"
#include "q6isp/common/misc/Q8/q8_tunable_tables.h"
#include "q6isp/common/misc/Q8TunableManager.h"
#include "vrn/core/CLogger.h"

namespace {

uint32_t PipeRegister(size_t pipe, uint32_t offset) {
  return hal::Window{hal::Address(Q8TunableManager::kPipeBase[pipe])}.read32(offset);
}

}  // namespace

void Q8TunableManager::DumpDmaInfo(bool all) {
  if (tunableMode != kTunableModeDefault) LogUnsupportedMode(tunableMode);
  int enabled = 0;
  for (uint32_t i = 0; i < q8_tunables::mTunableTableDefaultSize / 4 / 3; ++i) {
    const sTunableEntry& entry = q8_tunables::mTunableTableDefault[i];
    const uint32_t p0 = PipeRegister(0, entry.offset);
    const uint32_t p1 = PipeRegister(1, entry.offset);
    const bool dmaEnabled = entry.mask == kDmaConfigMask && ((p0 | p1) & 1) != 0;
    if (dmaEnabled) ++enabled;
    if (all) {
      CLogger::Log("%#x: %#x, %#x\n", entry.offset, p0, p1);
    } else if (dmaEnabled) {
      CLogger::Log("DMACfg=%#x:\t(%#x,%#x)\n", entry.offset, p0, p1);
    }
  }
  CLogger::Log("%d DMA Chanels Enabled\n", enabled);
}
