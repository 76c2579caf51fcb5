// Steps over the IMX353 family's drivers (IMX353, IMX353T, IMX356, IMX356A), as the capture line
// will call them: the general probe table on channel 0 (boards 224 and 164) or board Z7v's tele
// table on channel 1 (board 172), module data, mode and link set-up, streaming, the read-out
// window, quiet time, temperature, link training and defects. One driver at a time.
#include <cstdint>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8/position_probe_lists.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"
#include "q6isp/drivers/SENSOR/IMX356A/CImageSensorIMX356A.h"
#include "q6isp/drivers/SENSOR/static_defects.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/tests/camera_modules/module_channels.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "q6isp/wire/geometry.h"

namespace {

CImageSensorIMX353* sensor = nullptr;
unsigned channel = 0;

void Forget() {
  modules_test::SensorDelete(channel);
  sensor = nullptr;
}

/// a: 0 the general table on channel 0, 1 board Z7v's tele table on channel 1; b: 0 no module
/// data, else module data expecting chip b - 1. The driver's chip id << 16 | its thumbnail
/// divisors (horizontal << 8 | vertical), or 0 when none answered.
uint64_t Probe(uint64_t a, uint64_t b, uint64_t) {
  Forget();
  channel = a == 0 ? 0 : 1;
  static sSensorModuleDeviceData module{};
  module = {.expectedSensorId = static_cast<uint32_t>(b - 1)};
  modules_test::ProbeListSet(channel, a == 0 ? _sensorArray : _sensorArrayZ7vTele);
  sensor = static_cast<CImageSensorIMX353*>(
      modules_test::ProbeWalk(channel, b == 0 ? nullptr : &module, 0));
  if (sensor == nullptr) return 0;
  unsigned h = 0, v = 0;
  sensor->ThumbnailGet(0, &h, &v, nullptr, nullptr);
  return uint64_t{sensor->IDGet()} << 16 | h << 8 | v;
}

uint64_t Delete(uint64_t, uint64_t, uint64_t) {
  Forget();
  return 0;
}

uint64_t ModuleInfo(uint64_t, uint64_t, uint64_t) { return sensor->ModuleInfoGet(); }
uint64_t Config(uint64_t a, uint64_t, uint64_t) { return sensor->ConfigSet(a); }
uint64_t MipiSet(uint64_t a, uint64_t, uint64_t) { return sensor->MipiFreqConfigSet(a); }
uint64_t MipiGet(uint64_t a, uint64_t, uint64_t) { return sensor->MipiFreqGet(a); }
uint64_t LpdpGet(uint64_t a, uint64_t, uint64_t) { return sensor->LpdpFreqGet(a); }
uint64_t Stream(uint64_t, uint64_t, uint64_t) { return sensor->StreamingStart(); }
uint64_t Stop(uint64_t, uint64_t, uint64_t) { return sensor->StreamingStop(); }
uint64_t Train(uint64_t, uint64_t, uint64_t) { return sensor->FullLinkTraining(); }
uint64_t Quiet(uint64_t, uint64_t, uint64_t) {
  sensor->UpdateQuietTime();
  return 0;
}
/// Q0 << 48 | Q1 << 32 | Q2 << 16 | Q3 as last computed.
uint64_t QuietTimes(uint64_t, uint64_t, uint64_t) {
  const uint32_t* q = sensor->QuietTimesGet();
  return uint64_t{q[0]} << 48 | uint64_t{q[1]} << 32 | uint64_t{q[2]} << 16 | q[3];
}
/// A manual read-out window: a first line, b last line, c exact.
uint64_t Readout(uint64_t a, uint64_t b, uint64_t c) {
  sensor->ReadOutSizeSet(true, 0, 0, static_cast<unsigned short>(a), static_cast<unsigned short>(b),
                         c != 0);
  return 0;
}
/// The temperature in 1/1,000,000 °C.
uint64_t Temperature(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(
      static_cast<int64_t>(static_cast<double>(sensor->SensorTemperatureReadGet()) * 1e6));
}
uint64_t Debug(uint64_t a, uint64_t, uint64_t) {
  return static_cast<uint64_t>(sensor->DbgLevelSet(static_cast<int>(a)));
}
/// Sets the link word (word 28) of channel record 1.
uint64_t LinkWord(uint64_t a, uint64_t, uint64_t) {
  static_cast<CSystemConfiguratorDouble*>(CSystemConfigurator::instance)
      ->ConnectivityOf(1)
      .linkWord = static_cast<int32_t>(a);
  return 0;
}
/// a: 0 infinity << 16 | macro, 1 sensor code, 2 process, 3 LSC version, 4 sub-version or fab
/// id, 5 generation, 6 the record's revision word.
uint64_t Info(uint64_t a, uint64_t, uint64_t) {
  const sCImageSensorModuleInfo& info = sensor->ModuleRecordGet();
  switch (a) {
    case 0: {
      uint16_t infinity = 0, macro = 0;
      imx343::module_info::FocusLimits(info, &infinity, &macro);
      return uint64_t{infinity} << 16 | macro;
    }
    case 1:
      return imx343::module_info::SensorCodeOf(info);
    case 2:
      return imx343::module_info::ProcessOf(info);
    case 3:
      return info.lscVersion;
    case 4:
      return sensor->IDGet() == 0x353 ? sensor->SubVersionGet()
                                      : static_cast<CImageSensorIMX356*>(sensor)->FabIdGet();
    case 5:
      return sensor->GenerationGet();
    case 6:
      return info.nvmRevision;
    default:
      return ~uint64_t{0};
  }
}
/// columns << 32 | rows << 16 | size.
uint64_t Lsc(uint64_t, uint64_t, uint64_t) {
  unsigned char columns = 0, rows = 0;
  unsigned short size = 0;
  sensor->PerModuleLSCInfoGet(&columns, &rows, &size);
  return uint64_t{columns} << 32 | uint64_t{rows} << 16 | size;
}
/// a: mode, b: index. count << 32 | packed word b of the mode's table.
uint64_t Defects(uint64_t a, uint64_t b, uint64_t) {
  sCImageSensorStaticDefecTableInfo table{};
  unsigned count = 0;
  sensor->StaticDefectTableGet(static_cast<unsigned>(a), &table, &count, nullptr);
  const uint32_t word = table.entries != nullptr && b < table.count ? table.entries[b] : 0;
  return uint64_t{count} << 32 | word;
}
/// The module list's count, or with a = 1 + i its entry i as column << 16 | row.
uint64_t DefectList(uint64_t a, uint64_t, uint64_t) {
  const sensor_kit::CDefectPositionList& list = sensor->DefectListGet();
  if (a == 0) return list.Count();
  const uint32_t i = static_cast<uint32_t>(a - 1);
  if (i >= list.Count()) return ~uint64_t{0};
  return uint64_t{list[i].column} << 16 | list[i].row;
}
/// a: offset, b: value. Changes a byte of the driver's copy of the module data.
uint64_t NvmPoke(uint64_t a, uint64_t b, uint64_t) {
  uint8_t* nvm = sensor->NVMDataBufferGet();
  if (nvm == nullptr || a >= sensor->NVMDataSizeGet()) return 1;
  nvm[a] = static_cast<uint8_t>(b);
  return 0;
}
/// The frame length that FrameSizeQuery gives for a lines.
uint64_t Frames(uint64_t a, uint64_t b, uint64_t) {
  return sensor->FrameSizeQuery(static_cast<unsigned>(a), b != 0);
}

uBTColorEntry16 Gain(uint64_t value) {
  uBTColorEntry16 gain{};
  gain.channel[0] = static_cast<uint16_t>(value);
  return gain;
}
/// a: µs of margin that the channel's bus reports for every later update.
uint64_t Margin(uint64_t a, uint64_t, uint64_t) {
  modules_test::MarginSet(channel, static_cast<uint32_t>(a));
  return 0;
}
/// a: frames' worth of exposure, analog and digital gain updates, the values moving so that
/// every one is written; the failures.
uint64_t FrameUpdates(uint64_t a, uint64_t, uint64_t) {
  uint64_t failed = 0;
  for (uint64_t i = 0; i < a; ++i) {
    failed += sensor->ExposureTimeUpdate(static_cast<unsigned>(5000 + 100 * (i % 50))) != 0;
    failed += sensor->AnalogGainUpdate(Gain(300 + 40 * (i % 20))) != 0;
    failed += sensor->DigitalGainUpdate(Gain(256 + 8 * (i % 30))) != 0;
  }
  return failed;
}
/// a: frames of a pending quiet time: a new read-out height computed, then the frame's update.
uint64_t QuietFrames(uint64_t a, uint64_t, uint64_t) {
  for (uint64_t i = 0; i < a; ++i) {
    (void)sensor->ComputeQuietTime(static_cast<unsigned>(1500 + 16 * (i % 50)), false);
    sensor->UpdateQuietTime();
  }
  return 0;
}

/// a: mode. The image-data region's width << 32 | height.
uint64_t Region(uint64_t a, uint64_t, uint64_t) {
  q6isp::wire::sBTRect rect{};
  sensor->ImageDataRegionGet(a, &rect);
  return uint64_t{rect.width} << 32 | rect.height;
}
/// a: mode. The phase-detection view's height, and with b = 1 its width.
uint64_t Pdaf(uint64_t a, uint64_t b, uint64_t) {
  PDAF::Sensor view{};
  sensor->PDAFInfoGet(static_cast<unsigned>(a), &view);
  return static_cast<uint64_t>(b == 1 ? view.width : view.height);
}
/// a: mode. The thumbnail's width << 32 | height; with b = 1 the mode's non-image data size.
uint64_t Thumbnail(uint64_t a, uint64_t b, uint64_t) {
  if (b == 1) return sensor->NonImageDataMaxSizeGet(static_cast<unsigned>(a));
  unsigned long width = 0, height = 0;
  sensor->ThumbnailGet(static_cast<unsigned>(a), nullptr, nullptr, &width, &height);
  return uint64_t{width} << 32 | height;
}

/// b: mode. a: 0 the fewest coarse lines, 1 the SIFR read-out height offset, 2 the fine
/// integration, 3 the pixel frequency of index b, 4 the exposure margin.
uint64_t Limits(uint64_t a, uint64_t b, uint64_t) {
  const auto mode = static_cast<unsigned>(b);
  switch (a) {
    case 0:
      return sensor->coarseIntLinesMinGet(mode);
    case 1:
      return sensor->OffsetForSifrRDHeightGet();
    case 2:
      return sensor->FineIntegrationGet(mode);
    case 3:
      return sensor->PixFreqGet(b);
    case 4:
      return sensor->ExposureMarginGet();
    default:
      return ~uint64_t{0};
  }
}

/// InfoGet's I2C address << 48 | its first driver word << 32 | its driver pair (high << 16 | low).
uint64_t InfoRecord(uint64_t, uint64_t, uint64_t) {
  static sCImageSensorInfo info;
  info = {};
  if (sensor->InfoGet(&info) != 0) return ~uint64_t{0};
  return uint64_t{info.i2cAddress} << 48 | uint64_t{info.driverWords[0]} << 32 |
         uint64_t{info.driverPair[0]} << 16 | info.driverPair[1];
}

/// a: mV. SensorHsOutputLevelSet's answer << 16 | the level the driver then holds.
uint64_t HsLevel(uint64_t a, uint64_t, uint64_t) {
  const uint32_t result = sensor->SensorHsOutputLevelSet(static_cast<unsigned short>(a));
  return uint64_t{result} << 16 | sensor->HsOutputVoltageGet();
}

constexpr DrvStep kSteps[] = {
    {"S1hslvl", HsLevel},  {"S1infrec", InfoRecord},  {"S1limits", Limits},
    {"S1region", Region},  {"S1pdaf", Pdaf},          {"S1thumb", Thumbnail},
    {"S1margin", Margin},  {"S1frame", FrameUpdates}, {"S1qframe", QuietFrames},
    {"S1probe", Probe},    {"S1del", Delete},         {"S1minfo", ModuleInfo},
    {"S1cfg", Config},     {"S1mipi", MipiSet},       {"S1mipig", MipiGet},
    {"S1lpdpg", LpdpGet},  {"S1strm", Stream},        {"S1stop", Stop},
    {"S1train", Train},    {"S1quiet", Quiet},        {"S1qt", QuietTimes},
    {"S1rdout", Readout},  {"S1temp", Temperature},   {"S1dbg", Debug},
    {"S1link", LinkWord},  {"S1info", Info},          {"S1lsc", Lsc},
    {"S1defect", Defects}, {"S1deflst", DefectList},  {"S1poke", NvmPoke},
    {"S1frames", Frames},
};

}  // namespace

DRV_STEPS(imx353_family, kSteps);
