// Steps over the IMX343 family's drivers, as the capture line will call them: the wide camera's
// probe table of board 174, module data, mode and link set-up, streaming, and the per-frame
// updates with a vertical-blank margin that the scenario sets. One driver at a time.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "q6isp/bases/probe_tables.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343A.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"
#include "q6isp/drivers/SENSOR/static_defects.h"
#include "q6isp/tests/camera_modules/module_channels.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace {

constexpr unsigned kWideChannel = 0;
constexpr uint64_t kBus0 = 0;

/// The driver of the family's own probe, or null when the channel's walk found the sensor.
CImageSensorIMX343* own = nullptr;
CImageSensorIMX343* sensor = nullptr;

CSMBusController* Bus(uint64_t bus) {
  return CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
}

uBTColorEntry16 Gain(uint64_t value) {
  uBTColorEntry16 gain{};
  gain.channel[0] = static_cast<uint16_t>(value);
  return gain;
}

void Forget() {
  delete own;
  own = nullptr;
  modules_test::SensorDelete(kWideChannel);
  sensor = nullptr;
}

/// a: bus, b: power-device id, c: 0 for board 174's wide-camera table on channel 0, else the
/// IMX343's own probe with expected id c - 1 (1 accepts any chip). 1 when a driver was created.
uint64_t Probe(uint64_t bus, uint64_t device, uint64_t c) {
  Forget();
  if (c == 0) {
    modules_test::ProbeListSet(kWideChannel, _sensorArrayT8QWide);
    sensor = static_cast<CImageSensorIMX343*>(modules_test::ProbeWalk(kWideChannel, nullptr, 0));
  } else {
    static sSensorModuleDeviceData module{};
    module = {.expectedSensorId = static_cast<uint32_t>(c - 1)};
    own = static_cast<CImageSensorIMX343*>(
        CImageSensorIMX343::IsAttached(Bus(bus), "IMX343", CRoot::Instance(), &module, 0, device));
    sensor = own;
  }
  return sensor != nullptr ? 1 : 0;
}

uint64_t Delete(uint64_t, uint64_t, uint64_t) {
  Forget();
  return 0;
}

uint64_t ModuleInfo(uint64_t, uint64_t, uint64_t) { return sensor->ModuleInfoGet(); }
uint64_t MipiSet(uint64_t a, uint64_t, uint64_t) { return sensor->MipiFreqConfigSet(a); }
uint64_t MipiGet(uint64_t a, uint64_t, uint64_t) { return sensor->MipiFreqGet(a); }
uint64_t LpdpGet(uint64_t a, uint64_t, uint64_t) { return sensor->LpdpFreqGet(a); }
uint64_t Config(uint64_t a, uint64_t, uint64_t) { return sensor->ConfigSet(a); }
uint64_t Train(uint64_t, uint64_t, uint64_t) { return sensor->FullLinkTraining(); }
uint64_t Stream(uint64_t, uint64_t, uint64_t) { return sensor->StreamingStart(); }
uint64_t Stop(uint64_t, uint64_t, uint64_t) { return sensor->StreamingStop(); }
uint64_t Quiet(uint64_t, uint64_t, uint64_t) {
  sensor->UpdateQuietTime();
  return 0;
}
uint64_t HsLevel(uint64_t a, uint64_t, uint64_t) {
  return sensor->SensorHsOutputLevelSet(static_cast<unsigned short>(a));
}
uint64_t Pattern(uint64_t a, uint64_t b, uint64_t) {
  sensor->TestPatternSet(static_cast<unsigned>(a), b != 0);
  return 0;
}
/// a: µs of margin that the wide camera's bus reports for every later update.
uint64_t SetMargin(uint64_t a, uint64_t, uint64_t) {
  modules_test::MarginSet(kWideChannel, static_cast<uint32_t>(a));
  return 0;
}
uint64_t ExposureUs(uint64_t a, uint64_t, uint64_t) {
  return sensor->ExposureTimeUpdate(static_cast<unsigned>(a));
}
uint64_t AnalogGain(uint64_t a, uint64_t, uint64_t) { return sensor->AnalogGainUpdate(Gain(a)); }
uint64_t DigitalGain(uint64_t a, uint64_t, uint64_t) { return sensor->DigitalGainUpdate(Gain(a)); }
/// a: frame length, b: exposure in pixel clocks.
uint64_t TotalV(uint64_t a, uint64_t b, uint64_t) {
  return sensor->ExposureWithTotalVUpdate(static_cast<unsigned>(a), static_cast<unsigned>(b));
}
/// The temperature in 1/10000 °C.
uint64_t Temperature(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(sensor->SensorTemperatureReadGet() * 10000.0F + 0.5F);
}

