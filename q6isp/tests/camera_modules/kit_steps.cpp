// Steps over the sensor drivers of the kit's package: a channel's probe with one driver's table,
// module information, mode, streaming, the per-frame updates, test patterns, the static defect
// table and the shading grid; and the placeholder sensor, whose simulated frame signals a
// recorder task timestamps.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/drivers/SENSOR/FakeSensors/fake_sensor_array.h"
#include "q6isp/drivers/SENSOR/IMX229/CImageSensorIMX229.h"
#include "q6isp/drivers/SENSOR/IMX314/CImageSensorIMX314.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "q6isp/drivers/SENSOR/IMX505/CImageSensorIMX505.h"
#include "q6isp/drivers/SENSOR/OV7739/CImageSensorOV7739.h"
#include "q6isp/drivers/SENSOR/OV9762/CImageSensorOV9762.h"
#include "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0.h"
#include "q6isp/drivers/SENSOR/static_defects.h"
#include "q6isp/tests/camera_modules/module_channels.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace {

constexpr sSensorProbeRow kImx354Rows[] = {{&CImageSensorIMX354::IsAttached, nullptr}, {}};
constexpr sSensorProbeRow kImx229Rows[] = {{&CImageSensorIMX229::IsAttached, nullptr}, {}};
constexpr sSensorProbeRow kOv9762Rows[] = {{&CImageSensorOV9762::IsAttached, nullptr}, {}};
constexpr sSensorProbeRow kOv7739Rows[] = {{&CImageSensorOV7739::IsAttached, nullptr}, {}};
constexpr sSensorProbeRow kOv7736Rows[] = {{&CImageSensorOV7736::IsAttached, nullptr}, {}};
/// The default list's rows that this tree builds, in its order, up to the IMX229.
constexpr sSensorProbeRow kDefaultRowsToImx229[] = {
    {&CImageSensorIMX343::IsAttached, nullptr}, {&CImageSensorIMX354::IsAttached, nullptr},
    {&CImageSensorIMX414::IsAttached, nullptr}, {&CImageSensorVD56G0::IsAttached, nullptr},
    {&CImageSensorIMX405::IsAttached, nullptr}, {&CImageSensorIMX505::IsAttached, nullptr},
    {&CImageSensorIMX229::IsAttached, nullptr}, {}};
constexpr const sSensorProbeRow* kTables[] = {kImx354Rows, kImx229Rows, kOv9762Rows,
                                              kOv7739Rows, kOv7736Rows, kDefaultRowsToImx229};

CImageSensor* Sensor(uint64_t channel) {
  return modules_test::SensorOf(static_cast<unsigned>(channel));
}

uBTColorEntry16 Gain(uint64_t value) {
  uBTColorEntry16 gain{};
  gain.channel[0] = static_cast<uint16_t>(value);
  return gain;
}

/// a: channel, b: 0 the IMX354's table, 1 the IMX229's, 2 the OV9762's, 3 the OV7739's, 4 the
/// OV7736's, 5 the default list's rows up to the IMX229. The driver's IDGet, 0 for none.
uint64_t ProbeStep(uint64_t channel, uint64_t table, uint64_t) {
  if (table >= std::size(kTables)) return 0;
  modules_test::ProbeListSet(static_cast<unsigned>(channel), kTables[table]);
  CImageSensor* sensor = modules_test::ProbeWalk(static_cast<unsigned>(channel), nullptr, 0);
  return sensor != nullptr ? sensor->IDGet() : 0;
}

