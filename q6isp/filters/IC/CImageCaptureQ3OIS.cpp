// The classic filter's stabiliser and closed-loop focus hooks: two loop machines that pace one
// position read a loop tick, the stabiliser's loop timer and stop, its raw actuator command, its
// flash-mode messages and boost mode, the camera-alignment calibration and gel detection. The
// control laws are the lens controller's.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"

namespace {

using namespace ic_loop_fsm;
using Q3 = CImageCaptureQ3;

constexpr uint32_t kRunStopped = 4;
constexpr uint32_t kRunRunning = 0;
constexpr int kWarningLevel = 20;
/// The lens controller's input.
constexpr size_t kLensControllerOutput = 9;
constexpr size_t kModuleIdentityBytes = 24;
constexpr size_t kGelSamples = 250;
constexpr float kGelAmplitude = 20.0F;
constexpr uint32_t kGelWalkEnd = 127;

template <auto kMember>
constexpr sCFSMElem::Action A = fsm::Action<kMember>;

/// The alignment command's record.
struct sCameraAlignmentCalInfo {
  uint8_t unread;
  uint8_t values[3][2];  ///< Big-endian sign and magnitude, 11 fraction bits.
  uint8_t moduleIdentity[kModuleIdentityBytes];
};
static_assert(sizeof(sCameraAlignmentCalInfo) == 31);

float AlignmentValue(const uint8_t (&bytes)[2]) {
  const uint16_t word = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  const int magnitude = word & 0x7FFF;
  const int value = (word & 0x8000) != 0 ? -magnitude : magnitude;
  return static_cast<float>(value) / 2048.0F;
}

/// The flash-mode message body: the stabilisation mode, then 1 to enter and 0 to leave.
struct sOisFlashMode {
  uint32_t mode;
  uint8_t enter;
  std::byte pad[3];
};
static_assert(sizeof(sOisFlashMode) == 8);

}  // namespace

// kStart and kStop are also the framework's command codes in the filter's class scope: the loop
// machines' events are named with their namespace.
// clang-format off
const sCFSMElem CImageCaptureQ3::icFSMDefinitionOIS[] = {
    fsm::Begin("FSMOis"),
    fsm::State(kStopped, "stopped"),
    fsm::On(ic_loop_fsm::kStart, "start", kReady, "ready"),
    fsm::On(kDeviceReady, "ready", kStopped, "stopped"),
    fsm::State(kReady, "ready"),
    fsm::On(ic_loop_fsm::kStop, "stop", kStopped, "stopped"),
    fsm::On(kTick, "tick", kReading, "reading", A<&Q3::FSMSOisEventProcessNext>),
    fsm::State(kReading, "reading"),
    fsm::On(ic_loop_fsm::kStop, "stop", kStopped, "stopped"),
    fsm::On(kTick, "tick", kReading, "reading", A<&Q3::FSMSOisEventNextDropped>),
    fsm::On(kDeviceReady, "ready", kReady, "ready", A<&Q3::FSMSOisEventHallReady>),
    fsm::End(),
};

const sCFSMElem CImageCaptureQ3::icFSMDefinitionAPS[] = {
    fsm::Begin("FSMAps"),
    fsm::State(kStopped, "stopped"),
    fsm::On(ic_loop_fsm::kStart, "start", kReady, "ready"),
    fsm::On(kDeviceReady, "ready", kStopped, "stopped"),
    fsm::State(kReady, "ready"),
    fsm::On(ic_loop_fsm::kStop, "stop", kStopped, "stopped"),
    fsm::On(kTick, "tick", kReading, "reading", A<&Q3::FSMSApsEventProcessNext>),
    fsm::State(kReading, "reading"),
    fsm::On(ic_loop_fsm::kStop, "stop", kStopped, "stopped"),
    fsm::On(kTick, "tick", kReading, "reading", A<&Q3::FSMSApsEventNextDropped>),
    fsm::On(kDeviceReady, "ready", kReady, "ready", A<&Q3::FSMSApsEventSensorReady>),
    fsm::End(),
};
// clang-format on

int CImageCaptureQ3::OisSignalProcess(COisDevice*) { return CFSM::PostCallback(fsmOis_, kTick); }
int CImageCaptureQ3::ApsSignalProcess(CAutoFocusDevice*) {
  return CFSM::PostCallback(fsmAps_, kTick);
}