/// a: 0 module id, 1 actuator, 2 lens, 3 IR filter, 4 year << 32 | month << 16 | day,
/// 5 infinity << 16 | macro, 6 serial check (0 valid), 7 the first 8 serial characters,
/// 8 the last 9 characters' first 8.
uint64_t Info(uint64_t a, uint64_t, uint64_t) {
  const sCImageSensorModuleInfo& info = sensor->ModuleRecordGet();
  uint64_t text = 0;
  switch (a) {
    case 0:
      return info.moduleId;
    case 1:
      return info.actuator.id;
    case 2:
      return info.lens.id;
    case 3:
      return info.irFilter.id;
    case 4:
      return uint64_t{info.year} << 32 | uint64_t{info.month} << 16 | info.day;
    case 5: {
      uint16_t infinity = 0, macro = 0;
      imx343::module_info::FocusLimits(info, &infinity, &macro);
      return uint64_t{infinity} << 16 | macro;
    }
    case 6:
      return sensor->getSensorSerialNumString();
    case 7:
    case 8:
      std::memcpy(&text, info.serialNumber + (a == 7 ? 0 : 8), sizeof text);
      return text;
    case 9:
      return info.config1;
    case 10:
      return info.config6;
    case 11: {
      uint16_t abs[4] = {};
      imx343::module_info::AbsColor(info, abs);
      return uint64_t{abs[0]} << 48 | uint64_t{abs[1]} << 32 | uint64_t{abs[2]} << 16 | abs[3];
    }
    default:
      return ~uint64_t{0};
  }
}

/// a: 0 the extended-base getter's status, 1 the distortion getter's, 2 the distortion record's
/// layout tag, 3 its largest reprojection error in 1/1,000,000.
uint64_t Calibration(uint64_t a, uint64_t, uint64_t) {
  if (a == 0) {
    static q6isp::sExtBaseCalData extBase;
    return sensor->ExtBaseCalDataGet(&extBase);
  }
  static q6isp::sDistortionCalData record;
  record = {};
  const uint32_t status = sensor->DistCalDataGet(&record);
  if (a == 1) return status;
  if (a == 2) return record.version;
  return static_cast<uint64_t>(std::llround(double{record.layout.a.error_reprojection_max} * 1e6));
}

/// Hands the driver a partner's extrinsic record of the whole-layout form: a the wide camera's
/// calibration temperature in 1/1000 °C, b its focal-length slope in 1/1,000,000 mm per °C, and
/// with c non-zero the measured chart distances 400.5, 700.25, 1000.75 and 2000.5 mm (else 0).
uint64_t ExtBaseSet(uint64_t a, uint64_t b, uint64_t c) {
  static q6isp::sExtBaseCalData record;
  record = {};
  record.version = q6isp::kExtBaseWhole3;
  auto& p = record.layout.p;
  p.wideTempCorrectedTemp = static_cast<double>(static_cast<int64_t>(a)) / 1000.0;
  p.wideDEFLdt = static_cast<double>(static_cast<int64_t>(b)) / 1e6;
  if (c != 0) {
    p.disChart400 = 400.5;
    p.disChart700 = 700.25;
    p.disChart1000 = 1000.75;
    p.disChart2000 = 2000.5;
  }
  return sensor->ExtBaseCalDataSet(&record);
}

/// The focus record as ApsCalDataGet copies it, in thousandths: a = 0 the focal-length
/// calibration temperature, 1 the focal-length slope (µm per °C), 2 + i focus point i's distance.
uint64_t ApsField(uint64_t a, uint64_t, uint64_t) {
  static q6isp::sApsCalData record;
  record = {};
  if (sensor->ApsCalDataGet(&record) != 0) return ~uint64_t{0};
  const auto milli = [](float v) { return static_cast<uint64_t>(std::llround(v * 1000.0)); };
  if (a == 0) return milli(record.EFL_Temp_Delta);
  if (a == 1) return milli(record.EFL_Model_Temp_COE);
  return a - 2 < 4 ? milli(record.focusPointDistance[a - 2]) : ~uint64_t{0};
}