/// a: channel, b: operation, c: argument. 0 ModuleInfoGet, 1 ConfigSet(c), 2 StreamingStart,
/// 3 StreamingStop, 4 ExposureTimeUpdate(c µs), 5 AnalogGainUpdate(c), 6 DigitalGainUpdate(c),
/// 7 TotalVSizeSet(c), 8 MipiFreqGet(c), 9 SensorTemperatureReadGet, 10 MipiFreqConfigSet(c),
/// 11 getSensorSerialNumString, 12 FlashOutRequest(c), 13 FlashOutTrigger, 14
/// StrobeOutputSelect(c), 15 BlackLevelClampEnable(c). The result (0 for those without).
uint64_t DriveStep(uint64_t channel, uint64_t operation, uint64_t argument) {
  CImageSensor* sensor = Sensor(channel);
  if (sensor == nullptr) return ~uint64_t{0};
  const auto value = static_cast<unsigned int>(argument);
  switch (operation) {
    case 0:
      return sensor->ModuleInfoGet();
    case 1:
      return sensor->ConfigSet(value);
    case 2:
      return sensor->StreamingStart();
    case 3:
      return sensor->StreamingStop();
    case 4:
      return sensor->ExposureTimeUpdate(value);
    case 5:
      return sensor->AnalogGainUpdate(Gain(argument));
    case 6:
      return sensor->DigitalGainUpdate(Gain(argument));
    case 7:
      return sensor->TotalVSizeSet(value);
    case 8:
      return sensor->MipiFreqGet(value);
    case 9:
      // Signed: -1 until the sensor was read.
      return static_cast<uint64_t>(static_cast<int64_t>(sensor->SensorTemperatureReadGet()));
    case 10:
      return sensor->MipiFreqConfigSet(value);
    case 11:
      return sensor->getSensorSerialNumString();
    case 12:
      sensor->FlashOutRequest(value != 0);
      return 0;
    case 13:
      sensor->FlashOutTrigger();
      return 0;
    case 14:
      sensor->StrobeOutputSelect(static_cast<eImageSensorStrobeOutputType>(value));
      return 0;
    case 15:
      return sensor->BlackLevelClampEnable(value != 0);
    default:
      return ~uint64_t{0};
  }
}

/// a: channel, b: frames. Each frame's three updates, as the capture filter sends them: the
/// exposure (µs alternating 10,000 and 12,000), the analogue gain (alternating 512 and 640) and the
/// digital gain. The results ORed.
uint64_t FramesStep(uint64_t channel, uint64_t frames, uint64_t) {
  CImageSensor* sensor = Sensor(channel);
  if (sensor == nullptr) return ~uint64_t{0};
  uint32_t result = 0;
  for (uint64_t i = 0; i < frames; ++i) {
    result |= sensor->ExposureTimeUpdate((i & 1) != 0 ? 12'000 : 10'000);
    result |= sensor->AnalogGainUpdate(Gain((i & 1) != 0 ? 640 : 512));
    result |= sensor->DigitalGainUpdate(Gain(256 + (i & 1)));
  }
  return result;
}

/// a: channel, b: what to read (bit 0 the totals, bit 1 the channels, bit 2 the second set), c:
/// which value (0-4 the first set, 5-9 the second). That value of ReadBlackLevel, as 16 bits.
uint64_t BlackLevelStep(uint64_t channel, uint64_t what, uint64_t index) {
  CImageSensor* sensor = Sensor(channel);
  if (sensor == nullptr || index >= 10) return ~uint64_t{0};
  int values[10];
  std::fill_n(values, 10, 0x5A5A);
  sensor->ReadBlackLevel(values, values + 5, (what & 1) != 0, (what & 2) != 0, (what & 4) != 0);
  return static_cast<uint16_t>(values[index]);
}

/// a: channel, b: pattern, c: enable.
uint64_t PatternStep(uint64_t channel, uint64_t pattern, uint64_t enable) {
  CImageSensor* sensor = Sensor(channel);
  if (sensor == nullptr) return 1;
  sensor->TestPatternSet(static_cast<unsigned>(pattern), enable != 0);
  return 0;
}

/// a: channel, b: mode, c: index. The packed table's word count << 32 | its word `index`.
uint64_t DefectWordStep(uint64_t channel, uint64_t mode, uint64_t index) {
  CImageSensor* sensor = Sensor(channel);
  if (sensor == nullptr) return 0;
  sCImageSensorStaticDefecTableInfo info{};
  unsigned int count = 0;
  sensor->StaticDefectTableGet(static_cast<unsigned>(mode), &info, &count, nullptr);
  const uint32_t word = index < count && info.entries != nullptr ? info.entries[index] : 0;
  return uint64_t{count} << 32 | word;
}

/// a: channel, b: mode, c: index. The record count << 48 | record `index`'s column << 16 | row;
/// bit 32 set when its two levels are 255 and its kind 0.
uint64_t DefectRecordStep(uint64_t channel, uint64_t mode, uint64_t index) {
  CImageSensor* sensor = Sensor(channel);
  if (sensor == nullptr) return 0;
  static sCIspStaticDPCData records[CImageSensorIMX314::kMaxDefects];
  unsigned int count = 0;
  sensor->StaticDefectTableGet(static_cast<unsigned>(mode), nullptr, &count, records);
  if (index >= count) return uint64_t{count} << 48;
  const sCIspStaticDPCData& r = records[index];
  const bool levels = r.kind == 0 && r.levels[0] == 255 && r.levels[1] == 255;
  return uint64_t{count} << 48 | uint64_t{levels} << 32 | uint32_t{r.column} << 16 | r.row;
}

