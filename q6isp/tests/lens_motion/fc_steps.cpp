// The focus package's steps: a channel's focus movement on a recording focus actuator, with the
// lens control driver it moves through, the ISP timer it takes and the lens service it reports to.
// The steps play the lens controller: they start the channel, hand it frames, and post the step
// timer's expiries to the focus state machine.
#include <cstdint>
#include <cstring>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/service/CHistoryRing.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"
#include "q6isp/wire/host_metadata.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFSM.h"
#include "vrn/os/os.h"

namespace {

constexpr uint32_t kChannel = 2;
constexpr uint16_t kStartPosition = 500;
constexpr uint32_t kInfinityStepDelayUs = 1500;
constexpr size_t kWrites = 32;

/// A focus actuator that records each commanded position (16.16 codes) with its time code and
/// follows it at once; ringing control on, fine steps allowed in both directions.
class FocusActuatorRecorder final : public CAutoFocusDevice {
 public:
  struct Write {
    uint32_t position;  ///< 16.16 codes.
    uint64_t timeCode;
  };

  explicit FocusActuatorRecorder(CObject* parent)
      : CAutoFocusDevice("FcFocusActuator", parent, nullptr, 0) {
    currentPosition = kStartPosition;
    powerState = 2;  // Active.
  }
  int MoveToPosition(unsigned short position) override {
    Record(position, 0);
    return 0;
  }
  void MoveToPosition(unsigned short position, unsigned short fraction) override {
    Record(position, fraction);
  }
  int EnableAFRingingControlGet(unsigned char* enable) override {
    *enable = 1;
    return 0;
  }
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                        bool towardInfinity) override {
    CAutoFocusDevice::SoftwareSlewRateControlConfigGet(record, towardInfinity);
    record->stepControl = 1;
    if (towardInfinity) record->softLandingStepDelay = kInfinityStepDelayUs;
  }
  uint32_t Standby(bool on) override {
    powerState = on ? 1 : 2;
    return 0;
  }
  /// Waking takes 1 ms.
  uint32_t StandbyToInfinityDelayGet() override { return 1000000; }
  void StandbyEnter() { powerState = 1; }
  /// Never completes: no delay, no done bit.
  int InfinityToStandby(unsigned int* delay) override {
    *delay = 0;
    ++standbyCalls_;
    if (neverStandby_ != 0) return neverStandby_ == 1 ? 0 : 2;
    powerState = 1;
    return 1;
  }
  /// The stabiliser position that the last position-system sample was given (µm × 256).
  void APSDeltaGetPosition(int* z, int stabX, int stabY, float, bool, bool) override {
    if (z != nullptr) *z = 0;
    stabiliser_[0] = stabX;
    stabiliser_[1] = stabY;
  }
  void APSSetB1B2(short b1, short b2) override {
    b1b2_[0] = b1;
    b1b2_[1] = b2;
  }
  int32_t StabiliserX() const { return stabiliser_[0]; }
  int16_t B1() const { return b1b2_[0]; }
  /// 1: the answer is 0; 2: the answer is 2 (non-zero, still without the done bit).
  void ZOffsetEstEnableSet(bool enable) override {
    if (!enable) ++offsetEstimateStops_;
  }
  uint32_t OffsetEstimateStops() const { return offsetEstimateStops_; }
  void NeverStandby(uint64_t how) { neverStandby_ = how; }
  uint32_t StandbyCalls() const { return standbyCalls_; }
  size_t WriteCount() const { return count_; }
  const Write& WriteAt(size_t index) const { return writes_[index % kWrites]; }
  void Clear() { count_ = 0; }

 private:
  void Record(unsigned short position, unsigned short fraction) {
    currentPosition = position;
    if (count_ < kWrites)
      writes_[count_++] = {uint32_t{position} << 16 | fraction, IspTimeCodeGet()};
  }
  Write writes_[kWrites]{};
  size_t count_ = 0;
  int32_t stabiliser_[2] = {};
  int16_t b1b2_[2] = {};
  uint64_t neverStandby_ = 0;
  uint32_t offsetEstimateStops_ = 0;
  uint32_t standbyCalls_ = 0;
};

struct Focus {
  FocusActuatorRecorder* actuator = nullptr;
  CLensCtrlDrv* lens = nullptr;
  CLensCtrlAfDrv* af = nullptr;
  os::Semaphore timer = 0;
  CBufferPool* metadata = nullptr;
  CBufferPool* frames = nullptr;
  CBufferPool* host = nullptr;
  CBuffer* last = nullptr;  ///< The metadata handed in last, which the next one starts from.
} focus;

