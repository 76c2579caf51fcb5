// Steps over the IMX372 driver as the capture line calls them: the probe walk of board 175's
// super-wide table (the IMX372 and IMX372X rows), module data, modes, streaming, the quiet time,
// the link frequencies and the table-driven queries. One driver at a time.
#include <cstdint>

#include "q6isp/common/misc/Q8/position_probe_lists.h"
#include "q6isp/drivers/SENSOR/IMX372/CImageSensorIMX372.h"
#include "q6isp/tests/camera_modules/module_channels.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

unsigned channel = 0;
CImageSensorIMX372* sensor = nullptr;

/// a: channel. 1 when the walk of the W905 super-wide table made an IMX372 driver.
uint64_t Probe(uint64_t a, uint64_t, uint64_t) {
  modules_test::SensorDelete(channel);
  sensor = nullptr;
  channel = static_cast<unsigned>(a);
  modules_test::ProbeListSet(channel, _sensorArrayW905SWide);
  CImageSensor* found = modules_test::ProbeWalk(channel, nullptr, 0);
  if (found == nullptr || found->IDGet() != imx372::kChipId) return 0;
  sensor = static_cast<CImageSensorIMX372*>(found);
  return 1;
}
uint64_t Delete(uint64_t, uint64_t, uint64_t) {
  modules_test::SensorDelete(channel);
  sensor = nullptr;
  return 0;
}
uint64_t ModuleInfo(uint64_t, uint64_t, uint64_t) { return sensor->ModuleInfoGet(); }
uint64_t Config(uint64_t a, uint64_t, uint64_t) { return sensor->ConfigSet(a); }
uint64_t Stream(uint64_t, uint64_t, uint64_t) { return sensor->StreamingStart(); }
uint64_t Quiet(uint64_t, uint64_t, uint64_t) {
  sensor->UpdateQuietTime();
  return 0;
}
uint64_t MipiSet(uint64_t a, uint64_t, uint64_t) { return sensor->MipiFreqConfigSet(a); }
uint64_t MipiGet(uint64_t a, uint64_t, uint64_t) { return sensor->MipiFreqGet(a); }
uint64_t LpdpGet(uint64_t a, uint64_t, uint64_t) { return sensor->LpdpFreqGet(a); }
/// a: lines, b: round up.
uint64_t FrameSize(uint64_t a, uint64_t b, uint64_t) {
  return sensor->FrameSizeQuery(static_cast<unsigned>(a), b != 0);
}
/// The temperature in 1/10000 °C.
uint64_t Temperature(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(sensor->SensorTemperatureReadGet() * 10000.0F + 0.5F);
}
/// a: mode, b: 0 the pixels taken << 32 | the packed table's words, k the table's word k - 1.
uint64_t Defect(uint64_t a, uint64_t b, uint64_t) {
  sCImageSensorStaticDefecTableInfo info{};
  unsigned int count = 0;
  sensor->StaticDefectTableGet(static_cast<unsigned>(a), &info, &count, nullptr);
  if (b == 0) return uint64_t{count} << 32 | info.count;
  return info.entries != nullptr && b <= info.count ? info.entries[b - 1] : ~uint64_t{0};
}
/// The module record's build word | its module-version word << 32.
uint64_t ModuleWords(uint64_t, uint64_t, uint64_t) {
  const sCImageSensorModuleInfo& record = sensor->ModuleRecordGet();
  return record.config6 | uint64_t{record.word88} << 32;
}
/// The lens-shading grid: columns << 32 | rows << 16 | bytes.
uint64_t Lsc(uint64_t, uint64_t, uint64_t) {
  unsigned char columns = 0, rows = 0;
  unsigned short size = 0;
  sensor->PerModuleLSCInfoGet(&columns, &rows, &size);
  return uint64_t{columns} << 32 | uint64_t{rows} << 16 | size;
}

constexpr DrvStep kSteps[] = {
    {"S2Xprobe", Probe},      {"S2Xdel", Delete},        {"S2Xminfo", ModuleInfo},
    {"S2Xcfg", Config},       {"S2Xstrm", Stream},       {"S2Xquiet", Quiet},
    {"S2Xmipi", MipiSet},     {"S2Xmipig", MipiGet},     {"S2Xlpdpg", LpdpGet},
    {"S2Xfsq", FrameSize},    {"S2Xlsc", Lsc},           {"S2Xdef", Defect},
    {"S2Xtemp", Temperature}, {"S2Xwords", ModuleWords},
};

}  // namespace

DRV_STEPS(s2_imx372, kSteps);
