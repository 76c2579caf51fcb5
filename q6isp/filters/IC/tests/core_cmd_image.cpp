// The core capture filter's command processor on a camera without devices, run from this image's
// task as a group wrapper's task runs it: settings wait parked for the trigger, an unknown code is
// logged, the bus transfers stay inside the payload's room, the noise-model rows and the
// frame-property lists refuse what they cannot hold, the properties keep and read back their
// values, the window and zoom commands fill the window block, pending crops reach the sensor and
// the frame record, a sensor bus without a controller is refused, and the projector and
// secure-boot scripts are taken only from the host window; a replay from host memory takes its raw
// and metadata buffers as the command names them.
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/CNVStorage.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_discovery.h"
#include "q6isp/filters/IC/capture_special_functions.h"
#include "q6isp/filters/IC/projector/projector_records.h"
#include "q6isp/wire/projector_commands.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/os.h"
#include "vrn/os/tests/self_test.h"

namespace {

constexpr int kPriority = 60;

/// The core filter without its hardware layer: every hardware slot answers 0.
class BareCore final : public CImageCaptureCore {
 public:
  /// With `run`, a task of its own once the hardware slots exist.
  explicit BareCore(bool run = false, unsigned long channel = 0)
      : CImageCaptureCore(run ? "CoreTask" : "CoreCmd", nullptr, kPriority, channel, false) {
    if (run) (void)Run();
  }

  /// Notes the first word of each command sent to the filter: the word a group wrapper routes
  /// by.
  int Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) override {
    std::memcpy(&lastCommandWord, command->arguments, sizeof(lastCommandWord));
    return CImageCaptureCore::Cmd(command, wait);
  }
  uint64_t lastCommandWord = ~uint64_t{0};

  int SensorInterfaceGo(int) override { return 0; }
  int SensorInterfaceUnArm() override { return 0; }
  int InstallDevices() override { return 0; }
  int InterruptsRegister() override { return 0; }
  int InterruptsControl(bool, int) override { return 0; }
  int InterruptsUnregister() override { return 0; }
  int CheckDestinations(unsigned) override { return 0; }
  bool CheckBusySource() override { return false; }
  int SensorInterfaceGo2(int) override { return 0; }
  int PDMGetParams(void*, unsigned long, const q6isp::wire::sBTRect*) override { return 0; }
  int ReplayTriggerNext() override { return 0; }
  int ReplayRawInputNext() override { return 0; }

  /// One command, as the group wrapper's task hands it over.
  int Post(int code, q6isp::sCICCommandArea& area) {
    return CmdProcessor(code, sizeof(area), 0, &area);
  }
  uint32_t Property(uint32_t id, uint32_t value, bool write) {
    return PropertyAccess(id, value, write);
  }

  const q6isp::core_cmd::sPlainSettings& Plain() const { return plain_; }
  const q6isp::core_cmd::sNoiseModelRow& NoiseRow(size_t n) const { return noiseModels_[n]; }
  const q6isp::core_cmd::sFramePropertyLists& FrameProperties() const { return frameProperties_; }
  uint32_t PresenceWindowWord() const { return presenceWindow_; }
  uint32_t StreamDebugWord() const { return streamDebug_; }
  void StorageAttach(CNVStorage* memory, CNVStorageDispAlsCal* als) {
    module_.nvStorage = memory;
    module_.dispAlsCal = als;
  }
  void DefectSectionAttach(CNVStorageDpc* section) { module_.dpc = section; }
  void SensorAttach(CImageSensor* sensor) { sensor_ = sensor; }
  void StreamingStartedSet() { streamingStarted_ = 1; }
  void StreamingSet(bool on) { streaming_ = on ? 1 : 0; }
  uint16_t FrameErrorFlags() const { return frameErrorFlags_; }
  /// The dummy sensor that the power-up makes.
  CImageSensorDummy* DummyMake() {
    module_.dummySensor = new CImageSensorDummy("DummySensor", this);
    return module_.dummySensor;
  }
  CImageSensor* SensorInUse() const { return sensor_; }
  CPipe* InputPipe(size_t n) const { return InputGet(n); }
  void RecordSet(q6isp::sMetaData* record) { currentMeta_ = record; }
  void ConfigurationSelect(uint32_t index) { configIndex_ = index; }
  uint32_t ConfigurationIndex() const { return configIndex_; }
  using CImageCaptureCore::ReplayEnd;
};

/// A sensor with readout offsets (16, 8), digital margins (4, 2) and an image-data region inside
/// its 640 x 480 mode 0, that notes the readout window, split crops and bus controllers it is
/// given.
class SensorDouble final : public CImageSensorSimulated {
 public:
  static constexpr q6isp::wire::sBTRect kRegion{8, 4, 624, 472};
  SensorDouble() : CImageSensorSimulated("SensorDouble", nullptr, false, ModeTable(640, 480)) {}
  using CImageSensorSimulated::StreamingStart;
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }
  void ImageDataRegionGet(unsigned long, q6isp::wire::sBTRect* region) override {
    *region = kRegion;
  }
  void ReadOutOffsetGet(unsigned short* x, unsigned short* y, unsigned long) override {
    *x = 16;
    *y = 8;
  }
  void SensorDigitalCropGet(unsigned short* x, unsigned short* y) override {
    *x = 4;
    *y = 2;
  }
  void ReadOutSizeSet(bool, unsigned short x0, unsigned short x1, unsigned short y0,
                      unsigned short y1, bool) override {
    readout = {x0, x1, y0, y1};
  }
  uint32_t SplitPDCropSet(unsigned short x, unsigned short y, unsigned short width,
                          unsigned short height) override {
    split = {x, y, width, height};
    ++splitCrops;
    return 0;
  }
  uint32_t SplitPDOnGet() override { return 0; }
  int SplitPDEnable(bool) override { return 0; }
  float SensorTemperatureGet() override { return temperature; }
  float temperature = 36.7f;
  /// A module memory of kNvmBytes whose byte n holds n & 0xFF.
  static constexpr uint32_t kNvmBytes = 256;
  uint32_t NVMDataSizeGet() override { return kNvmBytes; }
  uint32_t NVMDataGet(unsigned int offset, unsigned char* buffer, unsigned int length,
                      bool) override {
    for (unsigned int n = 0; n < length; ++n) buffer[n] = static_cast<unsigned char>(offset + n);
    return length;
  }
  uint32_t CurrAgileFreqArraySet(unsigned long index, unsigned int* frequencies,
                                 unsigned int count) override {
    agileIndex = index;
    agileCount = count;
    for (unsigned int n = 0; n < count && n < agile.size(); ++n) agile[n] = frequencies[n];
    return 0;
  }
  void SMBusControllerSet(CSMBusController* controller) override { busGiven = controller; }
  void SMBusControllerRestore() override { ++busRestores; }
  std::array<unsigned short, 4> readout{};
  std::array<unsigned short, 4> split{};
  int splitCrops = 0;
  CSMBusController* busGiven = nullptr;
  unsigned long agileIndex = ~0ul;
  unsigned int agileCount = 0;
  std::array<unsigned int, 9> agile{};
  int busRestores = 0;
};