/// a: channel. valid << 32 | columns << 24 | rows << 16 | bytes.
uint64_t ShadingStep(uint64_t channel, uint64_t, uint64_t) {
  CImageSensor* sensor = Sensor(channel);
  if (sensor == nullptr) return 0;
  unsigned char columns = 0;
  unsigned char rows = 0;
  unsigned short bytes = 0;
  sensor->PerModuleLSCInfoGet(&columns, &rows, &bytes);
  static unsigned char grid[1024];
  static float x[16];
  static float y[16];
  unsigned char valid = 0;
  sensor->PerModuleLSCGet(&valid, grid, x, y);
  return uint64_t{valid} << 32 | uint32_t{columns} << 24 | uint32_t{rows} << 16 | bytes;
}

/// a: channel, b: index. Byte `index` of the shading grid that PerModuleLSCGet hands out.
uint64_t GridStep(uint64_t channel, uint64_t index, uint64_t) {
  CImageSensor* sensor = Sensor(channel);
  static unsigned char grid[1024];
  static float x[16];
  static float y[16];
  unsigned char valid = 0;
  if (sensor == nullptr || index >= sizeof grid) return 0;
  sensor->PerModuleLSCGet(&valid, grid, x, y);
  return grid[index];
}

/// a: channel, b: offset, c: length. Reads that range of the module memory from the sensor.
uint64_t NvmLoadStep(uint64_t channel, uint64_t offset, uint64_t length) {
  CImageSensor* sensor = Sensor(channel);
  if (sensor == nullptr) return 1;
  sensor->NVMDataLoadFromSensor(static_cast<unsigned>(offset), static_cast<unsigned>(length));
  return 0;
}

/// a: channel, b: byte offset. The 16-bit word of the module information there.
uint64_t ModuleWordStep(uint64_t channel, uint64_t offset, uint64_t) {
  CImageSensor* sensor = Sensor(channel);
  if (sensor == nullptr || offset + 2 > sizeof(sCImageSensorModuleInfo)) return 0;
  uint16_t word = 0;
  std::memcpy(&word, reinterpret_cast<const uint8_t*>(&sensor->ModuleRecordGet()) + offset, 2);
  return word;
}

/// a: channel, b: part. Characters 8 x part to 8 x part + 7 of the module information's serial
/// text, big-endian, zero past its 18 bytes.
uint64_t SerialStep(uint64_t channel, uint64_t part, uint64_t) {
  CImageSensor* sensor = Sensor(channel);
  if (sensor == nullptr) return 0;
  const auto& text = sensor->ModuleRecordGet().serialNumber;
  uint64_t packed = 0;
  for (size_t i = 8 * part; i < 8 * part + 8; ++i) {
    packed = packed << 8 | (i < sizeof text ? static_cast<uint8_t>(text[i]) : 0U);
  }
  return packed;
}

// --- The simulated IMX314 -----------------------------------------------------------------------

constinit CImageSensor* fakeImx314 = nullptr;

/// a: the id asked of the simulated-sensor table's IMX314 row, b: the mode ConfigSet takes after
/// ModuleInfoGet. With nothing on the dummy bus the module reads as the first silicon revision.
/// Mode 0's frame length << 32 | mode 2's line length << 16 | IDGet, or 0 when nothing is made.
uint64_t FakeImx314Step(uint64_t id, uint64_t mode, uint64_t) {
  static constexpr sSensorModuleDeviceData kFakeModule{
      .expectedSensorId = 788, .nvmImageBytes = 1, .nvmImage = nullptr};
  delete fakeImx314;
  fakeImx314 =
      _fakeSensorArray[1].probe(CSystemConfigurator::instance->DummyInstanceGet(), "IMX314",
                                CRoot::Instance(), &kFakeModule, 0, static_cast<unsigned>(id));
  if (fakeImx314 == nullptr) return 0;
  (void)fakeImx314->ModuleInfoGet();
  (void)fakeImx314->ConfigSet(static_cast<unsigned long>(mode));
  return uint64_t{fakeImx314->ConfigGet(0)->frameLength} << 32 |
         uint64_t{fakeImx314->ConfigGet(2)->lineLength} << 16 | fakeImx314->IDGet();
}

// --- The placeholder sensor ---------------------------------------------------------------------