CBuffer* Take(CBufferPool* pool) { return pool->Get(os::Milliseconds(10)); }

/// Makes the channel's actuator, lens control driver and focus movement, starts the channel and
/// hands it the stream's first metadata. Start's result << 8 | FocusStart's.
uint64_t SetupStep(uint64_t, uint64_t, uint64_t) {
  lens_motion::LensMotionGraph* graph = lens_motion::Graph();
  focus.actuator = new FocusActuatorRecorder(graph);
  focus.lens =
      new CLensCtrlDrv("FcLensDrv", graph, focus.actuator, nullptr, nullptr, nullptr,
                       {os::AcquireSemaphore(), os::AcquireSemaphore()}, kChannel, 0, nullptr);
  focus.timer = os::AcquireSemaphore();
  focus.af = new CLensCtrlAfDrv("FcAfDrv", graph, kChannel, focus.lens, focus.timer);
  focus.metadata = graph->Pool("FcMetaData", 4, sizeof(q6isp::sMetaData));
  focus.frames = graph->Pool("FcFrames", 4, 64);
  focus.host = graph->Pool("FcHost", 2, 4096);
  const int started = focus.af->Start();
  focus.last = Take(focus.metadata);
  const int took = focus.af->FocusStart(focus.last);
  return uint64_t(started) << 8 | uint64_t(took);
}

/// a: identifier, b: position, c: 1 for an actuator put into standby where it stands. The host's
/// position (command 67).
uint64_t MoveStep(uint64_t id, uint64_t position, uint64_t standby) {
  focus.actuator->Clear();
  if (standby != 0) focus.actuator->StandbyEnter();
  return static_cast<uint64_t>(
      focus.af->FocusPositionSet(static_cast<uint32_t>(id), static_cast<uint16_t>(position)));
}

/// Waits (up to 50 ms) for the step timer and posts its expiry as the lens controller does; 1
/// when it expired, 0 when it did not. The state machine's state in bits 8 and up.
uint64_t PumpStep(uint64_t, uint64_t, uint64_t) {
  const bool expired = os::Wait(focus.timer, os::Milliseconds(50));
  if (expired) CFSM::PostCallback(focus.af->FSMGet(), focus_fsm::StepElapsed);
  return uint64_t{expired ? 1u : 0u} | uint64_t(CFSM::Get(focus.af->FSMGet())) << 8;
}

/// a: index back from the newest (0 newest). The channel's lens-Z sample: before | planned << 16
/// | state << 32 | delay (µs) << 40; all ones when not held.
uint64_t LensZStep(uint64_t back, uint64_t, uint64_t) {
  uint64_t lower = 0;
  uint64_t upper = 0;
  bool latest = true;
  if (CLensService::instance->GetLenZIndexByTs(~0ull >> 1, lower, upper, latest, kChannel) != 0) {
    return ~0ull;
  }
  _sLenPositionZ z{};
  if (back > lower || CLensService::instance->GetLenZByIndex(lower - back, z, kChannel) != 0) {
    return ~0ull;
  }
  return uint64_t{z.startPosition} | uint64_t{z.targetPosition} << 16 | uint64_t{z.moveKind} << 32 |
         uint64_t{z.moveDurationUs} << 40;
}

/// a: index. The actuator's write: its 16.16 position, and its time code with b = 1.
uint64_t WriteStep(uint64_t index, uint64_t time, uint64_t) {
  if (index >= focus.actuator->WriteCount()) return ~0ull;
  const FocusActuatorRecorder::Write& w = focus.actuator->WriteAt(index);
  return time != 0 ? w.timeCode : w.position;
}

/// One frame: the next metadata, a copy of the last as the capture line makes it, taken between
/// the frame start and the vertical blank.
uint64_t FrameStep(uint64_t, uint64_t, uint64_t) {
  focus.af->VBlankProcessingSet(false, IspTimeCodeGet());
  CBuffer* frame = Take(focus.frames);
  CBuffer* meta = Take(focus.metadata);
  std::memcpy(meta->DataGet().data(), focus.last->DataGet().data(), sizeof(q6isp::sMetaData));
  const int result = focus.af->UpdateInternalMetaData(frame, meta);
  focus.last->Release();
  focus.last = meta;
  frame->Release();
  focus.af->VBlankProcessingSet(true, IspTimeCodeGet());
  return static_cast<uint64_t>(result);
}

