// The board package's steps: the static tunables' check, a pipe's mode load, the real-time DMA
// plan of a channel, and the frequency of the time code.
#include <array>
#include <cstdint>

#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace graph_test {
namespace {

/// The check of the static tunables: 1 when every table matches.
uint64_t Check(uint64_t, uint64_t, uint64_t) {
  TunableManager* manager = TunableManager::GetInstance();
  return manager != nullptr ? static_cast<uint64_t>(manager->CheckStaticTunables()) : kBadArgument;
}

/// LoadTunables (pipe, mode); answers the current mode.
uint64_t Load(uint64_t pipe, uint64_t mode, uint64_t) {
  TunableManager* manager = TunableManager::GetInstance();
  if (manager == nullptr || pipe > 1) return kBadArgument;
  manager->LoadTunables(static_cast<uint32_t>(pipe), static_cast<eTunableMode>(mode));
  return manager->CurrentModeGet();
}

/// InitRTDmaConfig (channel, disable != 0), then the channel's bandwidth: read | write << 32.
uint64_t RTDma(uint64_t channel, uint64_t disable, uint64_t) {
  TunableManager* manager = TunableManager::GetInstance();
  if (manager == nullptr) return kBadArgument;
  manager->InitRTDmaConfig(static_cast<uint32_t>(channel), disable != 0);
  uint32_t read = 0;
  uint32_t write = 0;
  (void)manager->GetRTBWR(static_cast<uint32_t>(channel), read, write);
  return read | uint64_t{write} << 32;
}

/// ConfigRTDma (channel, enable, index, bwr): a = channel | enable << 8, b = index, c = bwr.
uint64_t MarkDma(uint64_t channelAndEnable, uint64_t index, uint64_t bwr) {
  TunableManager* manager = TunableManager::GetInstance();
  if (manager == nullptr) return kBadArgument;
  manager->ConfigRTDma(static_cast<uint32_t>(channelAndEnable & 0xFF), (channelAndEnable >> 8) != 0,
                       static_cast<uint32_t>(index), static_cast<uint32_t>(bwr));
  return 0;
}

/// The host property that starts (3840) and stops (3841) the performance monitor.
uint64_t Monitor(uint64_t start, uint64_t argument, uint64_t) {
  TunableManager* manager = TunableManager::GetInstance();
  if (manager == nullptr) return kBadArgument;
  start != 0 ? manager->Spawn(static_cast<uint32_t>(argument)) : manager->Abort();
  return 0;
}

uint64_t Frequency(uint64_t, uint64_t, uint64_t) { return IspTimestampFrequency(); }

/// 1 when the boot made a tunable manager.
uint64_t Manager(uint64_t, uint64_t, uint64_t) {
  return TunableManager::GetInstance() != nullptr ? 1 : 0;
}

/// ReLoadAllTunables, as the suspend hook's resume runs it.
uint64_t ReLoad(uint64_t, uint64_t, uint64_t) {
  TunableManager* manager = TunableManager::GetInstance();
  if (manager == nullptr) return kBadArgument;
  manager->ReLoadAllTunables();
  return manager->CurrentModeGet();
}

constexpr std::array<DrvStep, 8> kRows{{
    {"bbcheck", Check},
    {"bbload", Load},
    {"bbrtdma", RTDma},
    {"bbmark", MarkDma},
    {"bbmon", Monitor},
    {"bbfreq", Frequency},
    {"bbreload", ReLoad},
    {"bbmanager", Manager},
}};

}  // namespace
}  // namespace graph_test

DRV_STEPS(bb, graph_test::kRows);