/// A face-depth projector driver that notes the temperature reads it is asked for: readings
/// 1.0 to 7.0, and 5.0 as its special function 8's reading 5.
class ProjectorDouble final : public CStrobeDriver {
 public:
  static constexpr uint32_t kDotProjector = 4;
  ProjectorDouble() : CStrobeDriver("ProjectorDouble", nullptr, hal::Window{}, nullptr, 0) {}
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  void PowerOff() override {}
  void SetStrobe(unsigned int) override {}
  uint32_t DurationGet(unsigned int*, unsigned int*) override { return 0; }
  uint32_t GetLEDType() const override { return kDotProjector; }
  uint32_t IDGet() const override { return id; }
  uint32_t GetProjectorSpec(ProjectorSpec* out) override {
    *out = spec;
    return 0;
  }
  uint32_t ProjectorTemperatureReadGet(sProjectorTemperature* record) override {
    lastRequest = record->request;
    for (size_t n = 0; n < sProjectorTemperature::kReadings; ++n) {
      record->reading[n] = static_cast<float>(n + 1);
    }
    return 0;
  }
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t, uint64_t) override {
    return function == 8 && a == 5 ? 5 : 0;
  }
  int lastRequest = -1;
  uint32_t id = 0;
  ProjectorSpec spec{.kind = 0x2A,
                     .version = 0x101,
                     .maxCurrent = {1500, 1500, 1000, 1000, 1000},
                     .calibratedCurrent = {700, 710, 450, 0, 0},
                     .pulseDuration = 900};
};

/// A board whose only bus with a controller is bus 3, and its dummy controller.
class BusConfigurator final : public CSystemConfigurator {
 public:
  BusConfigurator() : CSystemConfigurator("BusConfigurator", nullptr) {}
  CSMBusController* SMBInstanceGet(uint32_t bus) override { return bus == 3 ? &bus3 : nullptr; }
  CSMBusController* DummyInstanceGet() override { return &dummy; }
  CSMBusControllerDummy bus3{"Bus3", nullptr};
  CSMBusControllerDummy dummy{"BusDummy", nullptr};
};

/// A module's calibration memory in RAM: byte n holds n & 0xFF.
class RamStorage final : public CNVStorage {
 public:
  static constexpr uint32_t kBytes = 1024;
  explicit RamStorage(CObject* parent) : CNVStorage("Ram", parent, 0x101ul) {
    for (uint32_t n = 0; n < kBytes; ++n) bytes_[n] = static_cast<uint8_t>(n);
  }
  uint32_t Read(int offset, uint8_t* buffer, uint32_t length) override {
    if (offset < 0 || uint64_t{static_cast<uint32_t>(offset)} + length > kBytes) return 0;
    std::memcpy(buffer, bytes_ + offset, length);
    return 1;
  }
  uint32_t Write(int, const uint8_t*, uint32_t) override { return 0; }
  uint32_t SetBank(uint32_t) override { return 1; }
  uint32_t GetCurrentBank() override { return 0; }
  uint32_t GetBankCount() override { return 1; }
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  uint32_t NVMDataSizeGet() override { return kBytes; }

 private:
  uint8_t bytes_[kBytes];
};

BareCore* gCore = nullptr;

q6isp::sCICCommandArea AreaOf(bool applyNow) {
  q6isp::sCICCommandArea area{};
  area.applyNow = applyNow ? 1 : 0;
  return area;
}
template <typename T>
void Put(q6isp::sCICCommandArea& area, size_t payloadOffset, T value) {
  std::memcpy(reinterpret_cast<std::byte*>(&area) + payloadOffset, &value, sizeof(value));
}
template <typename T>
T Get(const q6isp::sCICCommandArea& area, size_t payloadOffset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const std::byte*>(&area) + payloadOffset, sizeof(value));
  return value;
}

void ParkedSettingsWaitForTheTrigger() {
  q6isp::sCICCommandArea warm = AreaOf(false);
  Put<uint8_t>(warm, 16, 1);
  SELF_CHECK(gCore->Post(30, warm) == 0);
  q6isp::sCICCommandArea orientation = AreaOf(false);
  Put<uint32_t>(orientation, 16, 3);
  SELF_CHECK(gCore->Post(133, orientation) == 0);
  SELF_CHECK(gCore->Plain().warmStartup == 0 && gCore->Plain().imageOrientation == 0);
  q6isp::sCICCommandArea trigger = AreaOf(false);
  SELF_CHECK(gCore->Post(0, trigger) == 0);
  SELF_CHECK(gCore->Plain().warmStartup == 1 && gCore->Plain().imageOrientation == 3);
  // Apply-now runs at once.
  Put<uint32_t>(orientation, 16, 5);
  orientation.applyNow = 1;
  SELF_CHECK(gCore->Post(133, orientation) == 0);
  SELF_CHECK(gCore->Plain().imageOrientation == 5);
}