/// a: the AF section's offset in a host record of 4096 bytes. The lens position (byte 26) |
/// the moving flag (byte 424) << 16 | UpdateHostMetaData's result << 24 | the position
/// identifier (byte 2724) << 32.
uint64_t HostStep(uint64_t offset, uint64_t, uint64_t) {
  CBuffer* buffer = Take(focus.host);
  std::span<std::byte> bytes = buffer->DataGet();
  std::memset(bytes.data(), 0, bytes.size());
  auto* record = reinterpret_cast<q6isp::wire::sCIspMetaDataShared*>(bytes.data());
  record->sectionOffset[q6isp::wire::kSectionAF] = static_cast<uint32_t>(offset);
  const int result = focus.af->UpdateHostMetaData(record, bytes.size());
  uint64_t packed = uint64_t(static_cast<uint8_t>(result)) << 24;
  if (offset + sizeof(q6isp::wire::sCIspMetaDataSharedAF) <= bytes.size()) {
    const auto* af =
        reinterpret_cast<const q6isp::wire::sCIspMetaDataSharedAF*>(bytes.data() + offset);
    packed |= uint64_t{af->lensPosition} | uint64_t{af->lensMoving} << 16 |
              uint64_t{af->focusPositionId} << 32;
  }
  buffer->Release();
  return packed;
}

/// a: 1 for an actuator that never reaches standby (answering 0), 2 the same answering 2. Parks the
/// lens as the channel stops; the standby calls << 16 | the state machine's state << 8 | whether
/// the step timer went back (1).
uint64_t ParkStep(uint64_t never, uint64_t, uint64_t) {
  focus.actuator->NeverStandby(never);
  focus.af->PrepareToStop();
  CISPTimer* lent = CSystemConfigurator::instance->ISPTimerGet();
  uint64_t timers = 0;
  for (CISPTimer* t = lent; t != nullptr; t = CSystemConfigurator::instance->ISPTimerGet()) {
    ++timers;
    CSystemConfigurator::instance->ISPTimerReturn(t);
    break;
  }
  return uint64_t{focus.actuator->StandbyCalls()} << 16 |
         uint64_t(CFSM::Get(focus.af->FSMGet())) << 8 | timers;
}

/// The offset estimation's settings set from a host record and read back (commands 43, 44): a,
/// b, c the record's limit (Q8), drive step and RMS threshold (Q8), with scheme 3 and the rest
/// fixed. The read-back limit | drive step << 16 | threshold << 32 | scheme << 48.
uint64_t OffsetSettingsStep(uint64_t limitQ8, uint64_t driveStep, uint64_t thresholdQ8) {
  focus.actuator->ApsAvailableSet(true);
  sLCCmdChApsOffsetEstCal set{};
  set.record = {.corrScheme = 3,
                .forceBackupMode = 0,
                .offsetEstEnable = 0,
                .reserved6 = 0,
                .offsetEstTimeout = 2000,
                .offsetLimitQ8 = static_cast<int32_t>(limitQ8),
                .hallUpperMargin = 100,
                .hallLowerMargin = 200,
                .endStopTimeoutSteps = 160,
                .endStopFirstCommandStep = 10,
                .endStopSettleSteps = 20,
                .endStopDriveStep = static_cast<uint32_t>(driveStep),
                .endStopRmsThresholdQ8 = static_cast<uint32_t>(thresholdQ8)};
  focus.lens->ApsOffsetCalParamSet(&set);
  sLCApsOffsetEstCal out{};
  sLCCmdChApsOffsetEstCalP get{};
  get.result = &out;
  focus.lens->ApsOffsetCalParamGet(&get);
  const bool kept = out.offsetEstTimeout == 2000 && out.hallUpperMargin == 100 &&
                    out.hallLowerMargin == 200 && out.endStopTimeoutSteps == 160 &&
                    out.endStopFirstCommandStep == 10 && out.endStopSettleSteps == 20 &&
                    out.forceBackupMode == 0 && out.offsetEstEnable == 0;
  if (!kept) return ~0ull;
  return uint64_t(static_cast<uint32_t>(out.offsetLimitQ8) & 0xFFFF) |
         uint64_t{out.endStopDriveStep & 0xFFFF} << 16 |
         uint64_t{out.endStopRmsThresholdQ8 & 0xFFFF} << 32 | uint64_t{out.corrScheme} << 48;
}

