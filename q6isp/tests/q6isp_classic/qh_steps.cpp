// Steps of the capture hardware layer: a hardware component of either capture line over a small
// capture-filter face of its own (a channel and sensor interface that no camera of the board
// uses), whose interrupt routines the steps call as the configuration driver would.
//
//   qhmake (sif, ch, line)      makes the face and the component (line 0 classic, 1 core) and
//                               registers its sources; 0.
//   qhexpect (bits, dual)       a frame's request: the expected completion bits, none collected,
//                               no source done pending; `dual` sets the dual-bank write; 0.
//   qhisr (routine, status, source)
//                               runs routine (HardwareRoutine) with `status`; answers the events
//                               it raised, bit e for eCaptureEvent e, and clears them.
//   qhword (which)              a word of the component or the face (HardwareWord).
//   qhraw (cropHeight, check, cropWidth)
//                               a frame's raw request with the SIFR crop on: a sensor that reads
//                               out SIFR, a 256 x 128 raw form (16 bits a sample, SIFR halves the
//                               lines) and one 32,768-byte raw buffer in pool 1, its crop
//                               `cropWidth` wide (0: 256); the filter's DMA check answers `check`;
//                               answers the result | free buffers << 8 | the expected bits << 16.
//   qhthumb (red, blue)         a frame's thumbnail request (ratios 2 and 2, green 4096); answers
//                               the result | free thumbnails << 8 | the expected bits << 16.
//   qhdrop ()                   unregisters the sources and deletes both; 0.
//   qhcore (sif, ch, status)    makes a core filter's Q8 layer (no wrapper) on camera channel `ch`
//                               and sensor interface `sif`, installs its devices and registers
//                               its sources, runs its sensor-interface routine with `status` and
//                               its signal processor on the SIF error event, then deletes it;
//                               answers the SIF error code | the SIF error count << 32.
#include <array>
#include <cstdint>
#include <iterator>

#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/Q8/CImageCaptureCoreQ8.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

namespace {

using classic_test::kBadArgument;
using classic_test::kNothingYet;
using Source = q6isp::wire::eQeltInterruptSource;

/// A sensor that reads out a reduced stream and gives its thumbnail ratios.
class SifrSensor final : public CImageSensorSimulated {
 public:
  static constexpr unsigned kThumbnailRatio = 2;
  SifrSensor() : CImageSensorSimulated("qhSensor", nullptr, false, ModeTable(672, 512)) {}
  using CImageSensorSimulated::StreamingStart;
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }
  uint32_t IsSifrOnGet(unsigned long) const override { return 1; }
  void ThumbnailGet(unsigned int, unsigned int* horizontal, unsigned int* vertical, unsigned long*,
                    unsigned long*) override {
    *horizontal = kThumbnailRatio;
    *vertical = kThumbnailRatio;
  }
};

