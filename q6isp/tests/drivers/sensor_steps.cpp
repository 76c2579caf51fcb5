// Steps over the image-sensor and time-of-flight bases, through a test sensor "TestSensor" at
// 0x1A with a table of three modes: register lists to the bus, the timing helpers of its modes,
// its module record, event ring, overrides and the neutral answers of the base. The storage
// sections and the simulated core stand in here for the module-storage and sensor drivers that
// come with their own issue; they answer what a step set.
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"

namespace {

constexpr unsigned short kSensorAddress = 0x1A;

/// Three modes: a plain 10-bit one, a binned 12-bit HDR one, and an HDR one whose format has no
/// raw bits.
constexpr sCImageSensorConfig kModes[] = {
    {.sensorId = 0x1A,
     .width = 4032,
     .height = 3024,
     .hBinning = 0,
     .vBinning = 0,
     .modeBytes = {0, 1},
     .maxFrameRate = 7680,
     .minFrameRate = 256,
     .lineLength = 1000,
     .frameLength = 3100,
     .pixelClock = 96'000'000,
     .settingsIndex = 0,
     .blackLevel = 64,
     .secondModeWord = 5,
     .modeFlags = 4,
     .readoutX = 96,
     .readoutY = 8,
     .masterClock = 0x0100'0101,
     .pixelFormat = kFEPixelFormatRaw10},
    {.sensorId = 0x1A,
     .width = 2016,
     .height = 1512,
     .hBinning = 1,
     .vBinning = 0,
     .modeBytes = {0, 1},
     .maxFrameRate = 0,
     .minFrameRate = 512,
     .lineLength = 2000,
     .frameLength = 1600,
     .pixelClock = 96'000'000,
     .settingsIndex = 1,
     .blackLevel = 256,
     .secondModeWord = 5,
     .modeFlags = 4,
     .readoutX = 0,
     .readoutY = 324,
     .masterClock = 0x0100'0101,
     .pixelFormat = kFEPixelFormatRaw12},
    {.sensorId = 0x1A,
     .width = 640,
     .height = 480,
     .hBinning = 0,
     .vBinning = 0,
     .modeBytes = {0, 1},
     .maxFrameRate = 7680,
     .minFrameRate = 256,
     .lineLength = 1000,
     .frameLength = 500,
     .pixelClock = 24'000'000,
     .settingsIndex = 2,
     .blackLevel = 16,
     .secondModeWord = 3,
     .modeFlags = 4,
     .readoutX = 0,
     .readoutY = 0,
     .masterClock = 0x0100'0101,
     .pixelFormat = static_cast<eFEPixelFormat>(4)},
};
constexpr unsigned long kModeCount = std::size(kModes);

/// A sensor that supplies the operations every driver must, and counts what the base calls.
class TestSensor final : public CTOFSensor {
 public:
  TestSensor(CSMBusController* bus, const sSensorModuleDeviceData* module, bool simulated)
      : CTOFSensor("TestSensor", CRoot::Instance(), hal::Window(), bus, kSensorAddress, module,
                   simulated) {}

  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;

