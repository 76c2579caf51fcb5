// Steps of the capture hardware layer: a hardware component of the classic line over a small
// capture-filter face of its own (a channel and sensor interface that no camera of the board
// uses), whose interrupt routines the steps call as the configuration driver would.
//
//   qhmake (sif, ch)            makes the face and the component and registers its sources; 0.
//   qhexpect (bits, dual)       a frame's request: the expected completion bits, none collected,
//                               no source done pending; `dual` sets the dual-bank write; 0.
//   qhisr (routine, status, source)
//                               runs routine (HardwareRoutine) with `status`; answers the events
//                               it raised, bit e for eCaptureEvent e, and clears them.
//   qhword (which)              a word of the component or the face (HardwareWord).
//   qhdrop ()                   unregisters the sources and deletes both; 0.
#include <array>
#include <cstdint>
#include <iterator>

#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

namespace {

using classic_test::kBadArgument;
using classic_test::kNothingYet;
using Source = q6isp::wire::eQeltInterruptSource;

/// A capture filter as the hardware component sees it: records, signals, nothing attached.
class FaceDouble final : public CObject, public CCaptureFilterFace {
 public:
  FaceDouble(uint32_t sif, uint32_t channel)
      : CObject("HardwareFace", nullptr), sif_(sif), channel_(channel) {
    for (SEMA& signal : signals_) signal = os::AcquireSemaphore();
  }
  ~FaceDouble() override {
    for (SEMA signal : signals_) os::ReturnSemaphore(signal);
  }
  CObject* FilterObjectGet() override { return this; }
  uint32_t CameraChannelGet() const override { return channel_; }
  uint32_t SifIndexGet() const override { return sif_; }
  CDeviceDriver* DeviceGet(eDeviceType) const override { return nullptr; }
  int AttachDevice(eDeviceType, CDeviceDriver*) override { return 0; }
  COisDevice* StabiliserGet() override { return nullptr; }
  void StabiliserAttach(COisDevice*) override {}
  sCaptureModule& ModuleGet() override { return module_; }
  sCImageSensorInfo& SensorInfoRecordGet() override { return *info_; }
  sDiscoverIndexTables& DiscoverIndexTablesGet() override { return indexes_; }
  sCaptureFrameTimes& FrameTimesGet() override { return times; }
  sCaptureLineState& LineStateGet() override { return line; }
  q6isp::sMetaData* FrameRecordGet() override { return nullptr; }
  sCaptureFrameSifr& FrameSifrGet() override { return sifr_; }
  bool StreamingGet() const override { return true; }
  uint32_t CaptureStateGet() const override { return 0; }
  int32_t MipiLinkGet() const override { return -1; }
  uint32_t StreamingModeWordGet() const override { return 1; }
  CBufferPool* PoolGet(size_t) override { return nullptr; }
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
  bool TofFrameSeqActiveGet() const override { return false; }
  int ValidateSifDMAConfig() override { return 0; }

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
  bool replayThroughSif = true;

 private:
  uint32_t sif_;
  uint32_t channel_;
  sCaptureModule module_{};
  sCaptureFrameSifr sifr_{};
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
};

void RoutinesFill();

uint64_t Make(uint64_t sif, uint64_t ch, uint64_t) {
  if (face != nullptr || sif > 4 || ch > 5) return kBadArgument;
  face = new FaceDouble(static_cast<uint32_t>(sif), static_cast<uint32_t>(ch));
  hardware = new CCaptureHardware(*face, kClassicLineRow);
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
void (*mipiCallback)(void*, uint32_t, uint32_t) = nullptr;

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
    default:
      return kBadArgument;
  }
}

uint64_t Drop(uint64_t, uint64_t, uint64_t) {
  if (hardware == nullptr) return kNothingYet;
  hardware->InterruptsUnregister();
  delete hardware;
  delete face;
  hardware = nullptr;
  face = nullptr;
  return 0;
}

constexpr DrvStep kRows[] = {
    {"qhmake", Make}, {"qhexpect", Expect}, {"qhisr", RunRoutine},
    {"qhword", Word}, {"qhdrop", Drop},
};

}  // namespace

DRV_STEPS(qh, kRows);