/// A capture filter as the hardware component sees it: records, signals, pools and a sensor that
/// the buffer steps set; the sensor interface and DMA input that the installation makes are its.
class FaceDouble final : public CObject, public CCaptureFilterFace {
 public:
  FaceDouble(uint32_t sif, uint32_t channel)
      : CObject("HardwareFace", nullptr), sif_(sif), channel_(channel) {
    for (SEMA& signal : signals_) signal = os::AcquireSemaphore();
  }
  ~FaceDouble() override {
    for (SEMA signal : signals_) os::ReturnSemaphore(signal);
    delete devices_[kDeviceSensorController];
    delete devices_[kDeviceSifDmaIn];
    for (CBufferPool* pool : pools) delete pool;
    delete sensor;
  }
  CObject* FilterObjectGet() override { return this; }
  uint32_t CameraChannelGet() const override { return channel_; }
  uint32_t SifIndexGet() const override { return sif_; }
  CDeviceDriver* DeviceGet(eDeviceType type) const override {
    if (type == kDeviceImageSensor) return sensor;
    return type < kDeviceTypes ? devices_[type] : nullptr;
  }
  int AttachDevice(eDeviceType type, CDeviceDriver* device) override {
    // The bus and the LPDP receiver are the configurator's; the rest the installation made.
    if (type == kDeviceSensorController || type == kDeviceSifDmaIn || type == kDeviceDmaOut) {
      devices_[type] = device;
    }
    return 0;
  }
  COisDevice* StabiliserGet() override { return nullptr; }
  void StabiliserAttach(COisDevice*) override {}
  sCaptureModule& ModuleGet() override { return module_; }
  sCImageSensorInfo& SensorInfoRecordGet() override { return *info_; }
  sDiscoverIndexTables& DiscoverIndexTablesGet() override { return indexes_; }
  sCaptureFrameTimes& FrameTimesGet() override { return times; }
  sCaptureLineState& LineStateGet() override { return line; }
  q6isp::sMetaData* FrameRecordGet() override { return nullptr; }
  sCaptureFrameSifr& FrameSifrGet() override { return sifr; }
  bool StreamingGet() const override { return true; }
  uint32_t CaptureStateGet() const override { return 0; }
  int32_t MipiLinkGet() const override { return -1; }
  uint32_t StreamingModeWordGet() const override { return 1; }
  CBufferPool* PoolGet(size_t index) override {
    return index < pools.size() ? pools[index] : nullptr;
  }
  CPipe* OutputPipeGet(size_t) override { return nullptr; }
  const SEMA* SignalListGet(uint32_t* count) const override {
    if (count != nullptr) *count = static_cast<uint32_t>(signals_.size());
    return signals_.data();
  }
  SEMA EventSignalGet(eCaptureEvent event) const override {
    return signals_[static_cast<size_t>(event)];
  }
  CStrobeDriver* ProjectorDriverGet() override { return nullptr; }
  uint32_t ProjectorOptionsGet() const override { return 0; }
  uint32_t ReplayFrameCountGet() const override { return 0; }
  int ReplayGetDMAInputIndex() override { return 3; }
  bool ReplayThroughSifGet() const override { return replayThroughSif; }
  int ReplayTriggerNext() override { return -1; }
  int ReplayRawInputNext() override { return -1; }
  bool TofFrameSeqActiveGet() const override { return false; }
  int ValidateSifDMAConfig() override { return dmaCheck; }

  /// The events raised since the last call, bit e for event e; each is cleared.
  uint64_t TakeRaised() {
    uint64_t raised = 0;
    for (size_t e = 0; e < signals_.size(); ++e) {
      if (os::IsSignalled(signals_[e])) raised |= uint64_t{1} << e;
      os::Reset(signals_[e]);
    }
    return raised;
  }

  sCaptureFrameTimes times{};
  sCaptureLineState line{};
  sCaptureFrameSifr sifr{};
  bool replayThroughSif = true;
  int dmaCheck = 0;  ///< What the filter's DMA check answers: 1, the buffer is too small.
  std::array<CBufferPool*, 12> pools{};
  SifrSensor* sensor = nullptr;

 private:
  uint32_t sif_;
  uint32_t channel_;
  sCaptureModule module_{};
  std::array<CDeviceDriver*, kDeviceTypes> devices_{};
  sCImageSensorInfo* info_ = nullptr;
  sDiscoverIndexTables indexes_{};
  std::array<SEMA, kCaptureEvents> signals_{};
};

FaceDouble* face = nullptr;
CCaptureHardware* hardware = nullptr;

/// The routines qhisr runs.
enum class HardwareRoutine : uint64_t {
  kSensorInterface,
  kSifDma,
  kFepDma,
  kSourceDone,
  kAxi,
  kSideBand0,
  kSideBandIn0,
  kMipi,
};

/// The words qhword answers.
enum class HardwareWord : uint64_t {
  kCollect,
  kCollected,
  kPending,
  kFrameStarts,
  kArmCounter,
  kFrameEndSeen,
  kOverflows,
  kSifStatus,
  kAxiStatus,
  kReadoutStarted,
};

void RoutinesFill();

uint64_t Make(uint64_t sif, uint64_t ch, uint64_t line) {
  if (face != nullptr || sif > 4 || ch > 5 || line > 1) return kBadArgument;
  face = new FaceDouble(static_cast<uint32_t>(sif), static_cast<uint32_t>(ch));
  hardware = new CCaptureHardware(*face, line == 0 ? kClassicLineRow : kCoreLineRow);
  RoutinesFill();
  hardware->InterruptsRegister();
  face->TakeRaised();
  return 0;
}