  uint32_t InitSettingsSet(unsigned int) override { return 0; }
  uint32_t ModuleInfoGet() override { return 0; }
  uint32_t ConfigSet(unsigned long config) override {
    if (config >= kModeCount) return 1;
    const sCImageSensorConfig& mode = kModes[config];
    currentConfig = static_cast<int16_t>(config);
    totalH = static_cast<uint16_t>(mode.lineLength);
    totalV = mode.frameLength;
    mainClock = mode.pixelClock;
    lineTime = static_cast<float>(mode.lineLength) * 1e6F / static_cast<float>(mode.pixelClock);
    return 0;
  }
  const sCImageSensorConfig* ConfigGet(unsigned long config) const override {
    return config < kModeCount ? &kModes[config] : nullptr;
  }
  uint32_t FrameRateSet(unsigned short rate) override { return rate; }
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override {
    analog = gain.channel[0];
    return analog == 0xBAD ? 7 : 0;
  }
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override {
    digital = gain.channel[0];
    return 0;
  }
  uint32_t ExposureUpdate(unsigned int value) override {
    exposure = value;
    return 0;
  }
  uint32_t ExposureWithTotalVUpdate(unsigned int, unsigned int value) override {
    exposure = value;
    return 0;
  }
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }
  uint32_t OutputSizeSet(unsigned short, unsigned short) override { return 0; }
  uint32_t StartPositionSet(unsigned short, unsigned short) override { return 0; }
  uint32_t TotalVSizeSet(unsigned int lines) override {
    totalV = lines;
    return 0;
  }
  uint32_t InfoGet(sCImageSensorInfo*) const override { return 0; }
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType) override { return 0; }
  uint32_t SensorAnalogGainQuery(unsigned short&) override { return 0; }
  uint32_t IsHDRConfiguration(unsigned int config) override { return config == 1 || config == 2; }
  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override {
    ++loads;
    lastLoad = uint64_t{offset} << 16 | length;
  }
  uint32_t FullLinkTraining() override {
    ++fullTrainings;
    return 0;
  }

  void NvmSet(uint32_t bytes) { NVMDataSet(new uint8_t[bytes]{}, bytes); }
  void FastLinkSet(bool fast) { fastLink = fast ? 1 : 0; }
  void TemperatureSet(int16_t celsius) { temperature = celsius; }
  uint16_t RequestedHdrRatio() const { return requestedHdrRatio; }
  uint16_t OverrideCount() const { return overrideCount; }
  uint16_t PreviousAgile() const { return previousAgile; }
  void AgileCountSet(int16_t count) { agile.count = count; }
  void PixelFrequencyCountSet(int16_t count) { pixelFrequency.count = count; }
  CImageSensorDummyCore* Core() const { return simulatedCore; }

  uint16_t analog = 0;
  uint16_t digital = 0;
  uint32_t exposure = 0;
  unsigned loads = 0;
  uint64_t lastLoad = 0;
  unsigned fullTrainings = 0;
};

TestSensor* sensor = nullptr;
constinit unsigned short list[2 * 128];

CSMBusController* Bus(uint64_t bus) {
  return CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
}

// The "storage" step fills storage sections as the capture filters would from a module's
// EEPROM, under the sensor, which deletes them. A section that is to validate carries no
// protection; one that is not has a blank trailer.

/// The 88-bit number whose base-34 digits, least significant first, are `text`.
void SerialNumberBytes(const char* text, uint8_t* bytes) {
  constexpr char kAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  unsigned __int128 value = 0;
  for (size_t i = std::strlen(text); i-- > 0;) {
    value = value * 34 + static_cast<unsigned>(std::strchr(kAlphabet, text[i]) - kAlphabet);
  }
  for (int i = 0; i < 11; ++i, value >>= 8) bytes[i] = static_cast<uint8_t>(value);
}

template <typename Section>
Section* Filled(const char* name, uint8_t* record, uint32_t size, bool valid, uint32_t trailer) {
  if (!valid) std::memset(record + size - trailer, 0xFF, trailer);
  auto* section = new Section(name, sensor, record, size, 1);
  section->SetProtection(valid          ? kProtectionNone
                         : trailer == 2 ? kProtectionCrc8Ecc8
                                        : kProtectionCrc32Ecc16);
  return section;
}

constexpr sSensorModuleDeviceData kModule = {
    .expectedSensorId = 0, .nvmImageBytes = 0, .nvmImage = nullptr};

/// a: bus, b: bit 0 simulated, bit 1 with module data, c: NVM bytes. A sensor that logs its
/// errors: bit 0 set when a simulated core exists, bit 1 IsExternalNVMDataLoaded.
uint64_t NewStep(uint64_t bus, uint64_t flags, uint64_t nvmBytes) {
  delete sensor;
  sensor = new TestSensor(Bus(bus), (flags & 2) != 0 ? &kModule : nullptr, (flags & 1) != 0);
  sensor->DbgLevelSet(vrn::kErrorLevel);
  if (nvmBytes != 0) sensor->NvmSet(static_cast<uint32_t>(nvmBytes));
  return (sensor->Core() != nullptr ? 1U : 0U) | sensor->IsExternalNVMDataLoaded(0, 0) << 1;
}

