// Steps over the LPDP sensors of the register-set family: the IMX303 as the simulated-sensor
// table creates it (on the dummy bus) and on a bus with its chip model, the IMX405 and IMX505
// probed and read on a bus, and the IMX257's bring-up. One driver of each kind at a time.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/FakeSensors/fake_sensor_array.h"
#include "q6isp/drivers/SENSOR/IMX257/CImageSensorIMX257.h"
#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "q6isp/drivers/SENSOR/IMX303/imx303_serial.h"
#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"
#include "q6isp/drivers/SENSOR/IMX505/CImageSensorIMX505.h"
#include "q6isp/drivers/SENSOR/static_defects.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"
#include "vrn/os/pools.h"

namespace {

CImageSensorIMX303* imx303 = nullptr;
CImageSensorIMX405* imx405 = nullptr;  ///< Also the IMX505.
CImageSensorIMX257* imx257 = nullptr;
sCImageSensorStaticDefecTableInfo table{};

/// The simulated-sensor table's module description: {id, one byte, no image}.
constexpr sSensorModuleDeviceData kFakeModule{
    .expectedSensorId = 0x303, .nvmImageBytes = 1, .nvmImage = nullptr};

CSMBusController* Bus(uint64_t bus) {
  return CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
}
uint64_t Signed(int value) { return static_cast<uint32_t>(value); }

// The IMX303.

/// a: the id asked of the simulated-sensor table's first row. The production mode-0 line length
/// | agile rates << 16 | ES1 << 24, or 0.
uint64_t FakeStep(uint64_t id, uint64_t, uint64_t) {
  delete imx303;
  CImageSensor* found =
      _fakeSensorArray[0].probe(CSystemConfigurator::instance->DummyInstanceGet(), "IMX303",
                                CRoot::Instance(), &kFakeModule, 0, static_cast<unsigned>(id));
  imx303 = static_cast<CImageSensorIMX303*>(found);
  if (imx303 == nullptr) return 0;
  return imx303->ConfigGet(0)->lineLength | uint64_t{imx303->AgileRates()} << 16 |
         uint64_t{imx303->IsEs1()} << 24;
}

/// a: bus. A driver on the bus's chip model, its module information read: the defect count.
uint64_t BusStep(uint64_t bus, uint64_t, uint64_t) {
  delete imx303;
  imx303 = new CImageSensorIMX303("IMX303", CRoot::Instance(), Bus(bus), nullptr, false);
  (void)imx303->ModuleInfoGet();
  return imx303->Defects().Count();
}

uint64_t LpdpStep(uint64_t index, uint64_t, uint64_t) { return imx303->LpdpFreqGet(index); }
uint64_t MipiStep(uint64_t index, uint64_t, uint64_t) { return imx303->MipiFreqGet(index); }
uint64_t RateStep(uint64_t value, uint64_t, uint64_t) { return imx303->MipiFreqConfigSet(value); }

/// a: gain 8.8. The code << 16 | the gain achieved.
uint64_t GainStep(uint64_t gain, uint64_t, uint64_t) {
  unsigned short value = static_cast<unsigned short>(gain);
  const uint32_t code = imx303->SensorAnalogGainQuery(value);
  return uint64_t{code} << 16 | value;
}

/// a: frame starts to wait for. µs from the first to the last.
uint64_t FramesStep(uint64_t frames, uint64_t, uint64_t) {
  const long start = static_cast<long>(CSemaphorePool::instance->ObjectAcquire());
  imx303->AttachSema(start, 0, 0);
  (void)imx303->StreamingStartSimulate();
  uint64_t first = 0;
  uint64_t last = 0;
  for (uint64_t n = 0; n < frames; ++n) {
    (void)KS_wait(static_cast<SEMA>(start));
    last = IspTimeCodeGet();
    if (n == 0) first = last;
  }
  (void)imx303->StreamingStopSimulate();
  imx303->AttachSema(0, 0, 0);
  CSemaphorePool::instance->ObjectReturn(static_cast<uint32_t>(start));
  return (last - first) / 6;
}

uint64_t Train303Step(uint64_t mode, uint64_t, uint64_t) {
  (void)imx303->ConfigSet(mode);
  return imx303->FullLinkTraining();
}

/// a: length. LPDPAuxRead of the lane status.
uint64_t Aux303Step(uint64_t length, uint64_t, uint64_t) {
  uint8_t data[32] = {};
  return Signed(imx303->LPDPAuxRead(0x202, static_cast<uint8_t>(length), data));
}

/// a: mode. The defect count << 32 | the packed table's words.
uint64_t Defect303Step(uint64_t mode, uint64_t, uint64_t) {
  unsigned count = 0;
  table = {};
  imx303->StaticDefectTableGet(static_cast<unsigned>(mode), &table, &count, nullptr);
  return uint64_t{count} << 32 | table.count;
}

/// a: index. A word of the last packed table.
uint64_t WordStep(uint64_t index, uint64_t, uint64_t) {
  return index < table.count ? table.entries[index] : 0xDEAD'BEEF;
}

/// a: offset, b: length. A partial read of the module memory: the byte at the offset.
uint64_t Nvm303Step(uint64_t offset, uint64_t length, uint64_t) {
  imx303->NVMDataLoadFromSensor(static_cast<unsigned>(offset), static_cast<unsigned>(length));
  return offset < CImageSensorIMX303::kNvmBytes ? imx303->NvmImage()[offset] : 0;
}

uint64_t Serial303Step(uint64_t, uint64_t, uint64_t) { return imx303->getSensorSerialNumString(); }

/// The shading grid's validity << 8 | its byte (plane 0, index 7).
uint64_t Lsc303Step(uint64_t, uint64_t, uint64_t) {
  uint8_t valid = 0;
  uint8_t grid[CImageSensorIMX303::kLscBytes] = {};
  imx303->PerModuleLSCGet(&valid, grid, nullptr, nullptr);
  return uint64_t{valid} << 8 | grid[7];
}

/// a: mode. ConfigSet's result.
/// a: 0 the newer (single-precision) layout, 1 the older one; b: the chart distance. Dumps a
/// record block of ones (project QM).
uint64_t Dump303Step(uint64_t older, uint64_t chart, uint64_t) {
  static double wide[80];
  static float single[80];
  std::fill(std::begin(wide), std::end(wide), 1.0);
  std::fill(std::begin(single), std::end(single), 1.0F);
  if (older != 0) {
    imx303->DumpDistortionC3(wide, static_cast<int>(chart), true);
  } else {
    imx303->DumpDistortionC4(single, static_cast<int>(chart), true);
  }
  return 0;
}

/// a: a field of the stabiliser record: 0, 1 the gains; 2, 3 the cross terms; 4, 5 the Hall
/// offsets; 6, 7 the Hall biases; 8-11 the four angles (bits); 12-15 the end stops X+, X-, Y+,
/// Y-; 16 the focus word; 17 the Hall-to-angle constant (bits); 18 the controller; 19 the
/// actuator bit. 0xDEADBEEF without a record.
uint64_t Ois303Step(uint64_t field, uint64_t, uint64_t) {
  q6isp::sOisCalData r{};
  if (imx303->OisCalDataGet(&r) != 0) return 0xDEAD'BEEF;
  const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
  const auto word = [](int32_t value) { return static_cast<uint32_t>(value); };
  const uint32_t fields[] = {
      word(r.gainX),           word(r.gainY),           word(r.crossX),
      word(r.crossY),          word(r.hallOffsetX),     word(r.hallOffsetY),
      word(r.hallBiasX),       word(r.hallBiasY),       bits(r.axisAngleX),
      bits(r.axisAngleY),      bits(r.tiltAngleX),      bits(r.tiltAngleY),
      word(r.endStopLimit[0]), word(r.endStopLimit[1]), word(r.endStopLimit[2]),
      word(r.endStopLimit[3]), r.calRevision,           bits(r.hallScale),
      word(r.controller),      r.actuatorType};
  return field < std::size(fields) ? fields[field] : 0xDEAD'BEEF;
}

/// a: byte offset in the distortion record, b: 4 or 8. The value's bits, 0xDEADBEEF without a
/// record.
uint64_t Distortion303Step(uint64_t offset, uint64_t width, uint64_t) {
  static q6isp::sDistortionCalData record;
  if (imx303->DistCalDataGet(&record) != 0 || offset + width > sizeof record || width > 8) {
    return 0xDEAD'BEEF;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, reinterpret_cast<const uint8_t*>(&record) + offset, width);
  return bits;
}

/// a: byte offset, b: width (at most 8). Those bytes of the focus-actuator record; 0xDEADBEEF
/// when ApsCalDataGet fails.
uint64_t Aps303Step(uint64_t offset, uint64_t width, uint64_t) {
  static q6isp::sApsCalData record;
  if (imx303->ApsCalDataGet(&record) != 0 || offset + width > sizeof record || width > 8) {
    return 0xDEAD'BEEF;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, reinterpret_cast<const uint8_t*>(&record) + offset, width);
  return bits;
}

/// a: level. DbgLevelSet's answer.
uint64_t Debug303Step(uint64_t level, uint64_t, uint64_t) {
  return Signed(imx303->DbgLevelSet(static_cast<int>(level)));
}

uint64_t Config303Step(uint64_t mode, uint64_t, uint64_t) { return imx303->ConfigSet(mode); }

/// a, b: red and blue gains (1/4096). The white-balance clip update of an HDR mode.
uint64_t HdrWb303Step(uint64_t red, uint64_t blue, uint64_t) {
  imx303->UpdateHdrWB(static_cast<unsigned short>(red), static_cast<unsigned short>(blue));
  return 0;
}

uint64_t Stream303Step(uint64_t on, uint64_t, uint64_t) {
  return on != 0 ? imx303->StreamingStart() : imx303->StreamingStop();
}

/// The temperature the driver reads, in thousandths of a degree.
uint64_t Temperature303Step(uint64_t, uint64_t, uint64_t) {
  return Signed(static_cast<int>(std::round(imx303->SensorTemperatureReadGet() * 1000.0F)));
}

/// One frame's agile link step, as the base takes it at each frame while a change is pending.
uint64_t Agile303Step(uint64_t, uint64_t, uint64_t) {
  imx303->SensorAgileMipiTrigger();
  return 0;
}

uint64_t Level303Step(uint64_t millivolts, uint64_t, uint64_t) {
  return imx303->SensorHsOutputLevelSet(static_cast<unsigned short>(millivolts));
}

uint64_t Delete303Step(uint64_t, uint64_t, uint64_t) {
  delete imx303;
  imx303 = nullptr;
  return 0;
}

// The IMX405 and IMX505.

/// a: bus, b: 0 the IMX405, 1 the IMX505. 1 when a driver was made.
uint64_t Probe405Step(uint64_t bus, uint64_t which, uint64_t) {
  delete imx405;
  CImageSensor* found =
      which == 0
          ? CImageSensorIMX405::IsAttached(Bus(bus), "IMX405", CRoot::Instance(), nullptr, 0, 1)
          : CImageSensorIMX505::IsAttached(Bus(bus), "IMX505", CRoot::Instance(), nullptr, 0, 1);
  imx405 = static_cast<CImageSensorIMX405*>(found);
  return imx405 != nullptr ? 1 : 0;
}

uint64_t Module405Step(uint64_t, uint64_t, uint64_t) {
  (void)imx405->ModuleInfoGet();
  return imx405->Defects().Count();
}

uint64_t Config405Step(uint64_t mode, uint64_t, uint64_t) { return imx405->ConfigSet(mode); }
uint64_t Train405Step(uint64_t, uint64_t, uint64_t) { return imx405->FullLinkTraining(); }

uint64_t Aux405Step(uint64_t length, uint64_t, uint64_t) {
  uint8_t data[32] = {};
  return Signed(imx405->LPDPAuxRead(0x202, static_cast<uint8_t>(length), data));
}

uint64_t Defect405Step(uint64_t mode, uint64_t, uint64_t) {
  unsigned count = 0;
  table = {};
  imx405->StaticDefectTableGet(static_cast<unsigned>(mode), &table, &count, nullptr);
  return uint64_t{count} << 32 | table.count;
}

uint64_t Serial405Step(uint64_t, uint64_t, uint64_t) { return imx405->getSensorSerialNumString(); }

uint64_t Lsc405Step(uint64_t, uint64_t, uint64_t) {
  uint8_t valid = 0;
  uint8_t grid[884] = {};
  imx405->PerModuleLSCGet(&valid, grid, nullptr, nullptr);
  return uint64_t{valid} << 16 | uint64_t{grid[0]} << 8 | grid[16];
}

/// a, b: two grid indices. The IMX505's shading validity << 16 | grid[a] << 8 | grid[b].
uint64_t Lsc505Step(uint64_t a, uint64_t b, uint64_t) {
  uint8_t valid = 0;
  uint8_t grid[1140] = {};
  imx405->PerModuleLSCGet(&valid, grid, nullptr, nullptr);
  if (a >= sizeof grid || b >= sizeof grid) return 0xDEAD'BEEF;
  return uint64_t{valid} << 16 | uint64_t{grid[a]} << 8 | grid[b];
}

/// The extrinsic record from the system-configuration record: its version | model << 32 |
/// ExtBaseCalDataGet's result << 40 | DistCalDataGet's << 48; a: 1 for the first pair's
/// translation x in thousandths (signed) instead.
uint64_t Extrinsic405Step(uint64_t field, uint64_t, uint64_t) {
  q6isp::sExtBaseCalData extrinsic{};
  q6isp::sDistortionCalData distortion{};
  const uint32_t extResult = imx405->ExtBaseCalDataGet(&extrinsic);
  const uint32_t distResult = imx405->DistCalDataGet(&distortion);
  const auto& pairs = extrinsic.layout.m;
  if (field == 1) return static_cast<uint64_t>(static_cast<int64_t>(pairs.transX[0] * 1000.0));
  return uint64_t{extrinsic.version} | uint64_t{pairs.modelNumber} << 32 |
         uint64_t{extResult} << 40 | uint64_t{distResult} << 48;
}

/// The focus-actuator record. a: 0 ApsCalDataGet's result | the primary controller << 8; 1-4 the
/// VCM sensitivity, the first position-to-current and the fourth counts-to-µm
/// coefficient and the focal-length slope, in thousandths; 5 the bottom end-stop drive code | the
/// bottom laser height (Q8) << 16; 6 the stored image distance and 7 the table focal length
/// (Q16); 8 the macro chart distance (signed); 9 the two chart raw values; 10 the infinity and
/// macro peaks; 11 the focal length (Q16); 12 the temperature copy, in thousandths.
uint64_t Aps405Step(uint64_t field, uint64_t, uint64_t) {
  auto* record = new q6isp::sApsCalData{};
  const uint32_t result = imx405->ApsCalDataGet(record);
  const q6isp::sApsCalData& r = *record;
  const auto milli = [](double value) {
    return static_cast<uint64_t>(static_cast<int64_t>(std::lround(value * 1000.0)));
  };
  const auto u16 = [](int value) { return uint64_t{static_cast<uint16_t>(value)}; };
  uint64_t value = 0;
  switch (field) {
    case 1:
      value = milli(r.vcmSensitivity);
      break;
    case 2:
      value = milli(r.aps_vcm_c0_mAum);
      break;
    case 3:
      value = milli(r.APS_Delta_C3);
      break;
    case 4:
      value = milli(r.EFL_Model_Temp_COE);
      break;
    case 5:
      value = u16(r.Bottom_endStop_DAC) | uint64_t(uint32_t(r.linear_zLaser_BottomLin)) << 16;
      break;
    case 6:
      value = uint32_t(r.tableStoredImageDistance);
      break;
    case 7:
      value = uint32_t(r.tableFocalLength);
      break;
    case 8:
      value = milli(r.defaultFocusDistance[1]);
      break;
    case 9:
      value = u16(r.tableChartRaw[0]) | u16(r.tableChartRaw[1]) << 16;
      break;
    case 10:
      value = u16(r.infdPeak) | u16(r.mcupPeak) << 16;
      break;
    case 11:
      value = uint32_t(r.EFL);
      break;
    case 12:
      value = milli(r.EFL_Temp_Delta);
      break;
    default:
      value = result | uint64_t(uint32_t(r.controller)) << 8;
      break;
  }
  delete record;
  return value;
}

/// The module information's driver bytes: a = 0 the mean VCM sensitivity, 1 and 2 the
/// infinity and macro chart distances, 3 the resonant frequency, all in thousandths; 4 the
/// present flags of the word at 152 and the resonance; 5 the lens-shading version.
uint64_t ModuleInfo405Step(uint64_t field, uint64_t, uint64_t) {
  const sCImageSensorModuleInfo& m = imx405->ModuleRecordGet();
  const auto at = [](const uint8_t* bytes) {
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return static_cast<uint64_t>(static_cast<int64_t>(std::lround(value * 1000.0F)));
  };
  switch (field) {
    case 0:
      return at(m.driverBytes135);
    case 1:
      return at(m.driverBytes135 + 4);
    case 2:
      return at(m.driverBytes135 + 8);
    case 3:
      return at(m.driverBytes45 + 11);
    case 5:
      return m.lscVersion;
    default:
      return uint64_t{m.driverBytes45[10]} | uint64_t{m.driverBytes45[15]} << 8;
  }
}

/// a: 0-4. The 32-bit word a of the dual colour re-calibration in the module information.
uint64_t DualColour405Step(uint64_t word, uint64_t, uint64_t) {
  const sCImageSensorModuleInfo& m = imx405->ModuleRecordGet();
  uint32_t words[5] = {};
  dual_color_place::Load(m, words);
  return word < 5 ? words[word] : 0;
}

/// The distortion record. a: 0 its version | DistCalDataGet's result << 32 | the first base
/// polynomial order << 40; 1-5 optical centre x, y, distortion centre x, the first base
/// coefficient and the spare, each in thousandths (signed).
uint64_t Distortion405Step(uint64_t field, uint64_t, uint64_t) {
  q6isp::sDistortionCalData record{};
  const uint32_t result = imx405->DistCalDataGet(&record);
  const auto& lens = record.layout.b;
  const auto milli = [](double value) {
    return static_cast<uint64_t>(static_cast<int64_t>(value * 1000.0));
  };
  switch (field) {
    case 1:
      return milli(lens.oc_x);
    case 2:
      return milli(lens.oc_y);
    case 3:
      return milli(lens.dis_oc_x);
    case 4:
      return milli(lens.baseCoef[0]);
    case 5:
      return milli(record.spare);
    default:
      return uint64_t{record.version} | uint64_t{result} << 32 |
             uint64_t{lens.basePolynomialOrder[0]} << 40;
  }
}

/// a: pixel clocks. ExposureUpdate's result.
uint64_t Exposure405Step(uint64_t clocks, uint64_t, uint64_t) {
  return imx405->ExposureUpdate(static_cast<unsigned>(clocks));
}

/// a: gain 8.8. The code << 16 | the gain achieved.
uint64_t Gain405Step(uint64_t gain, uint64_t, uint64_t) {
  unsigned short value = static_cast<unsigned short>(gain);
  const uint32_t code = imx405->SensorAnalogGainQuery(value);
  return uint64_t{code} << 16 | value;
}

uint64_t Rate405Step(uint64_t value, uint64_t, uint64_t) {
  return imx405->MipiFreqConfigSet(value);
}

/// a: delay µs, b: width µs. The flash pulse set-up.
uint64_t Flash405Step(uint64_t delay, uint64_t width, uint64_t) {
  imx405->FlashOutPulseConfig(static_cast<float>(delay), static_cast<float>(width));
  return 0;
}

uint64_t Stream405Step(uint64_t on, uint64_t, uint64_t) {
  return on != 0 ? imx405->StreamingStart() : imx405->StreamingStop();
}

/// a: pattern, b: enable. The current pattern afterwards.
uint64_t Pattern405Step(uint64_t pattern, uint64_t enable, uint64_t) {
  imx405->TestPatternSet(static_cast<unsigned>(pattern), enable != 0);
  return imx405->CurrentPattern();
}

/// The temperature the driver reads, in thousandths of a degree.
uint64_t Temperature405Step(uint64_t, uint64_t, uint64_t) {
  return Signed(static_cast<int>(std::round(imx405->SensorTemperatureReadGet() * 1000.0F)));
}

/// a, b: first and last row, c: exact. The readout window of the current mode.
uint64_t Window405Step(uint64_t first, uint64_t last, uint64_t exact) {
  imx405->ReadOutSizeSet(true, 0, 0, static_cast<unsigned short>(first),
                         static_cast<unsigned short>(last), exact != 0);
  return 0;
}

/// a: level. DbgLevelSet's answer.
uint64_t Debug405Step(uint64_t level, uint64_t, uint64_t) {
  return Signed(imx405->DbgLevelSet(static_cast<int>(level)));
}

uint64_t Level405Step(uint64_t millivolts, uint64_t, uint64_t) {
  return imx405->SensorHsOutputLevelSet(static_cast<unsigned short>(millivolts));
}

uint64_t Delete405Step(uint64_t, uint64_t, uint64_t) {
  delete imx405;
  imx405 = nullptr;
  return 0;
}

// A frame's updates.

uBTColorEntry16 Gain(uint64_t value) {
  uBTColorEntry16 entry{};
  entry.channel[0] = static_cast<uint16_t>(value);
  return entry;
}

/// a: 0 the IMX303, 1 the IMX405 (or IMX505); b: frames. Each frame's exposure, analog and
/// digital gain and frame-length updates, as the exposure control gives them: the failed ones.
uint64_t LpdpFrameUpdates(uint64_t which, uint64_t frames, uint64_t) {
  CImageSensor* sensor = which == 0 ? static_cast<CImageSensor*>(imx303) : imx405;
  uint64_t failed = 0;
  for (uint64_t i = 0; i < frames; ++i) {
    const auto clocks = static_cast<unsigned>(4'000'000 + 40'000 * (i % 50));
    failed += sensor->ExposureUpdate(clocks) != 0;
    failed += sensor->AnalogGainUpdate(Gain(300 + 40 * (i % 20))) != 0;
    failed += sensor->DigitalGainUpdate(Gain(256 + 8 * (i % 30))) != 0;
    failed += sensor->ExposureWithTotalVUpdate(static_cast<unsigned>(3300 + i % 40), clocks) != 0;
  }
  return failed;
}

// The IMX257.

uint64_t Probe257Step(uint64_t bus, uint64_t id, uint64_t) {
  delete imx257;
  const sSensorModuleDeviceData module{
      .expectedSensorId = static_cast<uint32_t>(id), .nvmImageBytes = 0, .nvmImage = nullptr};
  CImageSensor* found = CImageSensorIMX257::IsAttached(Bus(bus), "IMX257", CRoot::Instance(),
                                                       id != 0 ? &module : nullptr, 0, 0);
  imx257 = static_cast<CImageSensorIMX257*>(found);
  return imx257 != nullptr ? 1 : 0;
}

/// LPDP AUX read of the six lane-status bytes.
uint64_t Aux257Step(uint64_t, uint64_t, uint64_t) {
  uint8_t data[6] = {};
  return Signed(imx257->imx257v_aux_read(0x202, sizeof data, data));
}

uint64_t Train257Step(uint64_t, uint64_t, uint64_t) { return imx257->FullLinkTraining(); }

uint64_t Stream257Step(uint64_t on, uint64_t, uint64_t) {
  return on != 0 ? imx257->StreamingStart() : imx257->StreamingStop();
}

uint64_t Delete257Step(uint64_t, uint64_t, uint64_t) {
  delete imx257;
  imx257 = nullptr;
  return 0;
}

constexpr DrvStep kSteps[] = {
    {"l303fake", FakeStep},
    {"l303bus", BusStep},
    {"l303lpdp", LpdpStep},
    {"l303mipi", MipiStep},
    {"l303rate", RateStep},
    {"l303gain", GainStep},
    {"l303frm", FramesStep},
    {"l303trn", Train303Step},
    {"l303aux", Aux303Step},
    {"l303dpc", Defect303Step},
    {"lword", WordStep},
    {"l303nvm", Nvm303Step},
    {"l303ser", Serial303Step},
    {"l303lsc", Lsc303Step},
    {"l303lvl", Level303Step},
    {"l303agl", Agile303Step},
    {"l303del", Delete303Step},
    {"l405prb", Probe405Step},
    {"l405mod", Module405Step},
    {"l405cfg", Config405Step},
    {"l405trn", Train405Step},
    {"l405aux", Aux405Step},
    {"l405dpc", Defect405Step},
    {"l405ser", Serial405Step},
    {"l405lsc", Lsc405Step},
    {"l405exp", Exposure405Step},
    {"l405gain", Gain405Step},
    {"l405rate", Rate405Step},
    {"l405fl", Flash405Step},
    {"l405str", Stream405Step},
    {"l405pat", Pattern405Step},
    {"l405tmp", Temperature405Step},
    {"l405dbg", Debug405Step},
    {"l405win", Window405Step},
    {"l405lvl", Level405Step},
    {"l405del", Delete405Step},
    {"l257prb", Probe257Step},
    {"l257trn", Train257Step},
    {"l257str", Stream257Step},
    {"l257del", Delete257Step},
    {"l303cfg", Config303Step},
    {"l303wb", HdrWb303Step},
    {"l303str", Stream303Step},
    {"l303tmp", Temperature303Step},
    {"l303ois", Ois303Step},
    {"l303dis", Distortion303Step},
    {"l303aps", Aps303Step},
    {"l303dbg", Debug303Step},
    {"l303dump", Dump303Step},
    {"l257aux", Aux257Step},
    {"l505lsc", Lsc505Step},
    {"l405ext", Extrinsic405Step},
    {"l405dis", Distortion405Step},
    {"lpdpfrm", LpdpFrameUpdates},
    {"l405aps", Aps405Step},
    {"l405min", ModuleInfo405Step},
    {"l405dual", DualColour405Step},
};

}  // namespace

DRV_STEPS(lpdp_sensor, kSteps);