uint64_t Expect(uint64_t bits, uint64_t dual, uint64_t) {
  if (hardware == nullptr) return kNothingYet;
  hardware->intCollectDMA = static_cast<uint32_t>(bits);
  hardware->intCollectedDMA = 0;
  hardware->frameDonePending = 0;
  face->line.fepDualBankWrite = dual != 0 ? 1 : 0;
  return 0;
}

/// The routines as the configuration driver holds them: called through these pointers, which
/// qhmake fills, as an interrupt would call them.
using IsrRoutine = int (*)(void*, uint32_t, Source);
IsrRoutine isrRoutines[7] = {};
/// Volatile: a pointer that only ever holds one routine would otherwise be folded into a call.
void (*volatile mipiCallback)(void*, uint32_t, uint32_t) = nullptr;

void RoutinesFill() {
  isrRoutines[static_cast<size_t>(HardwareRoutine::kSensorInterface)] =
      CCaptureHardware::SensorInterfaceISR;
  isrRoutines[static_cast<size_t>(HardwareRoutine::kSifDma)] = CCaptureHardware::SifDMAISR;
  isrRoutines[static_cast<size_t>(HardwareRoutine::kFepDma)] = CCaptureHardware::FepDMAISR;
  isrRoutines[static_cast<size_t>(HardwareRoutine::kSourceDone)] = CCaptureHardware::SrcDoneISR;
  isrRoutines[static_cast<size_t>(HardwareRoutine::kAxi)] = CCaptureHardware::AxiErrorISR;
  isrRoutines[static_cast<size_t>(HardwareRoutine::kSideBand0)] = CCaptureHardware::SideBand0ISR;
  isrRoutines[static_cast<size_t>(HardwareRoutine::kSideBandIn0)] =
      CCaptureHardware::SideBandIn0ISR;
  mipiCallback = CCaptureHardware::MIPIInterruptCallback;
}

uint64_t RunRoutine(uint64_t routine, uint64_t status, uint64_t source) {
  if (hardware == nullptr) return kNothingYet;
  const auto s = static_cast<uint32_t>(status);
  if (routine == static_cast<uint64_t>(HardwareRoutine::kMipi)) {
    mipiCallback(hardware, 0, s);
  } else if (routine < std::size(isrRoutines)) {
    isrRoutines[routine](hardware, s, static_cast<Source>(source));
  } else {
    return kBadArgument;
  }
  return face->TakeRaised();
}

uint64_t Word(uint64_t which, uint64_t, uint64_t) {
  if (hardware == nullptr) return kNothingYet;
  switch (static_cast<HardwareWord>(which)) {
    case HardwareWord::kCollect:
      return hardware->intCollectDMA;
    case HardwareWord::kCollected:
      return hardware->intCollectedDMA;
    case HardwareWord::kPending:
      return hardware->frameDonePending;
    case HardwareWord::kFrameStarts:
      return face->times.frameStartCount;
    case HardwareWord::kArmCounter:
      return face->times.armCounter;
    case HardwareWord::kFrameEndSeen:
      return face->times.frameEndSeen;
    case HardwareWord::kOverflows:
      return hardware->SideBandOverflowCountGet();
    case HardwareWord::kSifStatus:
      return hardware->SifStatusGet();
    case HardwareWord::kAxiStatus:
      return hardware->AxiErrorsGet()[0];
    case HardwareWord::kReadoutStarted:
      return face->times.readoutStarted;
    default:
      return kBadArgument;
  }
}

/// Pools of the buffer steps, by the component's index.
constexpr size_t kRawPool = 1;
constexpr size_t kThumbnailPool = 8;
constexpr uint32_t kRawWidth = 256, kRawHeight = 128;
constexpr size_t kRawBufferBytes = 32'768;
constexpr size_t kThumbnailBytes = 4096;
constexpr uint32_t kGreen = 4096;

uint64_t Answer(uint32_t result, size_t pool) {
  const CBufferPool* p = face->pools[pool];
  return result | uint64_t{p->BufferInPoolGet()} << 8 | uint64_t{hardware->intCollectDMA} << 16;
}