/// a: pairs, b: first register, c: bit 0 to queue them, bit 1 for a gap of 0xFD registers after
/// the third pair. Pairs (b + i, 3i AND 0xFF) go out: the
/// result, the pool's free records (<< 8) once the controller is idle, and for the queued form
/// the list's first four bytes (<< 32, first byte lowest).
uint64_t BurstStep(uint64_t pairs, uint64_t first, uint64_t queued) {
  for (uint64_t i = 0; i < pairs; ++i) {
    const uint64_t gap = (queued & 2) != 0 && i >= 3 ? 0xFD : 0;
    list[2 * i] = static_cast<unsigned short>(first + i + gap);
    list[2 * i + 1] = static_cast<unsigned short>(0x5500 | ((3 * i) & 0xFF));
  }
  uint32_t result = 0;
  if ((queued & 1) != 0) {
    result = sensor->sendSensorConfigQueued(pairs, list);
  } else {
    sensor->sendSensorConfig(pairs, list);
  }
  CSMBusController& bus = *sensor->SMBusControllerGet();
  (void)bus.Wait(100, 0);
  KS_delay(SELFTASK, 2);
  uint32_t head = 0;
  std::memcpy(&head, list, sizeof head);
  return result | uint64_t{static_cast<uint32_t>(bus.PoolFreeGet())} << 8 |
         ((queued & 1) != 0 ? uint64_t{head} << 32 : 0);
}

/// a: mode. ConfigSet's result.
uint64_t ModeStep(uint64_t mode, uint64_t, uint64_t) { return sensor->ConfigSet(mode); }

/// a: shutter. SensorShutterValueQuery's answer.
uint64_t ShutterStep(uint64_t shutter, uint64_t, uint64_t) {
  return sensor->SensorShutterValueQuery(static_cast<unsigned>(shutter));
}

/// a: mode. MaxIntegrationTimeGet << 32 | MinEITGet << 16 | PixelMaxValueGet.
uint64_t LimitsStep(uint64_t mode, uint64_t, uint64_t) {
  const auto m = static_cast<unsigned>(mode);
  return uint64_t{sensor->MaxIntegrationTimeGet(m)} << 32 | uint64_t{sensor->MinEITGet(m)} << 16 |
         sensor->PixelMaxValueGet(m);
}

/// a: µs, b: main clock Hz. The exposure that reached ExposureUpdate.
uint64_t ExposureTimeStep(uint64_t microseconds, uint64_t hz, uint64_t) {
  sensor->MainClockSet(static_cast<unsigned>(hz));
  (void)sensor->ExposureTimeUpdate(static_cast<unsigned>(microseconds));
  return sensor->exposure;
}

/// a: analog, b: exposure, c: digital. AESettingsUpdate's result << 48 | the analog gain, the
/// exposure and the digital gain that reached the driver (16, 16 and 16 bits).
uint64_t AeStep(uint64_t analog, uint64_t exposure, uint64_t digital) {
  sensor->analog = sensor->digital = 0;
  sensor->exposure = 0;
  const uBTColorEntry16 a{.all = analog};
  const uBTColorEntry16 d{.all = digital};
  const uint32_t result = sensor->AESettingsUpdate(a, static_cast<unsigned>(exposure), d);
  return uint64_t{result} << 48 | uint64_t{sensor->analog} << 32 |
         uint64_t{sensor->exposure & 0xFFFF} << 16 | sensor->digital;
}

/// a: requested ratio, b: active ratio. The requested ratio kept << 16 | HdrRatioGet.
uint64_t HdrStep(uint64_t requested, uint64_t active, uint64_t) {
  (void)sensor->UpdateHdrRatio(static_cast<unsigned short>(requested));
  sensor->HdrRatioActiveSet(static_cast<unsigned short>(active));
  return uint64_t{sensor->RequestedHdrRatio()} << 16 | sensor->HdrRatioGet();
}

/// a: mode. HDRConfigGet's record: kind << 56 | ratio << 40 | black level << 24 | white level;
/// all ones when the second white level or the answer differ from the first.
uint64_t HdrInfoStep(uint64_t mode, uint64_t, uint64_t) {
  sSensorHDRInfo info{
      .kind = 9, .ratio = 9, .blackLevel = 9, .whiteLevel = 9, .secondWhiteLevel = 9};
  const uint32_t answer = sensor->HDRConfigGet(static_cast<unsigned>(mode), 0, &info);
  if (info.secondWhiteLevel != info.whiteLevel || answer != info.whiteLevel) return ~uint64_t{0};
  return uint64_t{info.kind} << 56 | uint64_t{info.ratio} << 40 | uint64_t{info.blackLevel} << 24 |
         info.whiteLevel;
}