/// a: 0 the status, 1 the revision, 2 the validity, 3 + k coefficient word k.
uint64_t Fpdc(uint64_t a, uint64_t, uint64_t) {
  static sCIspCmdChSensorFPDCGet record;
  record = {};
  const uint32_t status = sensor->FPDCGet(&record);
  if (a == 0) return status;
  if (a == 1) return record.revision;
  if (a == 2) return record.valid;
  return a - 3 < std::size(record.coefficients) ? record.coefficients[a - 3] : ~uint64_t{0};
}

/// a: offset, b: value. Changes a byte of the driver's copy of the module data.
uint64_t NvmPoke(uint64_t a, uint64_t b, uint64_t) {
  uint8_t* nvm = sensor->NVMDataBufferGet();
  if (nvm == nullptr || a >= sensor->NVMDataSizeGet()) return 1;
  nvm[a] = static_cast<uint8_t>(b);
  return 0;
}

/// columns << 32 | rows << 16 | size; with a = 1 the validity of the table instead.
uint64_t Lsc(uint64_t a, uint64_t, uint64_t) {
  if (a == 1) {
    static uint8_t table[660];
    unsigned char valid = 0;
    sensor->PerModuleLSCGet(&valid, table, nullptr, nullptr);
    return valid;
  }
  unsigned char columns = 0, rows = 0;
  unsigned short size = 0;
  sensor->PerModuleLSCInfoGet(&columns, &rows, &size);
  return uint64_t{columns} << 32 | uint64_t{rows} << 16 | size;
}

/// a: mode. count << 32 | the first packed word; with b = 1 the first record's column << 32 |
/// row << 16 | kind, b = 2 its two levels.
uint64_t Defects(uint64_t a, uint64_t b, uint64_t) {
  static sCIspStaticDPCData records[CImageSensorIMX343::kMaxDefects];
  sCImageSensorStaticDefecTableInfo table{};
  unsigned count = 0;
  sensor->StaticDefectTableGet(static_cast<unsigned>(a), &table, &count, records);
  if (b == 1) {
    return uint64_t{records[0].column} << 32 | uint64_t{records[0].row} << 16 | records[0].kind;
  }
  if (b == 2) return uint64_t{records[0].levels[0]} << 16 | records[0].levels[1];
  const uint32_t first = table.entries != nullptr && table.count != 0 ? table.entries[0] : 0;
  return uint64_t{count} << 32 | first;
}

/// a: 0 hToMicrons x, 1 y, 2-5 the four stops, 6 micronsToB x, 7 emCoupling x, 8 emCoupling y.
uint64_t Ois(uint64_t a, uint64_t, uint64_t) {
  q6isp::sOisCalData record{};
  if (sensor->OisCalDataGet(&record) != 0) return ~uint64_t{0};
  uint16_t micronsToB = 0;
  std::memcpy(&micronsToB, reinterpret_cast<const uint8_t*>(&record) + 116, 2);
  const int32_t values[] = {record.gainX,
                            record.gainY,
                            record.endStopLimit[0],
                            record.endStopLimit[1],
                            record.endStopLimit[2],
                            record.endStopLimit[3],
                            micronsToB,
                            record.crossX,
                            record.crossY};
  return a < std::size(values) ? static_cast<uint64_t>(static_cast<int64_t>(values[a]))
                               : ~uint64_t{0};
}

/// The IMX343A's pending quiet times, Q0 << 48 | Q1 << 32 | Q2 << 16 | Q3.
uint64_t QuietTimes(uint64_t, uint64_t, uint64_t) {
  const auto* wide = static_cast<CImageSensorIMX343A*>(sensor);
  const uint32_t* q = wide->QuietTimesGet();
  return uint64_t{q[0]} << 48 | uint64_t{q[1]} << 32 | uint64_t{q[2]} << 16 | q[3];
}

