// Steps over the IMX403 and IMX503 drivers as the capture line calls them: the probe walk of a
// position's table (board 224's default table, board 175's wide table) or a chip's own probe,
// module data, modes, streaming, the per-frame quiet time, the link frequencies, the defect tables,
// the split phase-detection readout and the debug list. One driver at a time.
#include <cstdint>
#include <iterator>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8/position_probe_lists.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX403/CImageSensorIMX403.h"
#include "q6isp/drivers/SENSOR/IMX403/wire/imx403.h"
#include "q6isp/drivers/SENSOR/IMX503/CImageSensorIMX503.h"
#include "q6isp/drivers/SENSOR/static_defects.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/tests/camera_modules/module_channels.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace {

unsigned channel = 0;
CImageSensorIMX403* own = nullptr;
CImageSensorIMX403* sensor = nullptr;

CImageSensorIMX503* Imx503() {
  return sensor != nullptr && sensor->IDGet() == imx503::kChipId
             ? static_cast<CImageSensorIMX503*>(sensor)
             : nullptr;
}

void Forget() {
  delete own;
  own = nullptr;
  modules_test::SensorDelete(channel);
  sensor = nullptr;
}

/// a: channel, b: 0 the default table, 1 the W905 wide table, 2 the IMX403's own probe, 3 the
/// IMX503's own probe. 1 when a driver was created; a driver of another chip is refused (0).
uint64_t Probe(uint64_t a, uint64_t b, uint64_t) {
  Forget();
  channel = static_cast<unsigned>(a);
  CImageSensor* found = nullptr;
  if (b <= 1) {
    modules_test::ProbeListSet(channel, b == 0 ? _sensorArray : _sensorArrayW905Wide);
    found = modules_test::ProbeWalk(channel, nullptr, 0);
  } else {
    CSMBusController* bus = modules_test::SensorBus(channel);
    found =
        b == 2
            ? CImageSensorIMX403::IsAttached(bus, "IMX403", CRoot::Instance(), nullptr, 0, channel)
            : CImageSensorIMX503::IsAttached(bus, "IMX503", CRoot::Instance(), nullptr, 0, channel);
    own = static_cast<CImageSensorIMX403*>(found);
  }
  const uint32_t id = found != nullptr ? found->IDGet() : 0;
  if (id == imx403::kChipId || id == imx503::kChipId) {
    sensor = static_cast<CImageSensorIMX403*>(found);
    return 1;
  }
  return 0;
}

uint64_t Delete(uint64_t, uint64_t, uint64_t) {
  Forget();
  return 0;
}

uint64_t ModuleInfo(uint64_t, uint64_t, uint64_t) { return sensor->ModuleInfoGet(); }
uint64_t Config(uint64_t a, uint64_t, uint64_t) { return sensor->ConfigSet(a); }
uint64_t Stream(uint64_t, uint64_t, uint64_t) { return sensor->StreamingStart(); }
uint64_t Train(uint64_t, uint64_t, uint64_t) { return sensor->FullLinkTraining(); }
uint64_t FlashRequest(uint64_t a, uint64_t, uint64_t) {
  sensor->FlashOutRequest(a != 0);
  return 0;
}
/// a: exposure, b: frame lines, c: gain: the three-value stream start.
uint64_t StreamWith(uint64_t a, uint64_t b, uint64_t c) {
  return sensor->StreamingStart(static_cast<unsigned>(a), static_cast<unsigned>(b),
                                static_cast<unsigned>(c));
}
/// a: mode, b: 0 x << 32 | y, 1 width << 32 | height, 2 the binning factors, 3 photo, 4 whether
/// the descriptor is given.
uint64_t Pdaf(uint64_t a, uint64_t b, uint64_t) {
  PDAF::Sensor out{};
  sensor->PDAFInfoGet(static_cast<unsigned>(a), &out);
  const auto pair = [](int32_t high, int32_t low) {
    return uint64_t{static_cast<uint32_t>(high)} << 32 | static_cast<uint32_t>(low);
  };
  switch (b) {
    case 0:
      return pair(out.x, out.y);
    case 1:
      return pair(out.width, out.height);
    case 2:
      return pair(out.binX, out.binY);
    case 3:
      return static_cast<uint32_t>(out.isPhoto);
    default:
      return out.descr != nullptr ? 1 : 0;
  }
}
uint64_t Init(uint64_t a, uint64_t, uint64_t) {
  return sensor->InitSettingsSet(static_cast<unsigned>(a));
}
uint64_t Stop(uint64_t, uint64_t, uint64_t) { return sensor->StreamingStop(); }
uint64_t Quiet(uint64_t, uint64_t, uint64_t) {
  sensor->UpdateQuietTime();
  return 0;
}
uint64_t Rate(uint64_t a, uint64_t, uint64_t) {
  return sensor->FrameRateSet(static_cast<unsigned short>(a));
}
/// a: the index as the host sends it (a signed 16-bit number).
uint64_t MipiSet(uint64_t a, uint64_t, uint64_t) { return sensor->MipiFreqConfigSet(a); }
uint64_t MipiGet(uint64_t a, uint64_t, uint64_t) { return sensor->MipiFreqGet(a); }
uint64_t LpdpGet(uint64_t a, uint64_t, uint64_t) { return sensor->LpdpFreqGet(a); }
uint64_t Agile(uint64_t a, uint64_t, uint64_t) {
  return sensor->CurrAgileFreqArraySet(a, nullptr, 0);
}