int CImageCaptureQ3::FSMSOisEventProcessNext() {
  if (ois_ != nullptr) (void)ois_->OisTriggerPositionRead();
  return 0;
}
int CImageCaptureQ3::FSMSOisEventNextDropped() {
  ++oisDroppedTicks_;
  return 0;
}
int CImageCaptureQ3::FSMSOisEventHallReady() { return 0; }
int CImageCaptureQ3::FSMSApsEventProcessNext() {
  if (focus_ != nullptr) focus_->APSTriggerPositionRead();
  return 0;
}
int CImageCaptureQ3::FSMSApsEventNextDropped() {
  ++apsDroppedTicks_;
  return 0;
}
int CImageCaptureQ3::FSMSApsEventSensorReady() { return 0; }

void CImageCaptureQ3::OisTimerISRCallBack(uint64_t, void* owner) {
  auto& filter = *static_cast<CImageCaptureQ3*>(owner);
  KS_ISRsignal(filter.SemaphoreGet(eICSemaphore::kOisLoopRate));
}

void CImageCaptureQ3::OisLoopRateAdjust(uint32_t rate) {
  if (oisTimer_ == nullptr) return;
  oisTimer_->Stop();
  const uint32_t periodNs = base::DivideOrZero(1'000'000'000u, rate);
  (void)oisTimer_->Start(periodNs, -1, &CImageCaptureQ3::OisTimerISRCallBack, this,
                         static_cast<eTrigger>(0), static_cast<eExternalTriggerSource>(0),
                         static_cast<eExternalTriggerEdge>(0));
}

void CImageCaptureQ3::OisStop() {
  if (oisModel_ == nullptr || oisTimer_ == nullptr) return;
  oisTimer_->Stop();
  oisRunState_ = kRunStopped;
  if (ois_ != nullptr) (void)ois_->OisStandby();
  (void)CFSM::PostCallback(fsmOis_, ic_loop_fsm::kStop);
}

int CImageCaptureQ3::OisActuatorSet(const void* arguments) {
  if (oisRunState_ == kRunStopped && oisTimer_ != nullptr && ois_ != nullptr) {
    (void)CFSM::PostCallback(fsmOis_, ic_loop_fsm::kStart);
    OisLoopRateAdjust(oisLoopRate_);
    oisTickCount_ = 0;
  }
  oisRunState_ = kRunRunning;
  int result = 0;
  if (ois_ != nullptr) {
    // The signed positions stand at bytes 16 and 18 of the command's area.
    int16_t position[2];
    std::memcpy(position, static_cast<const std::byte*>(arguments) + 16, sizeof(position));
    result = ois_->OisSetRawActuatorValue(position[0], position[1]);
  }
  MarkHostMetaStabiliserSet();
  return result;
}

void CImageCaptureQ3::MarkHostMetaStabiliserSet() {
  // Section 0's offset stands at byte 20 of the buffer; bit 3 of its word at 424.
  constexpr size_t kSectionOffsetAt = 20;
  constexpr size_t kStabiliserWordAt = 424;
  constexpr uint32_t kStabiliserSet = 1u << 3;
  CBuffer* buffer = held_.hostMetadata;
  if (buffer == nullptr) return;
  const std::span<std::byte> bytes = buffer->DataGet();
  const std::optional<uint32_t> section = base::Load<uint32_t>(bytes, kSectionOffsetAt);
  if (!section) return;
  const uint64_t at = uint64_t{*section} + kStabiliserWordAt;
  const std::optional<uint32_t> word = base::Load<uint32_t>(bytes, at);
  if (word) (void)base::Store(bytes, *word | kStabiliserSet, at);
}

void CImageCaptureQ3::CmdOisActuatorSet(void* filter, int, size_t, const void* arguments) {
  (void)static_cast<CImageCaptureQ3*>(filter)->OisActuatorSet(arguments);
}
// The classic line takes these and does nothing with them.
void CImageCaptureQ3::CmdOisParamSet(void*, int, size_t, const void*) {}
void CImageCaptureQ3::CmdApsActuatorSet(void*, int, size_t, const void*) {}
void CImageCaptureQ3::FieldEndstopCalibration(sCICApsFieldCalibration*) {}
void CImageCaptureQ3::FieldEndstopCalibrationSet(const sCICApsFieldCalibration*) {}

void CImageCaptureQ3::TriggerOisModeSwitchEnter(uint32_t mode) { OisFlashModePost(mode, true); }
void CImageCaptureQ3::TriggerOisModeSwitchExit() { OisFlashModePost(0, false); }

void CImageCaptureQ3::OisFlashModePost(uint32_t mode, bool enter) {
  CPipe* pipe = OutputPipeGet(kLensControllerOutput);
  if (!StreamingGet() || pipe == nullptr) return;
  const sOisFlashMode body{.mode = mode, .enter = static_cast<uint8_t>(enter ? 1 : 0)};
  if (pipe->Post(vrnMsg::Data(NextMessageSequence(), vrn::BytesOf(body)), os::kNoWait) != 0 &&
      DbgLevelGet() >= kWarningLevel) {
    CLogger::Print("%s: Not able to send message to LensController!\n", NameGet());
  }
}

void CImageCaptureQ3::TilvarBoostModeProcess() {
  if (ois_ == nullptr) return;
  const uint32_t before = boostModeApplied_;
  boostModeApplied_ = boostModeRequest_;
  if (before != 0 && boostModeApplied_ == 0) ois_->TilvarBoostEnable(false);
  if (before == 0 && boostModeApplied_ != 0) ois_->TilvarBoostEnable(true);
}

int CImageCaptureQ3::CameraAlignmentCalibrationDataSet(const void* record) {
  sCameraAlignmentCalInfo info;
  std::memcpy(&info, record, sizeof(info));
  uint8_t identity[kModuleIdentityBytes] = {};
  if (sensor_ != nullptr) (void)sensor_->NVMDataGet(0, identity, sizeof(identity), false);
  if (std::memcmp(identity, info.moduleIdentity, sizeof(identity)) != 0) {
    for (float& value : cameraAlignment_) value = 0.0F;
    return 1;
  }
  for (size_t i = 0; i < 3; ++i) cameraAlignment_[i] = AlignmentValue(info.values[i]);
  return 0;
}

void CImageCaptureQ3::CameraOisExtendedStrokeSet(bool extended) {
  oisExtendedStroke_ = extended ? 1 : 0;
}

// ---- Gel detection ----

namespace {

/// One ring's walk state: its samples from its current position on, its mean, its crossings.
struct GelRing {
  const uint16_t* samples;
  uint32_t position;
  float mean;
  uint32_t latest = 1;
  uint32_t count = 0;

  float Deviation(uint32_t k) const {
    const auto sample = static_cast<int16_t>(samples[(position + k) % kGelSamples]);
    return static_cast<float>(sample) - mean;
  }
  /// A strict sign change between samples t - 1 and t; counts the sample halfway since the last.
  bool Cross(uint32_t t) {
    const float before = Deviation(t - 1);
    const float now = Deviation(t);
    if (!((before < 0.0F && now > 0.0F) || (before > 0.0F && now < 0.0F))) return false;
    const uint32_t middle = latest + (t - latest) / 2;
    if (std::fabs(Deviation(middle)) > kGelAmplitude) ++count;
    latest = t;
    return true;
  }
};

}  // namespace

void CImageCaptureQ3::NoGelDetection() {
  if (ois_ == nullptr || oisModel_ == nullptr || gelDetected_ != 0 ||
      gelFrameCounter_ <= gelFrameThreshold_) {
    return;
  }
  GelRing rings[2];
  for (size_t r = 0; r < 2; ++r) {
    rings[r].samples = sampleRings_[r].entries.data();
    rings[r].position = sampleRings_[r].index % kGelSamples;
    rings[r].mean = static_cast<float>(gelSums_[r]) / static_cast<float>(kGelSamples);
  }
  uint32_t t = 2;
  while (t <= kGelSamples) {
    // Both rings first, so that the other's latest crossing includes one at t.
    const bool crossed[2] = {rings[0].Cross(t), rings[1].Cross(t)};
    uint32_t next = t + 1;
    for (size_t r = 0; r < 2; ++r) {
      if (crossed[r]) next = std::max(next, std::max(t, rings[1 - r].latest + 3) + 1);
    }
    if (next > kGelWalkEnd && rings[0].count <= 4 && rings[1].count <= 4) return;
    t = next;
  }
  const auto inBand = [](uint32_t count) { return count >= 23 && count <= 54; };
  if (inBand(rings[0].count) || inBand(rings[1].count)) {
    (void)oisModel_->SelectController(kOisControllerLQGv14);
    oisModel_->ResetController();
    gelFrameCounter_ = 0;
    gelDetected_ = 1;
  }
}