/// a: 1 with the actuator's position system, 0 without. Sets a record forcing the backup mode
/// (command 43) and reads it back (44) into a record filled with 0xA5: the read-back's
/// `forceBackupMode` (0xA5 when untouched) | the actuator's offset-estimate stops << 8 | 1 << 16
/// when every byte of the read-back is still 0xA5.
uint64_t ForcedBackupStep(uint64_t aps, uint64_t, uint64_t) {
  focus.actuator->ApsAvailableSet(aps != 0);
  sLCCmdChApsOffsetEstCal set{};
  set.record.corrScheme = 4;
  set.record.forceBackupMode = 1;
  set.record.offsetLimitQ8 = 2560;
  focus.lens->ApsOffsetCalParamSet(&set);
  sLCApsOffsetEstCal out;
  std::memset(&out, 0xA5, sizeof out);
  sLCCmdChApsOffsetEstCalP get{};
  get.result = &out;
  focus.lens->ApsOffsetCalParamGet(&get);
  bool untouched = true;
  for (size_t i = 0; i < sizeof out; ++i) {
    untouched = untouched && reinterpret_cast<const uint8_t*>(&out)[i] == 0xA5;
  }
  return uint64_t{out.forceBackupMode} | uint64_t{focus.actuator->OffsetEstimateStops()} << 8 |
         uint64_t{untouched ? 1u : 0u} << 16;
}

/// a: samples. Runs the position system's sample `a` times in the channel's run mode b, the
/// actuator's position system switched on; the samples run.
uint64_t ApsSamplesStep(uint64_t samples, uint64_t mode, uint64_t) {
  focus.actuator->ApsAvailableSet(true);
  CLensService::instance->SetApsRunMode(kChannel, static_cast<eLCAbsolutePositionSystemMode>(mode));
  for (uint64_t n = 0; n < samples; ++n) {
    focus.lens->RunAps(static_cast<uint32_t>(mode), 0, 0, 0.0F, 100, -100, IspTimeCodeGet(),
                       nullptr, 0, 0);
  }
  return samples;
}

/// a: the stabiliser's x (µm), b: the lens record's first sample. One sample from the focus
/// actuator's own read in closed-loop run mode 1 with those in the lens service: the x the
/// position system was given (µm × 256) | the first sample handed to the actuator << 32.
uint64_t ApsOnlyStep(uint64_t xUm, uint64_t sample, uint64_t) {
  focus.actuator->ApsAvailableSet(true);
  CLensService::instance->SetApsRunMode(kChannel, static_cast<eLCAbsolutePositionSystemMode>(1));
  _sLenPositionXY xy{};
  xy.x = static_cast<float>(xUm);
  xy.timestamp = IspTimeCodeGet();
  (void)CLensService::instance->AddLenXYPos(kChannel, xy);
  {
    const RESOURCE lock = CLensService::instance->ServiceLock();
    KS_lockw(lock);
    if (CHistoryRing<sLensRecordEntry>* ring = CLensService::instance->LensRecordHistory(0)) {
      sLensRecordEntry record{};
      record.oisX = static_cast<float>(static_cast<int16_t>(sample));
      record.timestamp = IspTimeCodeGet();
      ring->Append(record);
    }
    KS_unlock(lock);
  }
  focus.lens->I2CEventApsOnly(nullptr, 0);
  return uint64_t{static_cast<uint32_t>(focus.actuator->StabiliserX())} |
         uint64_t{static_cast<uint16_t>(focus.actuator->B1())} << 32;
}

/// a: request bits, b: target, c: sequence. A focus request of the focus filter, taken in a
/// frame whose capture mode lets focus run (as the capture line marks it); AfControl's result.
uint64_t RequestStep(uint64_t bits, uint64_t target, uint64_t sequence) {
  auto* frame = reinterpret_cast<q6isp::sMetaData*>(focus.last->DataGet().data());
  frame->focus.result.captureMode = 1;
  q6isp::sAFMetaData request{};
  request.lensRequest = static_cast<uint16_t>(bits);
  request.position = static_cast<uint16_t>(target);
  request.requestCount = static_cast<uint16_t>(sequence);
  request.afPositionId = CLensCtrlAfDrv::kPositionIdNone;
  return static_cast<uint64_t>(focus.af->AfControl(sizeof request, &request));
}

constexpr DrvStep kRows[] = {
    {"fcsetup", &SetupStep},       {"fcmove", &MoveStep},   {"fcpump", &PumpStep},
    {"fclensz", &LensZStep},       {"fcwrite", &WriteStep}, {"fcframe", &FrameStep},
    {"fchost", &HostStep},         {"fcpark", &ParkStep},   {"fcofs", &OffsetSettingsStep},
    {"fcaps", &ApsSamplesStep},    {"fcreq", &RequestStep}, {"fcapsonl", &ApsOnlyStep},
    {"fcbkup", &ForcedBackupStep},
};

}  // namespace

DRV_STEPS(fc, kRows);
