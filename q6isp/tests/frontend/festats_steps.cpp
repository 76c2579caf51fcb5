// Steps over the statistics pipe drivers of the fixed resource assignment: one operation at a
// time on a channel's driver (frontend_ops.h), the records it fills, and a frame of the flat test
// scene through data source 5 into the pipe.
#include <array>
#include <cstdint>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CFEStatsDrvQ8.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/frontend/frontend_ops.h"

namespace {

using frontend_test::StatsOp;

/// What the operations fill: a header, an element, a configuration, as words.
alignas(8) uint32_t records[512];
alignas(64) uint16_t frame[frontend_test::kFrameWidth * frontend_test::kFrameHeight];
alignas(64) uint32_t miscBuffer[2048];
alignas(64) uint32_t tileBuffer[256];

CFEStatsDrvQ8& Driver(uint64_t channel) {
  return *CIspRTResourceManagerQ8::q8Instance->GetStatsDrvHandle(static_cast<uint32_t>(channel));
}

template <typename Record>
Record* As() {
  static_assert(sizeof(Record) <= sizeof records);
  std::memset(records, 0, sizeof records);
  return reinterpret_cast<Record*>(records);
}

uint64_t Cscs(CFEStatsDrvQ8& driver, int16_t offset) {
  auto* config = As<q6isp::sFEStatCSCConfig>();
  for (int i = 0; i < 9; ++i) config->ccm[i] = static_cast<int16_t>(i == 0 || i == 4 ? 4096 : i);
  for (int i = 0; i < 9; ++i) config->csc[i] = static_cast<int16_t>(-i);
  for (auto& value : config->offset) value = offset;
  for (int i = 0; i < 6; ++i) config->value[i] = static_cast<uint16_t>(0x100 + i);
  config->pair[0] = 0x1234;
  config->pair[1] = 0xABCD;
  config->flag = 1;
  const q6isp::sFEStatCSCConfig copy = *config;
  driver.CSCSet(&copy);
  driver.CSCGet(config);
  return 0;
}

uint64_t Csc2(CFEStatsDrvQ8& driver) {
  const int first[3] = {1, 2, 3}, second[3] = {4, 5, 6};
  driver.CSC2OffsetSet(first, second);
  q6isp::sFEStatCSC2Config config{};
  for (int i = 0; i < 9; ++i) config.csc[i] = static_cast<int16_t>(-i);
  for (int i = 0; i < 9; ++i) config.value[i] = static_cast<uint16_t>(0x200 + i);
  config.pair[0] = 0x5678;
  config.pair[1] = 0x9ABC;
  config.flag = 1;
  driver.CSC2Set(&config);
  auto* out = As<q6isp::sFEStatCSC2Config>();
  std::memset(static_cast<void*>(out), 0xFF, sizeof *out);
  driver.CSC2Get(out);
  return 0;
}

uint64_t Operation(CFEStatsDrvQ8& d, StatsOp op, uint64_t arg) {
  const auto w = static_cast<uint32_t>(arg);
  switch (op) {
    case StatsOp::kReset:
      return d.Reset();
    case StatsOp::kHeader:
      d.StatsHdrGet(As<q6isp::_FE_3A_Stats_Q8>());
      return 0;
    case StatsOp::kAfHeader:
      d.StatsAFHdrUpdate(reinterpret_cast<q6isp::_FE_3A_Stats_Q8*>(records));
      return 0;
    case StatsOp::kAeAwbWindows:
      d.AWBAEWindowCongfig(0, 0, 0, 1920, 1080);
      d.AWBAEWindowCongfig(1, 962, 541, 1922, 1081);
      d.AWBAECongfig(0, true);
      d.AWBAECongfig(1, true);
      return 0;
    case StatsOp::kAfPoint:
      d.AFWindowCongfig(3, 100, 50, 100, 50);
      d.AFCongfig(3, true);
      return 0;
    case StatsOp::kAllOff:
      for (uint32_t i = 0; i < 8; ++i) d.AWBAECongfig(i, false);
      for (uint32_t i = 0; i < 16; ++i) d.AFCongfig(i, false);
      return 0;
    case StatsOp::kAeAwbGet:
      d.AWBAEStatsGet(As<q6isp::_AEAWB_Stat_Elem>(), w);
      return 0;
    case StatsOp::kAfGet:
      std::memset(records, 0xEE, sizeof records);
      d.AFStatsGet(reinterpret_cast<q6isp::_AF_Stat_Elem_Q8*>(records), w);
      return 0;
    case StatsOp::kAf8Get:
      d.AFStatsGet_8Bit(As<q6isp::_AF_Stat_Elem_8Bit_Q8>(), w);
      return 0;
    case StatsOp::kThumbnail22:
      d.ThumbnailDownsampleFactorSet(2, 2);
      return 0;
    case StatsOp::kThumbnail44:
      d.ThumbnailDownsampleFactorSet(4, 4);
      return 0;
    case StatsOp::kAfTileOut3:
      d.AFTileOutSelectSet(3);
      d.AFTileIntegralModeSet(1, true);
      return 0;
    case StatsOp::kCscZero:
      return Cscs(d, 0);
    case StatsOp::kCscAllOnes:
      return Cscs(d, -1);
    case StatsOp::kCsc2:
      return Csc2(d);
    case StatsOp::kRegion6: {
      auto* rect = As<q6isp::wire::sBTRect>();
      std::memset(rect, 0xFF, sizeof *rect);
      d.RegionGet(6, rect);
      return 0;
    }
    case StatsOp::kRegion7:
      d.TileRegisonSet(8, 4, 1003, 501);
      d.RegionGet(7, As<q6isp::wire::sBTRect>());
      return 0;
    case StatsOp::kYbpHoriz13: {
      const short taps[8] = {1, 2, 3, 4, 5, 6, 7, -8};
      d.SetAFYBPHorizCoeff(1, 3, taps);
      return 0;
    }
    case StatsOp::kYbpHoriz02: {
      const short taps[8] = {9, 9, 9, 9, 9, 9, 9, 9};
      d.SetAFYBPHorizCoeff(0, 2, taps);
      return 0;
    }
    case StatsOp::kYbpVert01: {
      const short taps[3] = {-2, 5, 7};
      d.SetAFYBPVertCoeff(0, 1, taps);
      short back[3] = {};
      d.GetAFYBPVertCoeff(0, 1, back);
      return static_cast<uint16_t>(back[0]);
    }
    case StatsOp::kHiir11: {
      const short taps[6] = {5, 5, 5, 5, 5, 5};
      d.AFHIIRCoeffSet(1, 1, taps);
      return 0;
    }
    case StatsOp::kHorzClip123:
      d.AFHorzClipThresSet(1, 2, 3);
      return 0;
    case StatsOp::kSumMode8001:
      d.AFHorzFiltSumModeSet(0x8001, true, false, true, true);
      return 0;
    case StatsOp::kAfConfigOn:
      d.AFCongfig(5, true);
      return 0;
    case StatsOp::kDecimation00:
      d.DecimationConfig(0, 0);
      return 0;
    case StatsOp::kDecimation11:
      d.DecimationConfig(1, 1);
      return 0;
    case StatsOp::kTileInterval164:
      d.TileIntervalSet(16, 4);
      return 0;
    case StatsOp::kTileRegion:
      d.TileRegisonSet(0, 0, 1001, 600);
      return 0;
    case StatsOp::kDmaTransfer:
      d.StatsDMATransfer(0x1234'5678, 0x8765'4340, 4000, 2048, 1080, 1920);
      return 0;
    case StatsOp::kRegDump:
      d.RegDump();
      return 0;
    case StatsOp::kBlockReset:
      d.ProcBlockReset(0);
      return 0;
    case StatsOp::kResume:
      CFEStatsDrv::resumeFunc();
      return 0;
    case StatsOp::kColorHistConfig: {
      q6isp::sFEStatColorHistConfig config{};
      for (unsigned k = 0; k < 15; ++k) config.lumaThreshold[k] = static_cast<uint16_t>(100 + k);
      for (unsigned k = 0; k < 16; ++k) config.binSelect[k] = static_cast<uint8_t>(k | 0x30);
      config.range = 7;
      config.scaleA = 0x3FFFF;
      config.rangeB = 9;
      config.scaleB = 0x2ABCD;
      d.SetColorHistConfig(&config);
      d.GetColorHistConfig(As<q6isp::sFEStatColorHistConfig>());
      return 0;
    }
    case StatsOp::kHistogramConfig:
      d.HistogramConfig(5);
      d.HistogramEnable(false);
      return 0;
    case StatsOp::kTableWrite: {
      uint32_t values[4];
      for (uint32_t k = 0; k < 4; ++k) values[k] = 0x1FFFF + k;
      d.AFLutMemAccess(values, 10, 4, true);
      return 0;
    }
    case StatsOp::kTableRead:
      d.ComponentHistMemAccess(As<uint32_t>(), 7, 3, false);
      return 0;
    case StatsOp::kAfWindow:
      d.AFWindowCongfig(4, 10, 20, 110, 70);
      d.AFCongfig(4, true);
      d.AFSumEnableSet(true);
      return 0;
    case StatsOp::kDmaInfo:
      d.TileMiscStatDMAOutputEnable(true);
      d.ThumbnailDMATransfer(0x4000'0000, 512);
      return static_cast<uint64_t>(d.DMAInfo());
    case StatsOp::kBankSelect1:
      d.RegisterBankSelect(kRegisterBank1);
      d.AWBAECongfig(6, true);
      d.PDPDrvGet()->PDPBypass(true);
      d.RegisterBankSelect(kRegisterBank0);
      return 0;
  }
  return ~0ull;
}

/// a: the operation, b: the channel, c: its argument.
uint64_t OperationStep(uint64_t op, uint64_t channel, uint64_t arg) {
  return Operation(Driver(channel), static_cast<StatsOp>(op), arg);
}

/// a: a word index of the record buffer.
uint64_t RecordStep(uint64_t index, uint64_t, uint64_t) { return records[index % 512]; }

/// a: a word index of the misc buffer, or of the tile buffer with b = 1.
uint64_t BufferStep(uint64_t index, uint64_t tiles, uint64_t) {
  return tiles != 0 ? tileBuffer[index % 256] : miscBuffer[index % 2048];
}

uint32_t Address(const void* pointer) {
  return static_cast<uint32_t>(hal::BusAddressOf(pointer)->value());
}

/// a: channel, b: register bank. AE/AWB windows 0 = (0, 0, 64, 32) and 1 = (32, 16, 64, 32), AF
/// window 2 from (28, 0) to (36, 2), tiles of 32 x 16 over the frame, no histograms; data source
/// 5 feeds the channel's pipe from the test frame. The go bit as read back.
uint64_t PipeStep(uint64_t channel, uint64_t bank, uint64_t) {
  using namespace frontend_test;
  for (uint32_t y = 0; y < kFrameHeight; ++y) {
    for (uint32_t x = 0; x < kFrameWidth; ++x) frame[y * kFrameWidth + x] = FrameSample(x, y);
  }
  std::memset(miscBuffer, 0xA5, sizeof miscBuffer);
  std::memset(tileBuffer, 0xA5, sizeof tileBuffer);
  CFEStatsDrvQ8& d = Driver(channel);
  d.RegisterBankSelect(static_cast<eRegisterBankSelection>(bank));
  d.Config(kFrameWidth, kFrameHeight, 0);
  d.AWBAEWindowCongfig(0, 0, 0, kFrameWidth, kFrameHeight);
  d.AWBAEWindowCongfig(1, 32, 16, 64, 32);
  d.AWBAECongfig(0, true);
  d.AWBAECongfig(1, true);
  d.AFWindowCongfig(2, 28, 0, 36, 2);
  d.AFCongfig(2, true);
  d.AFCongfig(0, false);
  d.TileRegisonSet(0, 0, kFrameWidth, kFrameHeight);
  d.TileIntervalSet(16, 32);
  d.StatsDMATransfer(Address(miscBuffer), Address(tileBuffer), sizeof miscBuffer, sizeof tileBuffer,
                     0, 0);
  d.TileMiscStatDMAOutputEnable(true);
  d.HistogramEnable(false);
  d.ColorHistogramEnable(false);
  CDMADrvQ8Src& raw = *d.RawDMADrvGet();
  raw.Config(kFrameWidth, kFrameHeight, kDMARaw10, 1, 0);
  raw.DMAConfig(Address(frame), kFrameWidth * 2, 0, 0);
  raw.Enable(true);
  d.RegisterBankSelect(kRegisterBank0);
  CConfigDrvQ8& config = *CConfigDrvQ8::Instance();
  const auto b = static_cast<eRegisterBank>(bank);
  const auto destination = static_cast<eDataDestination>(d.PipeGet() == 0 ? 548 : 549);
  config.DataDestinationConfig(5, static_cast<eDataDestination>(546), b);
  config.DataDestinationConfig(5, destination, b);
  return config.SourceGo(5, b, static_cast<eRegisterBank>(255));
}

/// A driver of pipe 0 whose primary bank is bank 1, dumped once after its reset with bank
/// selection `a`, then removed.
uint64_t SwappedDumpStep(uint64_t bank, uint64_t, uint64_t) {
  auto* swapped = new CFEStatsDrvQ8("SwapStats", &Driver(0), 0, 1);
  swapped->RegisterBankSelect(static_cast<eRegisterBankSelection>(bank & 1));
  swapped->RegDump();
  delete swapped;
  return 0;
}

constexpr DrvStep kRows[] = {
    {"fsop", &OperationStep}, {"fsrec", &RecordStep},         {"fsbuf", &BufferStep},
    {"fspipe", &PipeStep},    {"fsswapdm", &SwappedDumpStep},
};

}  // namespace

DRV_STEPS(festats, kRows);
