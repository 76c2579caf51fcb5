// The core capture filter's command processor on a camera without devices, run from this image's
// task as a group wrapper's task runs it: settings wait parked for the trigger, an unknown code is
// logged, the bus transfers stay inside the payload's room, the noise-model rows and the
// frame-property lists refuse what they cannot hold, the properties keep and read back their
// values, and the window and zoom commands fill the window block.
#include <cstring>

#include "q6isp/drivers/NVMParser/CNVStorage.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_discovery.h"
#include "q6isp/filters/IC/capture_special_functions.h"
#include "q6isp/wire/projector_commands.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"
#include "vrn/os/tests/self_test.h"

namespace {

constexpr int kPriority = 60;

/// The core filter without its hardware layer: every hardware slot answers 0.
class BareCore final : public CImageCaptureCore {
 public:
  /// With `run`, a task of its own once the hardware slots exist.
  explicit BareCore(bool run = false)
      : CImageCaptureCore(run ? "CoreTask" : "CoreCmd", nullptr, kPriority, 0, false) {
    if (run) (void)Run();
  }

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

void DebugFunctionsChangeTheFilterOnItsOwnTask() {
  // The window actions travel as the filter's own command and run on its task.
  namespace fn = q6isp::debug_fn;
  auto* core = new BareCore(true);
  constexpr uint32_t kDebugOff = (1u << 16) | (1u << 17);
  constexpr uint32_t kWindowOff = (1u << 28) | (1u << 29) | (1u << 30);
  SELF_CHECK(core->SpecialFn(0, fn::kSelectorCounts, 0, 0) == 0);
  (void)core->SpecialFn(0, fn::kSelectorWindowValue, fn::kWindowMarker, 7);
  SELF_CHECK((core->StreamDebugWord() & (kDebugOff | 1u << 28)) == (kDebugOff | 1u << 28));
  SELF_CHECK((core->PresenceWindowWord() & kWindowOff) == kWindowOff);
  (void)core->SpecialFn(0, fn::kSelectorWindowSignal, fn::kWindowMarker + 1, 0);
  SELF_CHECK((core->StreamDebugWord() & kDebugOff) == 0);
  SELF_CHECK((core->PresenceWindowWord() & kWindowOff) == 0);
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

constexpr self_test::Case kCases[] = {
    {"projector requests", ProjectorRequestsWithoutAProjector},
    {"parked settings", ParkedSettingsWaitForTheTrigger},
    {"unknown codes", UnknownCodesAreLoggedAndDropped},
    {"bus transfers", BusTransfersStayInsideThePayload},
    {"rows and lists", NoiseModelRowsAndFramePropertiesRefuseWhatTheyCannotHold},
    {"properties", PropertiesKeepAndReadBack},
    {"windows", WindowAndZoomCommandsFillTheBlock},
    {"calibration reads", CalibrationReadsStayInsideTheirDevice},
    {"debug functions", DebugFunctionsChangeTheFilterOnItsOwnTask},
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