/// a: mode, b: 0 the pixels taken << 32 | the packed table's words, k the table's word k - 1.
uint64_t Defect(uint64_t a, uint64_t b, uint64_t) {
  sCImageSensorStaticDefecTableInfo info{};
  unsigned int count = 0;
  sensor->StaticDefectTableGet(static_cast<unsigned>(a), &info, &count, nullptr);
  if (b == 0) return uint64_t{count} << 32 | info.count;
  return info.entries != nullptr && b <= info.count ? info.entries[b - 1] : ~uint64_t{0};
}
/// a: mode, b: record, c: field (0 column, 1 row, 2 kind, 3 and 4 the levels).
uint64_t DefectRecord(uint64_t a, uint64_t b, uint64_t c) {
  static sCIspStaticDPCData records[CImageSensorIMX503::kMaxDefects];
  const size_t at = b % CImageSensorIMX503::kMaxDefects;
  records[at] = {};
  sensor->StaticDefectTableGet(static_cast<unsigned>(a), nullptr, nullptr, records);
  const sCIspStaticDPCData& r = records[at];
  const uint16_t fields[5] = {r.column, r.row, r.kind, r.levels[0], r.levels[1]};
  return fields[c % 5];
}

/// Split phase detection. a: x << 16 | y, b: width << 16 | height.
uint64_t SplitCrop(uint64_t a, uint64_t b, uint64_t) {
  return Imx503()->SplitPDCropSet(
      static_cast<unsigned short>(a >> 16), static_cast<unsigned short>(a),
      static_cast<unsigned short>(b >> 16), static_cast<unsigned short>(b));
}
uint64_t SplitEnable(uint64_t a, uint64_t, uint64_t) {
  return static_cast<uint32_t>(Imx503()->SplitPDEnable(a != 0));
}
uint64_t SplitLuma(uint64_t a, uint64_t, uint64_t) {
  return static_cast<uint32_t>(Imx503()->SplitPDLumiOutEnable(a != 0));
}
uint64_t CitLoss(uint64_t a, uint64_t, uint64_t) {
  return Imx503()->GetCITLossForSPD(static_cast<unsigned>(a));
}
/// a: 0 capacity, 1 active, 2-5 the region, 6 frame size, 7 padded width, 8 data size,
/// 9 line length (pixel clocks), 10 µs a line × 10^6, 11 the split-PD output flag.
uint64_t SplitField(uint64_t a, uint64_t, uint64_t) {
  CImageSensorIMX503* s = Imx503();
  const sSensorSplitPDConfig& c = *s->GetSplitPDConfig();
  const uint64_t fields[] = {
      c.capacity,
      c.active,
      c.xStart,
      c.yStart,
      c.xEnd,
      c.yEnd,
      c.frameSize,
      c.paddedLumaWidth,
      s->SplitPDDataSizeGet(),
      s->TotalHSizeSPDGet(),
      static_cast<uint64_t>(static_cast<double>(s->LineTimeGet()) * 1e6 + 0.5),
      s->SplitPDOutputGet() ? 1U : 0U};
  return a < std::size(fields) ? fields[a] : ~uint64_t{0};
}