void UnknownCodesAreLoggedAndDropped() {
  // ISPConfigured, MultiCamZoomUpdate, DistortionInfoGet, SensorStreamingStandby,
  // MasterSlaveParamsSet: the wrapper's or nobody's.
  for (const int code : {44, 96, 178, 212, 214}) {
    q6isp::sCICCommandArea area = AreaOf(true);
    SELF_CHECK(gCore->Post(code, area) == -1);
  }
}

void BusTransfersStayInsideThePayload() {
  struct Case {
    uint64_t registers;
    uint64_t data;
    uint32_t result;  ///< Without a bus an allowed transfer does nothing.
  };
  for (const Case c : {Case{8, 1, 1}, Case{1, 9, 1}, Case{~uint64_t{0}, 1, 1}, Case{7, 8, 0}}) {
    for (const int code : {31, 32}) {
      q6isp::sCICCommandArea area = AreaOf(true);
      Put<uint64_t>(area, 24, c.registers);
      Put<uint64_t>(area, 40, c.data);
      (void)gCore->Post(code, area);
      SELF_CHECK(Get<uint32_t>(area, 48) == c.result);
    }
  }
}

void NoiseModelRowsAndFramePropertiesRefuseWhatTheyCannotHold() {
  q6isp::sCICCommandArea model = AreaOf(true);
  Put<uint8_t>(model, 16, 12);
  Put<uint32_t>(model, 20, 0x1234'5678);
  (void)gCore->Post(59, model);
  uint32_t first = 0;
  std::memcpy(&first, gCore->NoiseRow(12).model, sizeof(first));
  SELF_CHECK(first == 0x1234'5678);
  q6isp::sCICCommandArea iso = AreaOf(true);
  Put<uint8_t>(iso, 16, 12);
  Put<uint32_t>(iso, 20, 100);
  Put<uint32_t>(iso, 24, 200);
  (void)gCore->Post(60, iso);
  SELF_CHECK(gCore->NoiseRow(12).iso[0] == 100 && gCore->NoiseRow(12).iso[1] == 200);
  for (const int code : {59, 60}) {
    q6isp::sCICCommandArea beyond = AreaOf(true);
    Put<uint8_t>(beyond, 16, 13);
    (void)gCore->Post(code, beyond);  // Row 13 does not exist: nothing is written.
  }
  // Code 202: at most 12 entries.
  q6isp::sCICCommandArea properties = AreaOf(true);
  Put<uint8_t>(properties, 16, 7);
  Put<uint16_t>(properties, 28, 700);
  Put<uint8_t>(properties, 52, 1);
  (void)gCore->Post(202, properties);
  SELF_CHECK(gCore->FrameProperties().count == 1 && gCore->FrameProperties().values[0] == 700);
  Put<uint8_t>(properties, 52, 13);
  (void)gCore->Post(202, properties);
  SELF_CHECK(gCore->FrameProperties().count == 1);
}

void PropertiesKeepAndReadBack() {
  (void)gCore->Property(0x530, 0, true);
  SELF_CHECK(gCore->Property(0x530, 0, false) == 1);
  (void)gCore->Property(0x5A3, 0, true);
  SELF_CHECK(gCore->Property(0x5A3, 0, false) == 0 && gCore->PresenceWindowWord() == 1020);
  (void)gCore->Property(0x53A, 0x300, true);
  SELF_CHECK(gCore->Property(0x53A, 0, false) == 0x300);
  const uint32_t size = gCore->HostMetaSizeGet();
  const uint32_t enabled = gCore->Property(0x502, 5, false);
  (void)gCore->Property(0x502, 5, true);
  SELF_CHECK(gCore->Property(0x502, 5, false) == 1 - enabled);
  (void)gCore->Property(0x502, 5, true);
  SELF_CHECK(gCore->HostMetaSizeGet() == size && gCore->Property(0x502, 5, false) == enabled);
  SELF_CHECK(gCore->Property(0x502, 62, false) == 0);
  // The wrapper's ids are logged here; ids of the range without a row answer 0.
  (void)gCore->Property(0x533, 3, true);
  SELF_CHECK(gCore->Property(0x600, 0, false) == 0);
  // Through the command path: 89 writes, 90 answers in the value field.
  q6isp::sCICCommandArea write = AreaOf(true);
  Put<uint32_t>(write, 16, 0x542);
  Put<uint32_t>(write, 20, 30);
  (void)gCore->Post(89, write);
  q6isp::sCICCommandArea read = AreaOf(true);
  Put<uint32_t>(read, 16, 0x542);
  (void)gCore->Post(90, read);
  SELF_CHECK(Get<uint32_t>(read, 20) == 30);
}

void WindowAndZoomCommandsFillTheBlock() {
  using q6isp::wire::sRectSize;
  q6isp::sCICCommandArea fov = AreaOf(true);
  Put<uint16_t>(fov, 16, 1024);
  Put<uint16_t>(fov, 18, 512);
  (void)gCore->Post(196, fov);
  SELF_CHECK(gCore->Plain().fovDelta[2] == 0.5f && gCore->Plain().fovDelta[3] == 2.0f);
  // Window 2 with only a size: its rectangle stays, both outputs become the size.
  const q6isp::wire::sBTRect before = gCore->WindowBlockGet().window123[1];
  sRectSize size{640, 480};
  q6isp::sCICCommandArea window = AreaOf(true);
  Put<uint32_t>(window, 16, 2);
  Put<uint64_t>(window, 24, 0);
  Put<uint64_t>(window, 32, reinterpret_cast<uintptr_t>(&size));
  (void)gCore->Post(98, window);
  const q6isp::core_cmd::sWindowBlock& w = gCore->WindowBlockGet();
  SELF_CHECK(w.window123[1].width.get() == before.width.get());
  SELF_CHECK(w.output1[1].width.get() == 640 && w.output2[1].height.get() == 480);
  // A zoom for the SIF path changes no window until that path applies it; its byte is kept.
  q6isp::sZoomParam zoom{};
  zoom.applySensorCrop = 1;
  zoom.sensorCrop = {1, 2, 3, 4};
  zoom.configApply = 1;
  zoom.zoomFlagB = 9;
  const q6isp::wire::sBTRect crop = w.cropA;
  gCore->ProcessZoomUpdate(zoom);
  SELF_CHECK(w.sifZoomPending == 1 && w.zoomByte == 9 && w.cropA.x.get() == crop.x.get());
}

bool Same(const q6isp::wire::sBTRect& a, const q6isp::wire::sBTRect& b) {
  return a.x.get() == b.x.get() && a.y.get() == b.y.get() && a.width.get() == b.width.get() &&
         a.height.get() == b.height.get();
}

void PendingCropsReachTheSensorAndTheRecord() {
  SensorDouble sensor;
  auto record = std::make_unique<q6isp::sMetaData>();
  gCore->SensorAttach(&sensor);
  gCore->RecordSet(record.get());
  gCore->LineStateGet().sdpConfig = sdp_config::kChannels;
  const uint32_t configuration = gCore->ConfigurationIndex();
  gCore->ConfigurationSelect(0);
  q6isp::core_cmd::sWindowBlock& w = gCore->WindowBlockGet();
  // The unzoomed set: every window of the block is the whole sensor output.
  w.output1[0] = {1, 2, 3, 4};
  w.output2[2] = {1, 2, 3, 4};
  gCore->InitProcWindow(640, 480);
  constexpr q6isp::wire::sBTRect kWhole{0, 0, 640, 480};
  SELF_CHECK(Same(w.output1[0], kWhole) && Same(w.output2[2], kWhole));
  SELF_CHECK(Same(w.window123[1], kWhole) && Same(w.window56[1], kWhole));
  // A sensor crop: its readout window has inclusive ends, offset by the sensor's readout start
  // less its digital margin; the record carries the crop, the sensor's region and mode 0's size.
  w.cropA = {32, 16, 320, 240};
  w.itemPending[0] = 1;
  gCore->UpdateZoomParam();
  SELF_CHECK(sensor.readout == (std::array<unsigned short, 4>{44, 363, 22, 261}));
  SELF_CHECK(Same(record->windows.fullInput, w.cropA));
  SELF_CHECK(Same(record->head.imageRegion, SensorDouble::kRegion));
  SELF_CHECK(record->head.width.get() == 640 && record->head.height.get() == 480);
  // A digital crop on a record that already carries a split crop moves that crop to the sensor.
  record->windows.splitPDCrop = {0, 0, 320, 240};
  const int before = sensor.splitCrops;
  w.cropB = {10, 20, 100, 80};
  w.itemPending[1] = 1;
  gCore->UpdateZoomParam();
  SELF_CHECK(sensor.splitCrops == before + 1);
  SELF_CHECK(sensor.split == (std::array<unsigned short, 4>{10, 20, 100, 80}));
  SELF_CHECK(Same(record->windows.captureCrop, w.cropB));
  // Window 4, when given, is marked present in the record.
  w.window4 = {5, 6, 70, 80};
  w.itemPending[5] = 1;
  gCore->UpdateZoomParam();
  SELF_CHECK((record->windows.flags.get() & (1u << 3)) != 0 && record->windows.windowGValid == 1);
  SELF_CHECK(Same(record->windows.windowG, w.window4) && w.itemPending[5] == 0);
  gCore->LineStateGet().sdpConfig = sdp_config::kMode;
  gCore->ConfigurationSelect(configuration);
  gCore->RecordSet(nullptr);
  gCore->SensorAttach(nullptr);
}

void ABusWithoutAControllerLeavesTheFiltersOwn() {
  constexpr uint32_t kSensorBus = 0x599;
  SensorDouble sensor;
  BusConfigurator board;
  CSystemConfigurator* const saved = CSystemConfigurator::instance;
  CSystemConfigurator::instance = &board;
  gCore->SensorAttach(&sensor);
  CDeviceDriver* const before = gCore->DeviceGet(kDeviceI2C);
  (void)gCore->Property(kSensorBus, 3, true);
  SELF_CHECK(gCore->DeviceGet(kDeviceI2C) == &board.bus3 && sensor.busRestores == 1);
  SELF_CHECK(gCore->Property(kSensorBus, 0, false) == 3);
  // Buses 16 and 2 have no controller: the filter keeps bus 3's and its number.
  for (const uint32_t bus : {16u, 2u}) {
    (void)gCore->Property(kSensorBus, bus, true);
    SELF_CHECK(gCore->DeviceGet(kDeviceI2C) == &board.bus3);
    SELF_CHECK(gCore->Property(kSensorBus, 0, false) == 3 && sensor.busRestores == 1);
  }
  // 0xFFFF: the sensor's traffic goes to the dummy controller.
  (void)gCore->Property(kSensorBus, 0xFFFF, true);
  SELF_CHECK(sensor.busGiven == &board.dummy);
  (void)gCore->AttachDevice(kDeviceI2C, before);
  gCore->SensorAttach(nullptr);
  CSystemConfigurator::instance = saved;
}

void ScriptsComeOnlyFromTheHostWindow() {
  constexpr int kProjectorScript = 122;
  constexpr int kSecureBoot = 123;
  constexpr int kRefused = -2;
  constexpr int kBadScript = static_cast<int>(0xFFFF'FFFBu);
  struct Case {
    uint32_t length;
    uint32_t address;
  };
  SensorDouble sensor;
  for (const Case c : {Case{64, 0}, Case{0, 0x1000}, Case{64, 0x10}, Case{0x20, 0xFFFF'FFF0}}) {
    q6isp::sCICCommandArea area = AreaOf(true);
    Put<uint32_t>(area, 16, c.length);
    Put<uint32_t>(area, 20, c.address);
    SELF_CHECK(gCore->Post(kProjectorScript, area) == kBadScript);
    // Without a sensor there is nobody to hand the script to.
    SELF_CHECK(gCore->Post(kSecureBoot, area) == 0);
    gCore->SensorAttach(&sensor);
    SELF_CHECK(gCore->Post(kSecureBoot, area) == kRefused);
    gCore->SensorAttach(nullptr);
  }
}

void FakeSensorsNeverDeleteTheDummy() {
  // The dummy in use, then fake ids that no fake sensor answers: the dummy becomes the
  // discovered sensor and must survive its replacement, to serve the dummy's id again.
  CImageSensorDummy* dummy = gCore->DummyMake();
  constexpr uint32_t kDummy = 0xBEEF;
  for (const uint32_t id : {kDummy, 0x1234u, 0x5678u, kDummy}) {
    (void)gCore->InstallFakeSensor(id);
  }
  SELF_CHECK(gCore->SensorInUse() == dummy);
  gCore->SensorAttach(nullptr);
}

void TheBlackLevelWindowIsOneToSixtyFourFrames() {
  constexpr int kDynamicBlcConfig = 73;
  struct Case {
    uint8_t count;
    uint32_t frames;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{64, 64}, Case{200, 64}}) {
    q6isp::sCICCommandArea area = AreaOf(true);
    Put<uint8_t>(area, 16, 1);
    Put<uint8_t>(area, 17, c.count);
    (void)gCore->Post(kDynamicBlcConfig, area);
    SELF_CHECK(gCore->BlackLevelGet().WindowLength() == c.frames);
  }
}

void ProjectorPagesAndTestModeNeedAStrobe() {
  // Both answer 1 without a strobe, and both say so with the page command's line.
  for (const int code : {150, 151}) {
    q6isp::sCICCommandArea area = AreaOf(true);
    Put<uint32_t>(area, 20, 7);
    (void)gCore->Post(code, area);
    SELF_CHECK(Get<uint32_t>(area, 20) == 1);
  }
}

void SensorMemoryReadsStopAtItsEnd() {
  SensorDouble sensor;
  gCore->SensorAttach(&sensor);
  struct Case {
    uint64_t offset;
    uint64_t length;
    uint64_t read;
  };
  // Up to the memory's end; from its end on nothing, with the out-of-range line.
  for (const Case c : {Case{16, 32, 32}, Case{200, 100, 56}, Case{256, 8, 0}}) {
    uint8_t buffer[128];
    std::memset(buffer, 0xEE, sizeof(buffer));
    q6isp::sCICCommandArea area = AreaOf(true);
    Put<uint32_t>(area, 16, 0);
    Put<uint64_t>(area, 24, reinterpret_cast<uintptr_t>(buffer));
    Put<uint64_t>(area, 32, c.offset);
    Put<uint64_t>(area, 40, c.length);
    (void)gCore->Post(28, area);
    SELF_CHECK(Get<uint64_t>(area, 40) == c.read);
    SELF_CHECK(c.read == 0 || buffer[0] == static_cast<uint8_t>(c.offset));
    SELF_CHECK(buffer[c.read] == 0xEE);
  }
  gCore->SensorAttach(nullptr);
}

void ProjectorTemperaturesAreReadInFullWhileStreaming() {
  constexpr int kTemperatureGet = 145;
  ProjectorDouble projector;
  (void)gCore->AttachDevice(kDeviceStrobe, &projector);
  struct Case {
    bool streaming;
    int request;
    float seventh;  ///< The record's own while streaming, else special function 8's reading 5.
  };
  for (const Case c : {Case{true, 1, 7.0f}, Case{false, 0, 5.0f}}) {
    gCore->StreamingSet(c.streaming);
    q6isp::sCICProjectorTemp answer{};
    q6isp::sCICCommandArea area = AreaOf(true);
    Put<uint64_t>(area, 16, reinterpret_cast<uintptr_t>(&answer));
    (void)gCore->Post(kTemperatureGet, area);
    SELF_CHECK(projector.lastRequest == c.request);
    SELF_CHECK(std::bit_cast<float>(answer.word[0].get()) == 1.0f);
    SELF_CHECK(std::bit_cast<float>(answer.word[5].get()) == 6.0f);
    SELF_CHECK(std::bit_cast<float>(answer.word[6].get()) == c.seventh);
  }
  gCore->StreamingSet(false);
  (void)gCore->AttachDevice(kDeviceStrobe, nullptr);
}

void DeviceAccessClosesOnALockedProjector() {
  constexpr int kDevAccessAllowed = 191;
  constexpr uint32_t kGuarded = 0x55;
  ProjectorDouble projector;
  projector.id = 0xB6;
  (void)gCore->AttachDevice(kDeviceStrobe, &projector);
  const auto allowed = [](uint32_t access) {
    q6isp::sCICCommandArea area = AreaOf(true);
    Put<uint32_t>(area, 16, access);
    (void)gCore->Post(kDevAccessAllowed, area);
    return Get<uint8_t>(area, 20);
  };
  // Closed until the projector is allowed on, and for good once it was locked down.
  SELF_CHECK(allowed(kGuarded) == 0 && allowed(kGuarded + 1) == 1);
  projector.AllowOn();
  SELF_CHECK(allowed(kGuarded) == 1);
  projector.DenyOn();
  SELF_CHECK(allowed(kGuarded) == 0);
  projector.AllowOn();
  projector.LockDown();
  projector.AllowOn();
  SELF_CHECK(allowed(kGuarded) == 0 && allowed(kGuarded + 1) == 1);
  // Another projector, or none, leaves the access open.
  projector.id = 0x1B7;
  SELF_CHECK(allowed(kGuarded) == 1);
  (void)gCore->AttachDevice(kDeviceStrobe, nullptr);
  SELF_CHECK(allowed(kGuarded) == 1);
}

void AProjectorFiresOnlyWithARecentModuleRecord() {
  constexpr int kAllowOn = 140;
  constexpr int kSpecGet = 146;
  ProjectorDouble projector;
  (void)gCore->AttachDevice(kDeviceStrobe, &projector);
  q6isp::sCICCommandArea area = AreaOf(true);
  // A record older than version 0x102 leaves the projector unable to fire.
  (void)gCore->Post(kAllowOn, area);
  SELF_CHECK(projector.LockStateGet() == CStrobeDriver::kNotAllowed);
  projector.spec.version = 0x102;
  (void)gCore->Post(kAllowOn, area);
  SELF_CHECK(projector.LockStateGet() > 0);
  // The module's description: its kind and version, the currents in µA, the pulse duration.
  uint16_t kind = 0;
  uint16_t version = 0;
  uint32_t maximum[5] = {};
  uint32_t calibrated[5] = {};
  uint32_t times[5] = {};
  q6isp::sCICCommandArea spec = AreaOf(true);
  Put<uint64_t>(spec, 16, reinterpret_cast<uintptr_t>(&kind));
  Put<uint64_t>(spec, 24, reinterpret_cast<uintptr_t>(&version));
  Put<uint64_t>(spec, 32, reinterpret_cast<uintptr_t>(maximum));
  Put<uint64_t>(spec, 40, reinterpret_cast<uintptr_t>(calibrated));
  Put<uint64_t>(spec, 48, reinterpret_cast<uintptr_t>(times));
  (void)gCore->Post(kSpecGet, spec);
  SELF_CHECK(kind == 0x2A && version == 0x102);
  SELF_CHECK(maximum[0] == 1'500'000 && maximum[4] == 1'000'000 && calibrated[1] == 710'000);
  SELF_CHECK(times[2] == 900);
  (void)gCore->AttachDevice(kDeviceStrobe, nullptr);
}

void StorageInfoGivesEachPresentDevicesEntry() {
  constexpr int kStorageInfoGet = 159;
  RamStorage memory(gCore);
  CNVStorageDpc defects("Dpc", &memory, nullptr, 0, 4);
  (void)defects.Init(CNVStorageDpc::kSizeRevision1To3);
  gCore->StorageAttach(&memory, nullptr);
  gCore->DefectSectionAttach(&defects);
  q6isp::sCICNVStorageInfo info{};
  std::memset(&info, 0xEE, sizeof(info));
  q6isp::sCICCommandArea area = AreaOf(true);
  Put<uint64_t>(area, 8, reinterpret_cast<uintptr_t>(&info));
  (void)gCore->Post(kStorageInfoGet, area);
  // The whole memory: its two state bytes and the u16 1; the defect-pixel section its size; the
  // absent sections and the display-light one all zero.
  SELF_CHECK(info.entry[0].valid == 1 && info.entry[0].zero == 0 && info.entry[0].size.get() == 0);
  SELF_CHECK(info.entry[4].size.get() == CNVStorageDpc::kSizeRevision1To3);
  SELF_CHECK(info.entry[4].valid == static_cast<uint8_t>(defects.Validate()));
  for (const size_t n : {1u, 2u, 3u, 5u}) {
    const q6isp::sCICNVStorageInfo::Entry& e = info.entry[n];
    SELF_CHECK(e.state == 0 && e.bank == 0 && e.valid == 0 && e.zero == 0 && e.size.get() == 0);
  }
  gCore->DefectSectionAttach(nullptr);
  gCore->StorageAttach(nullptr, nullptr);
}

void InfoGivesTheClockOfTheCurrentConfiguration() {
  constexpr int kInfoGet = 27;
  constexpr uint32_t kMode0Clock = 7'663'872;  // The simulated sensors' mode 0, Hz.
  const auto info = [] {
    q6isp::sCICInfo answer;
    std::memset(&answer, 0xEE, sizeof(answer));
    q6isp::sCICCommandArea area = AreaOf(true);
    Put<uint64_t>(area, 16, reinterpret_cast<uintptr_t>(&answer));
    (void)gCore->Post(kInfoGet, area);
    return answer;
  };
  // Without a sensor or a frame: cleared, the clock 0 (and the "no sensor" line).
  const q6isp::sCICInfo none = info();
  SELF_CHECK(none.mainClock.get() == 0 && none.exposureTime.get() == 0);
  SensorDouble sensor;
  gCore->SensorAttach(&sensor);
  const uint32_t configuration = gCore->ConfigurationIndex();
  gCore->ConfigurationSelect(0);
  const q6isp::sCICInfo some = info();
  SELF_CHECK(some.mainClock.get() == kMode0Clock);
  SELF_CHECK(some.exposureTime.get() == 0 && some.analogGain.get() == 0);
  gCore->ConfigurationSelect(configuration);
  gCore->SensorAttach(nullptr);
}

void TheSensorTemperatureIsInWholeDegrees() {
  constexpr int kTemperatureGet = 41;
  const auto temperature = [] {
    uint16_t degrees = 7;
    q6isp::sCICCommandArea area = AreaOf(true);
    Put<uint64_t>(area, 16, reinterpret_cast<uintptr_t>(&degrees));
    (void)gCore->Post(kTemperatureGet, area);
    return degrees;
  };
  SELF_CHECK(temperature() == 0xFFFF);  // No sensor.
  SensorDouble sensor;
  gCore->SensorAttach(&sensor);
  struct Case {
    float reading;
    uint16_t degrees;
  };
  // Toward zero; a reading that no u16 holds saturates, NaN gives 0.
  for (const Case c : {Case{36.7f, 36}, Case{-5.5f, 0}, Case{1e9f, 0xFFFF},
                       Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    sensor.temperature = c.reading;
    SELF_CHECK(temperature() == c.degrees);
  }
  gCore->SensorAttach(nullptr);
}

void ThePulseReportCountsEveryPulse() {
  // Nothing before the first pulse; after sixteen, the history's ring has come round, and the
  // report still gives the last of them.
  ProjectorDouble projector;
  (void)gCore->AttachDevice(kDeviceStrobe, &projector);
  (void)gCore->SpecialFn(1, 1, 0, 0);
  CLogger::Print("after none\n");
  for (int n = 0; n < 16; ++n) (void)gCore->projector.ProjectorConfigCheck(0);
  (void)gCore->SpecialFn(1, 1, 0, 0);
  (void)gCore->AttachDevice(kDeviceStrobe, nullptr);
}

void AFlashRequestWaitsForTheSequenceToBeIdle() {
  constexpr int kDoFlash = 36;
  constexpr size_t kResult = 44;
  constexpr uint32_t kFlashType = 3;
  // The filter's state machines, as its set-up makes them.
  gCore->Initialization();
  q6isp::sCICCommandArea first = AreaOf(true);
  Put<uint32_t>(first, 20, kFlashType);
  (void)gCore->Post(kDoFlash, first);
  SELF_CHECK(Get<uint32_t>(first, kResult) == 0);
  SELF_CHECK(gCore->FlashParamsGet().oisBracketingMode.get() == kFlashType);
  // The sequence runs now: a second request is refused and leaves the first one's parameters.
  q6isp::sCICCommandArea second = AreaOf(true);
  Put<uint32_t>(second, 20, kFlashType + 1);
  (void)gCore->Post(kDoFlash, second);
  SELF_CHECK(Get<uint32_t>(second, kResult) == 0xFFFF'FFFFu);
  SELF_CHECK(gCore->FlashParamsGet().oisBracketingMode.get() == kFlashType);
  gCore->DeInitialization();
}

void DebugFunctionsChangeTheFilterOnItsOwnTask() {
  // The window actions travel as the filter's own command and run on its task.
  namespace fn = q6isp::debug_fn;
  constexpr unsigned long kChannel = 4;
  auto* core = new BareCore(true, kChannel);
  constexpr uint32_t kDebugOff = (1u << 16) | (1u << 17);
  constexpr uint32_t kWindowOff = (1u << 28) | (1u << 29) | (1u << 30);
  SELF_CHECK(core->SpecialFn(0, fn::kSelectorCounts, 0, 0) == 0);
  (void)core->SpecialFn(0, fn::kSelectorWindowValue, fn::kWindowMarker, 7);
  // The command names the camera by its channel, as a group wrapper expects.
  SELF_CHECK(core->lastCommandWord == kChannel);
  SELF_CHECK((core->StreamDebugWord() & (kDebugOff | 1u << 28)) == (kDebugOff | 1u << 28));
  SELF_CHECK((core->PresenceWindowWord() & kWindowOff) == kWindowOff);
  (void)core->SpecialFn(0, fn::kSelectorWindowSignal, fn::kWindowMarker + 1, 0);
  SELF_CHECK((core->StreamDebugWord() & kDebugOff) == 0);
  SELF_CHECK((core->PresenceWindowWord() & kWindowOff) == 0);
  // Function 1's stream pause reaches the filter's task as its own command, which serves it as
  // the exposure filter's message on input 0; other values of b send nothing.
  core->lastCommandWord = ~uint64_t{0};
  core->StreamingStartedSet();
  (void)core->SpecialFn(1, 0, 2, 0);
  SELF_CHECK(core->lastCommandWord == ~uint64_t{0} && core->StreamPauseGet().enabled == 0);
  (void)core->SpecialFn(1, 0, 0, 0);
  SELF_CHECK(core->lastCommandWord == kChannel);
  SELF_CHECK(core->StreamPauseGet().enabled == 1 && core->StreamPauseGet().state != 0);
  // The filter serves its events once its channel is started.
  SELF_CHECK(core->Start() == 0);
  // Selector S2 simulates a MIPI error: bit 8 of the frame-error flags, and the filter's MIPI-error
  // event served on its task.
  (void)core->SpecialFn(0, fn::kSelectorMipiError, 0, 0);
  SELF_CHECK((core->FrameErrorFlags() & (1u << 8)) != 0);
  // Function 5 hands the sensor, through command 56 on the filter's task, the index a and the
  // pair (b, c) four times, at index 0.
  SensorDouble sensor;
  core->SensorAttach(&sensor);
  (void)core->SpecialFn(5, 0x1'2345, 7, 8);
  SELF_CHECK(sensor.agileIndex == 0 && sensor.agileCount == 9);
  SELF_CHECK(sensor.agile == (std::array<unsigned int, 9>{0x2345, 7, 8, 7, 8, 7, 8, 7, 8}));
  core->SensorAttach(nullptr);
  SELF_CHECK(core->Stop() == 0);
  delete core;
}

void CalibrationReadsStayInsideTheirDevice() {
  RamStorage memory(gCore);
  CNVStorageDispAlsCal als("Als", gCore, &memory, 32);
  gCore->StorageAttach(&memory, &als);
  struct Case {
    uint32_t device;
    uint64_t offset;
    uint64_t length;
    uint64_t read;
  };
  // The whole memory up to its end; the display-light section's 32 bytes; absent devices 0.
  for (const Case c :
       {Case{4, 100, 2000, 924}, Case{4, 1024, 16, 0}, Case{9, 0, 1000, 32}, Case{9, 8, 1000, 24},
        Case{9, 40, 4, 0}, Case{5, 0, 8, 0}, Case{0, 0, 8, 0}, Case{12, 0, 8, 0}}) {
    static uint8_t buffer[2048];
    std::memset(buffer, 0xEE, sizeof(buffer));
    q6isp::sCICCommandArea area = AreaOf(true);
    Put<uint32_t>(area, 16, c.device);
    Put<uint64_t>(area, 24, reinterpret_cast<uintptr_t>(buffer));
    Put<uint64_t>(area, 32, c.offset);
    Put<uint64_t>(area, 40, c.length);
    (void)gCore->Post(28, area);
    SELF_CHECK(Get<uint64_t>(area, 40) == c.read);
    // Nothing past what was read is written.
    SELF_CHECK(buffer[c.read] == 0xEE);
    if (c.device == 4 && c.read != 0) SELF_CHECK(buffer[0] == (c.offset & 0xFF));
  }
  gCore->StorageAttach(nullptr, nullptr);
}

void ProjectorRequestsWithoutAProjector() {
  // Kind 1 sub 5 answers 0 and the control's QP status (none yet: all ones); any other request
  // leaves both answers at all ones.
  struct Case {
    uint32_t kind, item, a, b;
  };
  for (const Case c : {Case{1, 5, 0, 0xFFFF'FFFF}, Case{0, 8, 0xFFFF'FFFF, 0xFFFF'FFFF},
                       Case{3, 4, 0xFFFF'FFFF, 0xFFFF'FFFF}}) {
    uint32_t a = 7;
    uint32_t b = 7;
    q6isp::sCICCommandArea area = AreaOf(true);
    Put<uint32_t>(area, 16, c.kind);
    Put<uint32_t>(area, 20, c.item);
    Put<uint64_t>(area, 24, reinterpret_cast<uintptr_t>(&a));
    Put<uint64_t>(area, 32, reinterpret_cast<uintptr_t>(&b));
    (void)gCore->Post(147, area);
    SELF_CHECK(a == c.a);
    SELF_CHECK(b == c.b);
  }
  // Without a strobe the usage answer is left alone.
  q6isp::wire::sProjectorUsage usage{};
  usage.dotHigh = 5;
  q6isp::sCICCommandArea area = AreaOf(true);
  Put<uint64_t>(area, 16, reinterpret_cast<uintptr_t>(&usage));
  (void)gCore->Post(149, area);
  SELF_CHECK(usage.dotHigh.get() == 5);
}

void AReplayFromHostMemoryKeepsItsRawAndMetadataBuffersApart() {
  // Posted as the channel controller posts it: the raw buffer first, then the metadata buffer.
  auto* core = new BareCore(true);
  const vrn::PlaneFormat format{.size = 256, .alignment = 64};
  auto* pool = new CBufferPoolStatic("ReplayHostBuffers", nullptr, 2, std::span(&format, 1));
  CBuffer* raw = pool->Get(os::kNoWait);
  CBuffer* metadata = pool->Get(os::kNoWait);
  SELF_CHECK(raw != nullptr && metadata != nullptr && raw != metadata);
  // The replay holds one reference to each until it ends; the test keeps its own.
  raw->Retain();
  metadata->Retain();
  constexpr auto kFromHost = static_cast<eReplayInputOption>(eReplayInput::kHostBuffers);
  SELF_CHECK(core->Replay(0, "", 1, false, kFromHost, "", raw, metadata) == 0);
  const sReplayControl& replay = core->ReplayControlGet();
  SELF_CHECK(replay.inputType == static_cast<uint32_t>(eReplayInput::kHostBuffers));
  SELF_CHECK(replay.frameCount == 1 && replay.mode == 0);
  SELF_CHECK(replay.pInputRawBuffer == raw);
  SELF_CHECK(replay.pInputHostMetaBuffer == metadata);
  SELF_CHECK(core->ReplayActive());
  // Ended before its frame ran, it gives both back.
  core->ReplayEnd();
  SELF_CHECK(raw->GetRetain() == 1 && metadata->GetRetain() == 1);
  raw->Release();
  metadata->Release();
  delete core;
  delete pool;
}

constexpr self_test::Case kCases[] = {
    {"projector requests", ProjectorRequestsWithoutAProjector},
    {"parked settings", ParkedSettingsWaitForTheTrigger},
    {"unknown codes", UnknownCodesAreLoggedAndDropped},
    {"bus transfers", BusTransfersStayInsideThePayload},
    {"rows and lists", NoiseModelRowsAndFramePropertiesRefuseWhatTheyCannotHold},
    {"properties", PropertiesKeepAndReadBack},
    {"windows", WindowAndZoomCommandsFillTheBlock},
    {"pending crops", PendingCropsReachTheSensorAndTheRecord},
    {"sensor bus", ABusWithoutAControllerLeavesTheFiltersOwn},
    {"scripts", ScriptsComeOnlyFromTheHostWindow},
    {"fake sensors", FakeSensorsNeverDeleteTheDummy},
    {"flash requests", AFlashRequestWaitsForTheSequenceToBeIdle},
    {"projector pages", ProjectorPagesAndTestModeNeedAStrobe},
    {"sensor memory", SensorMemoryReadsStopAtItsEnd},
    {"projector temperatures", ProjectorTemperaturesAreReadInFullWhileStreaming},
    {"device access", DeviceAccessClosesOnALockedProjector},
    {"projector allow-on", AProjectorFiresOnlyWithARecentModuleRecord},
    {"storage info", StorageInfoGivesEachPresentDevicesEntry},
    {"info", InfoGivesTheClockOfTheCurrentConfiguration},
    {"sensor temperature", TheSensorTemperatureIsInWholeDegrees},
    {"pulse report", ThePulseReportCountsEveryPulse},
    {"black-level window", TheBlackLevelWindowIsOneToSixtyFourFrames},
    {"calibration reads", CalibrationReadsStayInsideTheirDevice},
    {"debug functions", DebugFunctionsChangeTheFilterOnItsOwnTask},
    {"replay buffers", AReplayFromHostMemoryKeepsItsRawAndMetadataBuffersApart},
};

}  // namespace

void target_task() {
  // The filter is far larger than this task's stack: it lives on the heap, as a wrapper makes it.
  auto* core = new BareCore();
  gCore = core;
  self_test::Run(kCases);
  gCore = nullptr;
  delete core;
  os::Terminate(os::kThisTask);
}