/// A pool of one-plane buffers for `index`, once.
void PoolEnsure(size_t index, size_t count, size_t bytes) {
  if (face->pools[index] != nullptr) return;
  const vrn::PlaneFormat plane{.size = bytes};
  face->pools[index] = new CBufferPoolStatic("qhPool", face, count, std::span(&plane, 1));
}

void SensorEnsure() {
  if (face->sensor == nullptr) face->sensor = new SifrSensor();
}

uint64_t RawRequest(uint64_t cropHeight, uint64_t dmaCheck, uint64_t cropWidth) {
  if (hardware == nullptr) return kNothingYet;
  SensorEnsure();
  face->dmaCheck = static_cast<int>(dmaCheck);
  PoolEnsure(kRawPool, 1, kRawBufferBytes);
  static_cast<void>(hardware->InstallDevices());
  sCaptureLineState& line = face->line;
  line.rawWidth = kRawWidth;
  line.rawHeight = kRawHeight;
  line.rawSampleSize = 1;
  line.rawPacking = 1;
  line.sifrControl = 1;
  const auto width = static_cast<uint32_t>(cropWidth != 0 ? cropWidth : kRawWidth);
  line.crop = {0, 0, width, static_cast<uint32_t>(cropHeight)};
  const uint32_t result = hardware->RawBufferRequest(true);
  // The frame's buffer goes back, as the frame path releases it.
  if (line.rawBuffer != nullptr) {
    line.rawBuffer->Release();
    line.rawBuffer = nullptr;
  }
  return Answer(result, kRawPool);
}

uint64_t ThumbnailRequest(uint64_t red, uint64_t blue, uint64_t) {
  if (hardware == nullptr) return kNothingYet;
  SensorEnsure();
  PoolEnsure(kThumbnailPool, 2, kThumbnailBytes);
  sCaptureFrameSifr& frame = face->sifr;
  frame.processedWidth = 64;
  frame.processedHeight = 32;
  frame.wbGains[0] = static_cast<uint16_t>(red);
  frame.wbGains[1] = kGreen;
  frame.wbGains[2] = kGreen;
  frame.wbGains[3] = static_cast<uint16_t>(blue);
  hardware->intCollectDMA = 0;
  const bool taken = hardware->NonImageBufferRequest(false);
  return Answer(taken ? 1 : 0, kThumbnailPool);
}

uint64_t CoreLayer(uint64_t sif, uint64_t ch, uint64_t status) {
  if (sif > 4 || ch > 5) return kBadArgument;
  auto* core = new CImageCaptureCoreQ8("qhCore", nullptr, CImageCaptureCoreQ8::kWrappedDebugLevel,
                                       static_cast<unsigned long>(ch), nullptr, false);
  core->SifIndexSet(static_cast<uint32_t>(sif));
  static_cast<void>(core->InstallDevices());
  static_cast<void>(core->InterruptsRegister());
  static_cast<void>(core->Info());
  static_cast<void>(CCaptureHardware::SensorInterfaceISR(&core->HardwareGet(),
                                                         static_cast<uint32_t>(status), 2 + sif));
  static_cast<void>(core->SignalProcessor(core->EventSignalGet(eCaptureEvent::kSifError)));
  const q6isp::core::sCoreErrorCounters& errors = core->ErrorCountersGet();
  const uint64_t answer = errors.sifErrorCode | uint64_t{errors.sifErrorCount} << 32;
  static_cast<void>(core->InterruptsUnregister());
  delete core;
  return answer;
}

uint64_t Drop(uint64_t, uint64_t, uint64_t) {
  if (hardware == nullptr) return kNothingYet;
  hardware->InterruptsUnregister();
  if (face->line.thumbnailBuffer != nullptr) face->line.thumbnailBuffer->Release();
  delete hardware;
  delete face;
  hardware = nullptr;
  face = nullptr;
  return 0;
}

constexpr DrvStep kRows[] = {
    {"qhmake", Make}, {"qhexpect", Expect},  {"qhisr", RunRoutine},         {"qhword", Word},
    {"qhdrop", Drop}, {"qhraw", RawRequest}, {"qhthumb", ThumbnailRequest}, {"qhcore", CoreLayer},
};

}  // namespace

DRV_STEPS(qh, kRows);
