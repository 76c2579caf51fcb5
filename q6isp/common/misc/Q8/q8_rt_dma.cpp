// The real-time DMA bandwidth plan: a working record per DMA client, filled from the active mode's
// source configuration as channels start and emptied as they stop, marked by the filters as
// frames start, and summed into read and write bandwidth.
#include "q6isp/common/misc/Q8TunableManager.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/common/misc/Q8/Q8TunableManager";

}  // namespace

uint32_t Q8TunableManager::GetRTBWR(uint32_t channel, uint32_t& read, uint32_t& write) {
  read = 0;
  write = 0;
  for (const sRTDmaConfig& record : rtDmaConfig) {
    if (record.enabled == 0 || record.channel != channel) continue;
    (record.read != 0 ? read : write) += record.bwr;
  }
  return read + write;
}

uint32_t Q8TunableManager::GetRTBWR(uint32_t& read, uint32_t& write) {
  read = 0;
  write = 0;
  for (const sRTDmaConfig& record : rtDmaConfig) {
    if (record.enabled != 0) (record.read != 0 ? read : write) += record.bwr;
  }
  return read + write;
}

uint32_t Q8TunableManager::GetRTBWR() {
  uint32_t total = 0;
  for (const sRTDmaConfig& record : rtDmaConfig) {
    if (record.enabled != 0) total += record.bwr;
  }
  return total;
}

void Q8TunableManager::ConfigRTDma(uint32_t channel, bool enable, uint32_t index, uint32_t bwr) {
  if (index >= kRTDmaRecords) return;
  sRTDmaConfig& record = rtDmaConfig[index];
  record.channel = channel;
  record.enabled = enable ? 1 : 0;
  if (bwr != 0) record.bwr = bwr;
}

void Q8TunableManager::InitRTDmaConfig(uint32_t channel, bool disable) {
  if (activeRTDmaConfig == nullptr) return;
  for (size_t i = 0; i < kRTDmaRecords; ++i) {
    const sRTDmaConfig& source = activeRTDmaConfig[i];
    sRTDmaConfig& working = rtDmaConfig[i];
    if (source.channel != channel) continue;
    if (disable) {
      working.enabled = 0;
      continue;
    }
    if (working.enabled != 0) continue;
    if (working.bwr > source.bwr) {
      VRN_WARNING("ch=%ld, actual BWR=%d is bigger than expected BWR=%d",
                  static_cast<long>(channel), static_cast<int>(working.bwr),
                  static_cast<int>(source.bwr));
    }
    working = source;
  }
}

void Q8TunableManager::DumpRTDmaConfig(uint32_t channel) const {
  for (size_t i = 0; i < kRTDmaRecords; ++i) {
    const sRTDmaConfig& record = rtDmaConfig[i];
    if (record.enabled != 0 && record.channel == channel) {
      CLogger::Log("    RTDmaId=%ld: BWR=%d\n", static_cast<long>(i), static_cast<int>(record.bwr));
    }
  }
}