/// a: length. An AUX read of the receiver's lane status.
uint64_t AuxRead(uint64_t a, uint64_t, uint64_t) {
  uint8_t bytes[16] = {};
  return static_cast<uint64_t>(
      static_cast<int64_t>(sensor->LPDPAuxRead(0x00202, static_cast<uint8_t>(a), bytes)));
}
/// a: delay, b: width, µs.
uint64_t FlashPulse(uint64_t a, uint64_t b, uint64_t) {
  sensor->FlashOutPulseConfig(static_cast<float>(a), static_cast<float>(b));
  return 0;
}
/// a: offset, b: length. The NVM read of that range, through the base's NVMDataGet.
uint64_t NvmLoad(uint64_t a, uint64_t b, uint64_t) {
  return sensor->NVMDataGet(static_cast<unsigned>(a), nullptr, static_cast<unsigned>(b), false);
}
/// a: exposure in pixel clocks.
uint64_t Exposure(uint64_t a, uint64_t, uint64_t) {
  return sensor->ExposureUpdate(static_cast<unsigned>(a));
}
/// a: gain. The code of the analog gain query, and the gain it achieves << 16.
uint64_t GainQuery(uint64_t a, uint64_t, uint64_t) {
  unsigned short gain = static_cast<unsigned short>(a);
  const uint32_t code = sensor->SensorAnalogGainQuery(gain);
  return uint64_t{gain} << 16 | code;
}
/// The number of defects in the module's list.
uint64_t DefectCount(uint64_t, uint64_t, uint64_t) { return sensor->DefectListGet().Count(); }

/// The µs of ISP time code that `work` took.
template <typename Work>
uint64_t Timed(Work work) {
  const uint64_t start = IspTimeCodeGet();
  work();
  const uint64_t hz = IspTimestampFrequency();
  return hz == 0 ? 0 : (IspTimeCodeGet() - start) * 1'000'000 / hz;
}
/// A cold probe of the wide camera and its module data: µs, or ~0 when no sensor answered.
uint64_t TimedCold(uint64_t, uint64_t, uint64_t) {
  bool found = false;
  const uint64_t us =
      Timed([&] { found = Probe(kBus0, 0, 0) != 0 && sensor->ModuleInfoGet() == 0; });
  return found ? us : ~uint64_t{0};
}
/// a: mode. ConfigSet's µs.
uint64_t TimedConfig(uint64_t a, uint64_t, uint64_t) {
  return Timed([&] { (void)sensor->ConfigSet(a); });
}
/// a: frames' worth of updates: exposure, analog and digital gain each, the values moving so
/// that every one is written.
uint64_t FrameUpdates(uint64_t a, uint64_t, uint64_t) {
  uint64_t failed = 0;
  for (uint64_t i = 0; i < a; ++i) {
    failed += sensor->ExposureTimeUpdate(static_cast<unsigned>(5000 + 100 * (i % 50))) != 0;
    failed += sensor->AnalogGainUpdate(Gain(300 + 40 * (i % 20))) != 0;
    failed += sensor->DigitalGainUpdate(Gain(256 + 8 * (i % 30))) != 0;
  }
  return failed;
}

/// a: boot-argument index. The host's SysCfg block for the calibration parser.
uint64_t SysCfg(uint64_t a, uint64_t, uint64_t) {
  return sensor->ParserSysCfgFromBootArg(static_cast<unsigned>(a));
}

/// The bus's error count.
uint64_t BusErrors(uint64_t a, uint64_t, uint64_t) { return Bus(a)->ErrorCountGet(); }

constexpr DrvStep kSteps[] = {
    {"x3probe", Probe},        {"x3del", Delete},        {"x3minfo", ModuleInfo},
    {"x3mipi", MipiSet},       {"x3mipig", MipiGet},     {"x3lpdpg", LpdpGet},
    {"x3cfg", Config},         {"x3train", Train},       {"x3strm", Stream},
    {"x3stop", Stop},          {"x3quiet", Quiet},       {"x3hslvl", HsLevel},
    {"x3patt", Pattern},       {"x3margin", SetMargin},  {"x3expus", ExposureUs},
    {"x3again", AnalogGain},   {"x3dgain", DigitalGain}, {"x3totv", TotalV},
    {"x3temp", Temperature},   {"x3info", Info},         {"x3lsc", Lsc},
    {"x3defect", Defects},     {"x3ois", Ois},           {"x3qt", QuietTimes},
    {"x3buserr", BusErrors},   {"x3aux", AuxRead},       {"x3flash", FlashPulse},
    {"x3nvmld", NvmLoad},      {"x3expo", Exposure},     {"x3gainq", GainQuery},
    {"x3defcnt", DefectCount}, {"x3poke", NvmPoke},      {"x3cal", Calibration},
    {"x3fpdc", Fpdc},          {"x3tcold", TimedCold},   {"x3tcfg", TimedConfig},
    {"x3frame", FrameUpdates}, {"x3syscfg", SysCfg},     {"x3extset", ExtBaseSet},
    {"x3apsf", ApsField},
};

}  // namespace

DRV_STEPS(imx343, kSteps);