struct Signal {
  uint32_t which;         ///< 0 frame start, 1 vertical sync, 2 DMA done.
  uint64_t microseconds;  ///< Since the recorder's start.
};
constexpr size_t kMaxSignals = 32;
struct Recorder {
  CImageSensorDummy* dummy = nullptr;
  intptr_t semaphores[3] = {};
  intptr_t tasks[3] = {};
  Signal signals[kMaxSignals] = {};
  size_t count = 0;
  uint64_t start = 0;
};
constinit Recorder recorder{};

uint64_t Microseconds() {
  const uint32_t frequency = IspTimestampFrequency();
  return frequency != 0 ? IspTimeCodeGet() * 1'000'000 / frequency : 0;
}

void RecorderTask() {
  const auto which = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(os::TaskArgument()));
  for (;;) {
    (void)KS_wait(recorder.semaphores[which]);
    if (recorder.count < kMaxSignals) {
      recorder.signals[recorder.count++] = {which, Microseconds() - recorder.start};
    }
  }
}

/// Creates "DummySensor" and its recorder. Mode 0's width << 16 | height.
uint64_t DummyNewStep(uint64_t, uint64_t, uint64_t) {
  recorder.dummy = new CImageSensorDummy("DummySensor", CRoot::Instance());
  for (uintptr_t i = 0; i < 3; ++i) {
    recorder.semaphores[i] = CSemaphorePool::instance->ObjectAcquire();
    recorder.tasks[i] = CTaskPool::instance->Spawn("DummyRecorder", 100, 2048, &RecorderTask,
                                                   reinterpret_cast<void*>(i), true);
  }
  recorder.dummy->AttachSema(recorder.semaphores[0], recorder.semaphores[1],
                             recorder.semaphores[2]);
  const sCImageSensorConfig* mode = recorder.dummy->ConfigGet(0);
  return uint32_t{mode->width} << 16 | mode->height;
}

/// a: 1 starts, 0 stops the simulated streaming; b: 1 keeps the signals recorded so far, which
/// a start otherwise forgets.
uint64_t DummyStreamStep(uint64_t start, uint64_t keep, uint64_t) {
  if (recorder.dummy == nullptr) return 1;
  if (start != 0) {
    if (keep != 0) return recorder.dummy->StreamingStartSimulate();
    recorder.count = 0;
    recorder.start = Microseconds();
    return recorder.dummy->StreamingStartSimulate();
  }
  return recorder.dummy->StreamingStopSimulate();
}

/// a: index. Signal count << 48 | which << 40 | µs since the start; all ones past the count.
uint64_t DummySignalStep(uint64_t index, uint64_t, uint64_t) {
  if (index >= recorder.count) return uint64_t{recorder.count} << 48 | 0xFF'FFFF'FFFF;
  const Signal& s = recorder.signals[index];
  return uint64_t{recorder.count} << 48 | uint64_t{s.which} << 40 | s.microseconds;
}

/// Deletes the placeholder while it may stream, then takes a semaphore from the pool (the one
/// its core gave back comes first) for a probe: answers its handle.
uint64_t DummyDeleteStep(uint64_t, uint64_t, uint64_t) {
  delete recorder.dummy;
  recorder.dummy = nullptr;
  return static_cast<uint64_t>(CSemaphorePool::instance->ObjectAcquire());
}

/// a: semaphore. 1 when it was signalled since it was taken, 0 when not; gives it back.
uint64_t SemaphoreProbeStep(uint64_t semaphore, uint64_t, uint64_t) {
  const auto handle = static_cast<intptr_t>(semaphore);
  const bool signalled = KS_waitt(handle, 0) == RC_GOOD;
  CSemaphorePool::instance->ObjectReturn(handle);
  return signalled ? 1 : 0;
}

constexpr DrvStep kSteps[] = {
    {"kframes", FramesStep},       {"kprobe", ProbeStep},
    {"kdrive", DriveStep},         {"kpattern", PatternStep},
    {"kdefword", DefectWordStep},  {"kdefrec", DefectRecordStep},
    {"kshading", ShadingStep},     {"kserial", SerialStep},
    {"kmodword", ModuleWordStep},  {"kgrid", GridStep},
    {"knvmload", NvmLoadStep},     {"kdumnew", DummyNewStep},
    {"kdumstrm", DummyStreamStep}, {"kdumsig", DummySignalStep},
    {"kdumdel", DummyDeleteStep},  {"ksemprb", SemaphoreProbeStep},
    {"kblack", BlackLevelStep},    {"kfake314", FakeImx314Step},
};

}  // namespace

DRV_STEPS(kit, kSteps);