/// a: columns, b: rows. The last x and last y of a grid over [0.25, 0.75] × [0.125, 0.625], as
/// float bits (x << 32 | y).
uint64_t GridStep(uint64_t columns, uint64_t rows, uint64_t) {
  float x[256] = {};
  float y[256] = {};
  sensor->PerModuleComputeUniformLSCGridPos(static_cast<unsigned char>(columns),
                                            static_cast<unsigned char>(rows), 0.25F, 0.75F, 0.125F,
                                            0.625F, x, y);
  const size_t lastX = columns > 0 ? columns - 1 : 0;
  const size_t lastY = rows > 0 ? rows - 1 : 0;
  return uint64_t{std::bit_cast<uint32_t>(x[lastX])} << 32 | std::bit_cast<uint32_t>(y[lastY]);
}

/// a: offset, b: length, c: force. Bytes copied << 32 | loads << 24 | the last load's (offset,
/// length) in 24 bits.
uint64_t NvmStep(uint64_t offset, uint64_t length, uint64_t force) {
  static uint8_t buffer[512];
  const uint32_t copied = sensor->NVMDataGet(static_cast<unsigned>(offset), buffer,
                                             static_cast<unsigned>(length), force != 0);
  return uint64_t{copied} << 32 | uint64_t{sensor->loads & 0xFF} << 24 |
         (sensor->lastLoad & 0xFF'FFFF);
}

/// a: use defaults. Four registers looked up in a three-pair table, the bytes out (0xEE where
/// nothing was written), first byte lowest.
uint64_t SearchStep(uint64_t useDefaults, uint64_t emptyTable, uint64_t) {
  static constexpr sRegSearchEntry kEntries[] = {
      {0x0202, 0, 0x11}, {0x0300, 0, 0x22}, {0x0200, 0, 0x33}, {0x0202, 0, 0x44}};
  static constexpr unsigned short kTable[] = {0x0200, 0x1A5, 0x0202, 0x1B6, 0x0202, 0x1C7};
  unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  sensor->RegisterListSearch(kEntries, 4, kTable, emptyTable != 0 ? 0 : 3, out, useDefaults != 0);
  uint32_t packed = 0;
  std::memcpy(&packed, out, sizeof packed);
  return packed;
}

/// a: overrides. Stores a of them (registers 0x0500 + i, values i) and programs them: the count
/// kept.
uint64_t CustomStep(uint64_t count, uint64_t, uint64_t) {
  static unsigned short registers[100];
  static unsigned char values[100];
  for (unsigned i = 0; i < 100; ++i) {
    registers[i] = static_cast<unsigned short>(0x0500 + i);
    values[i] = static_cast<unsigned char>(i);
  }
  sensor->CustomSettingsSet(static_cast<unsigned short>(count), registers, values);
  sensor->CustomSettingsProgram();
  return sensor->OverrideCount();
}

/// a: bit n set when section n (serial, colour, shading, defects) validates, b: colour mode,
/// c: scale factor. Hands stand-in sections to NVStorageInit: 0.
uint64_t StorageStep(uint64_t valid, uint64_t colorMode, uint64_t) {
  // Revision 3: configuration bytes 0 to 8 are 0x10, 0x11, 2, 3, 4, 5, 0x16, 0x17, 0x18; the
  // serial number's characters 3 to 10 give 2016, week 33, day 4 and module id 0x2468.
  uint8_t serial[CNVStorageSerialNumber::kSize] = {3, 0x10, 0x11, 0x20, 0x40, 0, 0x50, 0x30};
  serial[11] = 0x16;
  SerialNumberBytes("F5K60Z4082490ABCD", serial + 13);
  serial[26] = 0x17;
  serial[27] = 0x18;
  auto* serialSection =
      Filled<CNVStorageSerialNumber>("SerialNumber", serial, sizeof serial, (valid & 1) != 0, 2);
  uint8_t color[CNVStorageColorCal::kSize] = {
      static_cast<uint8_t>(colorMode), 0x01, 0x01, 0, 0, 0x03, 0x01};
  auto* colorSection =
      Filled<CNVStorageColorCal>("ColorCal", color, sizeof color, (valid >> 1 & 1) != 0, 2);
  uint8_t lsc[CNVStorageLscCal::kSize] = {};
  auto* lscSection = Filled<CNVStorageLscCal>("LscCal", lsc, sizeof lsc, (valid >> 2 & 1) != 0, 6);
  uint8_t dpc[CNVStorageDpc::kSizeRevision1To3] = {0x11};
  auto* dpcSection = Filled<CNVStorageDpc>("Dpc", dpc, sizeof dpc, (valid >> 3 & 1) != 0, 6);
  sensor->NVStorageInit(serialSection, colorSection, lscSection, dpcSection);
  return 0;
}

/// a: byte offset. The module record's u32 there (offsets 0-148).
uint64_t RecordStep(uint64_t offset, uint64_t, uint64_t) {
  uint32_t word = 0;
  std::memcpy(&word, reinterpret_cast<const uint8_t*>(&sensor->ModuleRecordGet()) + offset,
              sizeof word);
  return word;
}

/// a: events. Logs a events (type i mod 8, value 0x1000 + i, value2 i), then dumps the ring.
uint64_t EventsStep(uint64_t count, uint64_t, uint64_t) {
  for (uint64_t i = 0; i < count; ++i) {
    sensor->EventLog(static_cast<evtType>(i % 8), 0x1000 + i, static_cast<unsigned>(i));
  }
  sensor->EventDump();
  return sensor->EventCounterGet();
}

/// a: 1 for the fast link. LpdpLinkTraining's result << 8 | full trainings run.
uint64_t LinkStep(uint64_t fast, uint64_t, uint64_t) {
  sensor->FastLinkSet(fast != 0);
  sensor->fullTrainings = 0;
  const uint32_t result = sensor->LpdpLinkTraining();
  return uint64_t{result} << 8 | sensor->fullTrainings;
}

/// Frequency selections: MipiFreqConfigSet(a) << 24 | PixFreqConfigSet(a) << 16 (with one
/// pixel setting) | CurrAgileFreqArraySet(a) << 8 (three agile settings) | the previous agile.
uint64_t FrequencyStep(uint64_t index, uint64_t, uint64_t) {
  sensor->PixelFrequencyCountSet(1);
  sensor->AgileCountSet(3);
  const uint32_t mipi = sensor->MipiFreqConfigSet(index);
  const uint32_t pixel = sensor->PixFreqConfigSet(index);
  const uint32_t agile = sensor->CurrAgileFreqArraySet(index, nullptr, 0);
  return uint64_t{mipi} << 24 | uint64_t{pixel} << 16 | uint64_t{agile} << 8 |
         sensor->PreviousAgile();
}

/// a: temperature. Sets it; 0 (Info shows it).
uint64_t TemperatureStep(uint64_t celsius, uint64_t, uint64_t) {
  sensor->TemperatureSet(static_cast<int16_t>(celsius));
  return 0;
}

/// What reached the simulated core: StreamingStartSimulate (its streaming flag set),
/// StreamingStopSimulate (cleared again) and AttachSema(a, b, c): started << 16 | stopped << 8 |
/// whether the semaphores arrived in order.
uint64_t SimulateStep(uint64_t a, uint64_t b, uint64_t c) {
  CImageSensorDummyCore* core = sensor->Core();
  if (core == nullptr) return 0;
  (void)sensor->StreamingStartSimulate();
  const unsigned started = core->IsStreamingGet();
  (void)sensor->StreamingStopSimulate();
  const unsigned stopped = core->IsStreamingGet() == 0 ? 1U : 0U;
  sensor->AttachSema(static_cast<long>(a), static_cast<long>(b), static_cast<long>(c));
  const bool ordered = core->SemaphoreGet(0) == static_cast<long>(a) &&
                       core->SemaphoreGet(1) == static_cast<long>(b) &&
                       core->SemaphoreGet(2) == static_cast<long>(c);
  return started << 16 | stopped << 8 | (ordered ? 1U : 0U);
}

/// The neutral answers of the two bases (the current mode 0), one bit each, set when the answer
/// is the base's; the number of checks << 40.
uint64_t NeutralStep(uint64_t, uint64_t, uint64_t) {
  TestSensor& s = *sensor;
  uint64_t bits = 0;
  unsigned n = 0;
  const auto check = [&](bool base) { bits |= uint64_t{base} << n++; };
  check(s.TriggerManualSync() == 1);
  check(s.TofBankConfigSet(nullptr, nullptr, static_cast<const sCIspTofBankConfig*>(nullptr)) == 1);
  check(s.TofGlobalConfigSet(static_cast<const sCIspTofGlobalConfig*>(nullptr), nullptr, 0) == 1);
  check(s.TofCalDataGet(nullptr) == 1);
  check(s.MiscOutputParamGet(static_cast<eTofOutputParam>(0), nullptr, 0) == 0);
  check(s.TofReservedGet() == 0);
  check(s.IDGet() == 0xFFFF'FFFF);
  check(s.ExposureUpdateDelayGet() == 1 && s.GainUpdateDelayGet() == 0);
  check(s.ContextSwitchConfigGet(0) == 0xFFFF);
  check(s.SIFRRatioGet() == 256 && s.InverseBinningGainFactorGet() == 256);
  check(s.InverseBinningGainFlagGet() == 1 && s.SensorTemperatureReadGet() == -1.0F);
  check(s.GetFrameCount() == -1 && s.SplitPDEnable(true) == -1);
  check(s.SifrReadoutOffsetQuery(77) == 77 && s.FrameSizeQuery(55, true) == 55);
  check(s.PowerDeviceIdGet() == ~uint64_t{0} && s.SyncModeGet() == kSyncFreeRunning);
  const CImageSensor::StreamInfo* streams = s.StreamInfoGet(0);
  check(streams->entries[0].enabled == 1 && streams->entries[1].enabled == 0 &&
        streams->entries[3].selection == nullptr && s.IsReadOutWindowSupported() == 1);
  check(s.GetSplitPDConfig() == nullptr);
  sCImageSensorStaticDefecTableInfo table;
  std::memset(&table, 0x5A, sizeof table);
  unsigned int defects = 5;
  s.StaticDefectTableGet(0, &table, &defects, nullptr);
  const uint8_t zero[sizeof table] = {};
  check(std::memcmp(&table, zero, sizeof table) == 0 && defects == 0);
  check(s.FPDCGet(nullptr) == 1 && s.Boot() == 1 && s.SecureBootSeqSet(nullptr, 0) == 1);
  PDAF::Sensor pdaf{};
  std::memset(&pdaf, 0x5A, sizeof pdaf);
  s.PDAFInfoGet(0, &pdaf);
  check(pdaf.descr == nullptr && pdaf.unit == nullptr && pdaf.isPhoto == 0);
  bool fixed = true;
  check(s.GetFixedPinHoleFocalLength(fixed) == 0.0F && !fixed);
  eContextSwitchConfiguration next{};
  check(s.IsContextSwitchRequired(eContextSwitchConfiguration{1}, eContextSwitchConfiguration{3},
                                  &next) == 0xFFFF &&
        next == eContextSwitchConfiguration{3});
  check(s.CreateNewConfig(0, 0, 0, 0, 0) == -1);
  check(s.ConfigBinningModeGet(1) == 1 && s.ConfigBinningModeGet(0) == 0);
  unsigned short x = 1;
  unsigned short y = 1;
  s.ReadOutOffsetGet(&x, &y, 0xFFFF'FFFF);
  check(x == 96 && y == 8);
  q6isp::wire::sBTRect region{};
  s.ImageDataRegionGet(1, &region);
  check(region.x == 0 && region.width == 2016u && region.height == 1512u);
  uint8_t fpdc[80];
  std::memset(fpdc, 0xAA, sizeof fpdc);
  check(s.FPDCGet(reinterpret_cast<sCIspCmdChSensorFPDCGet*>(fpdc)) == 0 && fpdc[75] == 0 &&
        fpdc[76] == 0xAA);
  return bits | uint64_t{n} << 40;
}

constexpr DrvStep kRows[] = {
    {"snsnew", NewStep},
    {"snsburst", BurstStep},
    {"snsmode", ModeStep},
    {"shutter", ShutterStep},
    {"snslimit", LimitsStep},
    {"exptime", ExposureTimeStep},
    {"snsae", AeStep},
    {"snshdr", HdrStep},
    {"hdrinfo", HdrInfoStep},
    {"lscgrid", GridStep},
    {"snsnvm", NvmStep},
    {"regsrch", SearchStep},
    {"custom", CustomStep},
    {"storage", StorageStep},
    {"modrec", RecordStep},
    {"events", EventsStep},
    {"lpdp", LinkStep},
    {"freqsel", FrequencyStep},
    {"snstemp", TemperatureStep},
    {"simcore", SimulateStep},
    {"neutral", NeutralStep},
};

}  // namespace

DRV_STEPS(sensor, kRows);
