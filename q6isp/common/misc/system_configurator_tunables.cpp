// The tunable modes of the high-performance blocks, chosen from the statistics path, the host's
// configuration word or the streaming mode, and the real-time DMA bandwidth that the tunable
// manager plans with.
#include "base/arithmetic.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8TunableManager.h"

namespace {

/// The host words whose mode is fixed, from 7 on; 8 to 10 and 12 have none.
constexpr uint32_t kFirstFixedWord = 7;
constexpr uint32_t kFixedModes[] = {4, 4, 4, 4, 4, 4, 4, 4, 5};
constexpr bool HasFixedMode(uint32_t word) {
  return word == 7 || word == 11 || word == 13 || word == 14 || word == 15;
}

/// The streaming modes that select a mode of their own.
constexpr uint32_t kStreamingPreview = 1;
constexpr uint32_t kStreamingStats = 3;

/// The rear cameras: channels 0, 1 and 4.
constexpr bool IsRear(uint32_t channel) { return channel < 2 || channel == 4; }

/// The mode that the statistics path of the two units asks for (0 inline, 1 from memory).
eTunableMode ModeOfStatsPath(CIspRTResourceManager& manager) {
  const bool first = manager.GetStatsMode(0) == 1;
  const bool second = manager.GetStatsMode(1) == 1;
  if (first && second) return kTunableModeM2M;
  if (first) return kTunableModeM2MStats0;
  if (second) return kTunableModeM2MStats1;
  return kTunableModeDefault;
}

/// The mode that the host's configuration word or the streaming mode asks for.
eTunableMode ModeOfConfiguration(uint32_t word, uint32_t channel, uint32_t streaming) {
  if (HasFixedMode(word)) return static_cast<eTunableMode>(kFixedModes[word - kFirstFixedWord]);
  if (streaming == kStreamingPreview)
    return IsRear(channel) ? kTunableModeDefault : kTunableModeDefault2;
  if (streaming == kStreamingStats) return IsRear(channel) ? kTunableModeM2M : kTunableModeM2M2;
  return kTunableModeDefault;
}

/// Whether the resource manager decides: it exists and a session assigns the units.
bool StatsPathDecides() {
  CIspRTResourceManager* manager = CIspRTResourceManager::instance;
  return manager != nullptr && !manager->StaticAssignGet();
}

}  // namespace

void CSystemConfigurator::IspHPerfBlockInit(uint32_t channel, bool, eImageFlowStreamingMode mode,
                                            bool override) {
  eTunableMode tunable = StatsPathDecides() ? ModeOfStatsPath(*CIspRTResourceManager::instance)
                                            : ModeOfConfiguration(sysConfig.hostWord[2], channel,
                                                                  static_cast<uint32_t>(mode));
  if (override) tunable = kTunableModeQVN;
  tunableManager->LoadTunables(0, tunable);
  tunableManager->LoadTunables(1, tunable);
}

void CSystemConfigurator::IspHPerfBlockInit(uint32_t, bool pipe0, bool pipe1, bool override) {
  eTunableMode tunable = kTunableModeDefault;
  if (override) {
    tunable = kTunableModeQVN;
  } else if (pipe0 && pipe1) {
    tunable = kTunableModeDefault;
  } else if (pipe0) {
    tunable = kTunableModeM2MStats1;
  } else if (pipe1) {
    tunable = kTunableModeM2MStats0;
  } else {
    tunable = kTunableModeM2M;
  }
  tunableManager->LoadTunables(0, tunable);
  tunableManager->LoadTunables(1, tunable);
}

void CSystemConfigurator::IspHPerfBlockInitDual(uint32_t channel, bool,
                                                eImageFlowStreamingMode mode, bool override) {
  eTunableMode tunable =
      ModeOfConfiguration(sysConfig.hostWord[2], channel, static_cast<uint32_t>(mode));
  if (override) tunable = kTunableModeQVN;
  tunableManager->LoadTunables(0, tunable);
  tunableManager->LoadTunables(1, tunable);
}

void CSystemConfigurator::IspHPerfBlockReset() { tunableManager->ReLoadAllTunables(); }

void CSystemConfigurator::UnloadRawReprocessingTunables(uint32_t) {}

void CSystemConfigurator::LoadRawReprocessingTunables(uint32_t) {
  tunableManager->RestoreTunables(0);
  tunableManager->RestoreTunables(1);
}

void CSystemConfigurator::LoadUnitTestTunables() {}

uint32_t CSystemConfigurator::GetRTBWR(uint32_t channel, uint32_t& read, uint32_t& write) {
  return tunableManager->GetRTBWR(channel, read, write);
}

uint32_t CSystemConfigurator::GetRTBWR(uint32_t& read, uint32_t& write) {
  return tunableManager->GetRTBWR(read, write);
}

void CSystemConfigurator::ConfigRTDma(uint32_t channel, uint32_t dma, uint32_t width,
                                      uint32_t height, float rate) {
  // In single precision as the planners round it; a rate of 0 saturates rather than traps.
  const float perRate = static_cast<float>((width * height) >> 3) / rate;
  const uint32_t bandwidth = base::SaturateCast<uint32_t>(static_cast<double>(perRate) + 0.99);
  tunableManager->ConfigRTDma(channel, true, dma, bandwidth);
}

void CSystemConfigurator::SensorRTDmaConfig(uint32_t position, uint32_t dma, uint32_t width,
                                            uint32_t bits, float lineTime) {
  ConfigRTDma(position, dma, width, bits, lineTime);
}

void CSystemConfigurator::InterfaceBandwidthSet(uint32_t channel, uint32_t port, uint32_t width,
                                                uint32_t bits, float lineTime) {
  ConfigRTDma(channel, port, width, bits, lineTime);
}