/// a: horizontal, b: vertical scale; the thumbnail stream's bytes, and the given mode's (c)
/// thumbnail width << 16 | height.
uint64_t Thumbnail(uint64_t a, uint64_t b, uint64_t c) {
  sensor->ThumbnailSet(a, b);
  unsigned long width = 0, height = 0;
  sensor->ThumbnailGet(static_cast<unsigned>(c), nullptr, nullptr, &width, &height);
  return uint64_t{sensor->StreamInfoGet(1)->entries[1].dataSize} << 32 | width << 16 | height;
}
uint64_t Pattern(uint64_t a, uint64_t b, uint64_t) {
  sensor->TestPatternSet(static_cast<unsigned>(a), b != 0);
  return 0;
}
/// a: delay, b: width, both in ns.
uint64_t FlashPulse(uint64_t a, uint64_t b, uint64_t) {
  sensor->FlashOutPulseConfig(static_cast<float>(a) / 1000.0F, static_cast<float>(b) / 1000.0F);
  return 0;
}
/// a: code, b, c: the arguments.
uint64_t Special(uint64_t a, uint64_t b, uint64_t c) { return sensor->SpecialFn(a, b, c, 0); }
/// a: 0 chip sub-version, 1 lens-shading version, 2 frame length, 3 SIFR frame length,
/// 4 override pairs, 5 HS level, 6 readout height, 7 second window height, 8 agile array.
uint64_t Info(uint64_t a, uint64_t, uint64_t) {
  switch (a) {
    case 0:
      return sensor->ChipSubVersionGet();
    case 1:
      return sensor->LscVersionGet();
    case 2:
      return sensor->FrameLengthGet();
    case 3:
      return sensor->SifrFrameLengthGet();
    case 4:
      return Imx503() != nullptr ? Imx503()->OverrideCountGet() : 0;
    case 5:
      return sensor->HsOutputVoltageGet();
    case 6:
      return sensor->ReadoutHeightGet();
    case 7:
      return sensor->SecondWindowHeightGet();
    case 8:
      return sensor->AgileFreqSelectedGet();
    default:
      return ~uint64_t{0};
  }
}
/// a: rounds of a pending quiet-time update (the SIFR one marks it pending), for the benchmark.
uint64_t QuietRounds(uint64_t a, uint64_t, uint64_t) {
  for (uint64_t i = 0; i < a; ++i) {
    sensor->UpdateSifrQuietTime();
    sensor->UpdateQuietTime();
  }
  return 0;
}
/// a: rounds of a split phase-detection enable, for the benchmark.
uint64_t SplitRounds(uint64_t a, uint64_t, uint64_t) {
  uint64_t failed = 0;
  for (uint64_t i = 0; i < a; ++i) failed += Imx503()->SplitPDEnable(true) != 0;
  return failed;
}
/// The driver object's own bytes: 0 the IMX403's, 1 the IMX503's.
uint64_t ObjectBytes(uint64_t a, uint64_t, uint64_t) {
  return a == 0 ? sizeof(CImageSensorIMX403) : sizeof(CImageSensorIMX503);
}
uint64_t Debug(uint64_t a, uint64_t, uint64_t) {
  return static_cast<uint64_t>(sensor->DbgLevelSet(static_cast<int>(a)));
}
/// The temperature in 1/10000 °C.
uint64_t Temperature(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(sensor->SensorTemperatureReadGet() * 10000.0F + 0.5F);
}

constexpr DrvStep kSteps[] = {
    {"S2probe", Probe},       {"S2del", Delete},          {"S2minfo", ModuleInfo},
    {"S2cfg", Config},        {"S2strm", Stream},         {"S2stop", Stop},
    {"S2quiet", Quiet},       {"S2rate", Rate},           {"S2mipi", MipiSet},
    {"S2mipig", MipiGet},     {"S2lpdpg", LpdpGet},       {"S2agile", Agile},
    {"S2defect", Defect},     {"S2defrec", DefectRecord}, {"S2scrop", SplitCrop},
    {"S2spd", SplitEnable},   {"S2luma", SplitLuma},      {"S2cit", CitLoss},
    {"S2spdf", SplitField},   {"S2flash", FlashPulse},    {"S2spfn", Special},
    {"S2info", Info},         {"S2temp", Temperature},    {"S2dbg", Debug},
    {"S2thumb", Thumbnail},   {"S2patt", Pattern},        {"S2train", Train},
    {"S2init", Init},         {"S2pdaf", Pdaf},           {"S2freq", FlashRequest},
    {"S2strm3", StreamWith},  {"S2qround", QuietRounds},  {"S2sround", SplitRounds},
    {"S2bytes", ObjectBytes},
};

}  // namespace

DRV_STEPS(s2, kSteps);
