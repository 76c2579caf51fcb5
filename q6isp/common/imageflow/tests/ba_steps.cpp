// The board configuration's steps: sessions and their assignment, the back end's set-up, the
// timer pool, the id-clear registers, the PMP requests that no host command makes, and the
// channels' connectivity as the configurator keeps it.
#include "q6isp/common/imageflow/tests/ba_steps.h"

#include <array>
#include <bit>
#include <cstdint>

#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/common/misc/Q8/CSystemConfiguratorQ8.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/wire/multicam_session.h"

namespace graph_test {
namespace {

using namespace board_steps;

CSystemConfigurator& Configurator() { return *CSystemConfigurator::instance; }
CIspRTResourceManagerQ8& Manager() { return *CIspRTResourceManagerQ8::q8Instance; }

uint64_t Session(uint64_t word, uint64_t rate0, uint64_t rate1) {
  q6isp::wire::sCIspCmdMultiCamSessionCreate record{};
  record.numCh = static_cast<uint16_t>(session_word::kCount.in(word));
  record.chMask = static_cast<uint16_t>(session_word::kMask.in(word));
  const uint64_t preferred = session_word::kPreferred.in(word);
  for (uint32_t ch = 0; ch < CIspRTResourceManager::kChannels; ++ch)
    record.preferredMaster[ch] = static_cast<uint8_t>(preferred >> ch & 1);
  const uint64_t rates[CIspRTResourceManager::kChannels] = {rate0, rate1, 0, 0, 0, 0};
  return static_cast<uint64_t>(static_cast<int64_t>(Manager().CreateSession(&record, rates)));
}

uint64_t Destroy(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Manager().DestroySession(nullptr));
}

uint64_t Assignment(uint64_t channel, uint64_t, uint64_t) {
  if (channel >= CIspRTResourceManager::kChannels) return kBadArgument;
  const auto ch = static_cast<uint32_t>(channel);
  const uint32_t unit = Manager().GetStatsIndex(ch);
  return assignment_word::kUnit.of(unit) | assignment_word::kMode.of(Manager().GetStatsMode(unit)) |
         assignment_word::kFep.of(Manager().GetFEPIndex(ch)) |
         assignment_word::kStatic.of(Manager().StaticAssignGet()) |
         assignment_word::kSessionCount.of(Manager().SessionChannelCountGet());
}

uint64_t Property(uint64_t channel, uint64_t id, uint64_t value) {
  return static_cast<uint64_t>(Manager().PropertyWrite(
      static_cast<uint32_t>(channel), static_cast<uint32_t>(id), static_cast<uint32_t>(value)));
}

uint64_t StatsModeFor(uint64_t channel, uint64_t config, uint64_t) {
  return Manager().GenerateStatsModeForConfigIndex(static_cast<uint32_t>(channel),
                                                   static_cast<uint32_t>(config));
}

uint64_t MsBE(uint64_t planes, uint64_t size, uint64_t) {
  sMsBEInitParam param{};
  param.planeCount = static_cast<uint32_t>(planes);
  param.mainSize = kMsBEMainSize;
  param.mainAddress = kMsBEMainAddress;
  for (size_t i = 0; i < 4; ++i) {
    param.planeSizes[i] = kMsBEPlaneSizes[i];
    param.planeAddresses[i] = kMsBEPlaneAddresses[i];
  }
  param.width = static_cast<uint32_t>(size & 0xFFFF);
  param.height = static_cast<uint32_t>(size >> 16);
  Configurator().MsBEInit(&param);
  return Configurator().IsMsBEInitRequried() ? 1 : 0;
}

uint64_t ResetParams(uint64_t, uint64_t, uint64_t) {
  Configurator().ResetParams();
  return 0;
}

uint64_t Timers(uint64_t, uint64_t, uint64_t) {
  CSystemConfigurator& c = Configurator();
  std::array<CISPTimer*, 5> lent{};
  uint32_t taken = 0;
  for (CISPTimer*& timer : lent) {
    timer = c.ISPTimerGet();
    taken += timer != nullptr ? 1 : 0;
  }
  int foreign = 0;
  c.ISPTimerReturn(reinterpret_cast<CISPTimer*>(&foreign));
  CISPTimer* afterForeign = c.ISPTimerGet();
  for (CISPTimer* timer : lent) c.ISPTimerReturn(timer);
  uint32_t again = 0;
  for (CISPTimer*& timer : lent) {
    timer = c.ISPTimerGet();
    again += timer != nullptr ? 1 : 0;
  }
  for (CISPTimer* timer : lent) c.ISPTimerReturn(timer);
  return timer_word::kTaken.of(taken) | timer_word::kAfterForeign.of(afterForeign != nullptr) |
         timer_word::kAfterReturn.of(again);
}

uint64_t IdClear(uint64_t id, uint64_t value, uint64_t) {
  Configurator().DsIdClrRegClear(static_cast<uint32_t>(id), static_cast<uint32_t>(value));
  return 0;
}

uint64_t IdCheck(uint64_t id, uint64_t, uint64_t) {
  return Configurator().DsIdClrRegCheck(static_cast<uint32_t>(id));
}

uint64_t Bandwidth(uint64_t read, uint64_t write, uint64_t) {
  Configurator().PMPBandWidthRequest(static_cast<uint32_t>(read), static_cast<uint32_t>(write));
  return Configurator().PMPBandWidthGet();
}

uint64_t Frequency(uint64_t mhz, uint64_t dither, uint64_t) {
  Configurator().FreqDitherModeSet(static_cast<uint16_t>(dither));
  Configurator().PMPFrequencyRequest(static_cast<uint32_t>(mhz));
  return 0;
}

uint64_t Aux(uint64_t channel, uint64_t, uint64_t) {
  const sChannelConnectivity* wiring = Configurator().ConnectivitiesGet(channel);
  return wiring != nullptr ? static_cast<uint64_t>(static_cast<uint32_t>(wiring->aux))
                           : kBadArgument;
}

uint64_t Channels(uint64_t, uint64_t, uint64_t) { return CSystemConfigurator::totVCs; }

/// A real-time DMA's bandwidth as the tunable manager then holds it for the channel.
uint64_t RealTimeDma(uint64_t channel, uint64_t size, uint64_t rate) {
  const auto ch = static_cast<uint32_t>(channel);
  Configurator().ConfigRTDma(
      ch, static_cast<uint32_t>(rate_word::kDma.in(rate)),
      static_cast<uint32_t>(size & 0xFFFF'FFFF), static_cast<uint32_t>(size >> 32),
      std::bit_cast<float>(static_cast<uint32_t>(rate_word::kRate.in(rate))));
  uint32_t read = 0;
  uint32_t write = 0;
  return Configurator().GetRTBWR(ch, read, write);
}

/// What the frame path asks of the configurator and the resource manager for one frame of a
/// channel: its front end, statistics unit and driver, masters and wiring, the bandwidth that each
/// vertical sync repeats, and the id-clear state of the tile stream's ids.
uint64_t FramePathCalls(uint64_t channel, uint64_t, uint64_t) {
  const auto ch = static_cast<uint32_t>(channel % CIspRTResourceManager::kChannels);
  CSystemConfigurator& c = Configurator();
  CIspRTResourceManagerQ8& m = Manager();
  uint64_t sum = m.GetFEPIndex(ch) + m.GetStatsMode(m.GetStatsIndex(ch));
  sum += m.GetStatsDrvHandle(ch) != nullptr ? 1 : 0;
  sum += c.MasterChannelGet(ch) + c.Master3AChannelGet(ch) + c.MultiCamChannelMaskGet();
  sum += c.ConnectivitiesGet(ch) != nullptr ? 1 : 0;
  c.PMPBandWidthRequest(1'000, 500);
  const CSystemConfigurator::sMCacheStream& tiles = c.MCacheStreamGet(1);
  for (uint8_t i = 0; i < tiles.count && i < 3; ++i) sum += c.DsIdClrRegCheck(tiles.ids[i]);
  return sum;
}

/// One set-up of the high-performance blocks under a host configuration word, which is put back
/// after it; the tunable mode that the manager then holds.
uint64_t HighPerformanceMode(uint64_t channel, uint64_t word, uint64_t hostWord) {
  CSystemConfigurator& c = Configurator();
  const auto ch = static_cast<uint32_t>(channel);
  const bool override = hperf_word::kOverride.in(word);
  const auto streaming = static_cast<eImageFlowStreamingMode>(hperf_word::kStreaming.in(word));
  uint32_t& configured = c.SysConfigGet()->hostWord[2];
  const uint32_t kept = configured;
  configured = static_cast<uint32_t>(hostWord);
  switch (hperf_word::kForm.in(word)) {
    case 0:
      c.IspHPerfBlockInit(ch, false, streaming, override);
      break;
    case 1:
      c.IspHPerfBlockInitDual(ch, false, streaming, override);
      break;
    default:
      c.IspHPerfBlockInit(ch, hperf_word::kPipe0.in(word), hperf_word::kPipe1.in(word), override);
      break;
  }
  configured = kept;
  return TunableManager::GetInstance()->CurrentModeGet();
}

/// The configurator's GPIO map, which only the board's map functions and the configurator fill.
struct GpioMapAccess : CSystemConfigurator {
  static sGPIOConfig& Of(CSystemConfigurator& c) { return c.*(&GpioMapAccess::gpioConfig); }
};

/// Makes one GPIO index of the board's map reference counted, as the PMU boards' rails are (board
/// 174 counts none), or with an index past the map none again.
uint64_t ShareGpio(uint64_t index, uint64_t, uint64_t) {
  static uint32_t shared[1];
  sGPIOConfig& map = GpioMapAccess::Of(Configurator());
  if (index >= map.count) {
    map.sharedList = nullptr;
    map.sharedCount = 0;
    return 0;
  }
  shared[0] = static_cast<uint32_t>(index);
  map.sharedList = shared;
  map.sharedCount = 1;
  return map.refCounts != nullptr ? map.refCounts[index] : kBadArgument;
}

/// The board supply's extra outputs: source, the value's f32 bits, mode | channel << 32.
uint64_t MiscOutput(uint64_t source, uint64_t value, uint64_t word) {
  return static_cast<uint64_t>(static_cast<int64_t>(CPowerSupply::instance->MiscOutputSet(
      static_cast<ePowerOutputSrc>(source), std::bit_cast<float>(static_cast<uint32_t>(value)),
      static_cast<int>(word & 0xFFFF'FFFF), static_cast<unsigned long>(word >> 32))));
}

/// The board supply's measurement read with the record's first word.
uint64_t Measurements(uint64_t selector, uint64_t, uint64_t) {
  sPowerSupplyMeasurements record{};
  record.selector = static_cast<uint32_t>(selector);
  return static_cast<uint64_t>(
      static_cast<int64_t>(CPowerSupply::instance->MeasurementsReadGet(&record)));
}

/// The board supply's conversion read (index, source).
uint64_t Conversion(uint64_t index, uint64_t source, uint64_t) {
  return CPowerSupply::instance->ManualConversionRead(static_cast<uint16_t>(index),
                                                      static_cast<uint16_t>(source));
}

constexpr std::array<DrvStep, 21> kRows{{
    {"basessn", Session},
    {"badestry", Destroy},
    {"baassign", Assignment},
    {"baprop", Property},
    {"bagenmod", StatsModeFor},
    {"bamsbe", MsBE},
    {"bareset", ResetParams},
    {"batimers", Timers},
    {"baidclr", IdClear},
    {"baidchk", IdCheck},
    {"babw", Bandwidth},
    {"bamhz", Frequency},
    {"baaux", Aux},
    {"batotvc", Channels},
    {"bartdma", RealTimeDma},
    {"baframe", FramePathCalls},
    {"bahperf", HighPerformanceMode},
    {"bashare", ShareGpio},
    {"bamisc", MiscOutput},
    {"bameas", Measurements},
    {"baadc", Conversion},
}};

}  // namespace
}  // namespace graph_test

DRV_STEPS(ba, graph_test::kRows);
