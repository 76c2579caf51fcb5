// The internal (fake) frame sync: instead of an external frame-sync line, the firmware triggers
// each transmitter-bank-context cycle itself. In mode 1 the sensor is given the blanking after a
// cycle so that the cycles come at the set rate; the depth self-test and the compliance sequences
// run from the filter's ISP timer instead. The timer's interrupt only records its time and raises
// the filter's signal; the filter's task then runs TofOnFakeFSyncTimer.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"
#include "q6isp/filters/IC/tof/tof_log.h"

namespace q6isp::tof {
namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/tof/tof_fsync";

constexpr uint32_t kModeOff = 0;
constexpr uint32_t kModeComputedBlanking = 1;
constexpr uint32_t kModeFreeRunning = 2;
constexpr uint32_t kFreeRunningBlanking = 0xFFFFFFFF;
constexpr double kNsPerSecond = 1e9;
constexpr double kMsPerSecond = 1e3;
constexpr uint64_t kDnlPeriodNs = 200'000'000;
constexpr uint64_t kNsPerMs = 1'000'000;
constexpr uint32_t kTimeCodesPerUs = 6;
constexpr uint32_t kNsPerUs = 1000;

/// What times the current frame: its own fields, or for an offset frame what it does not carry
/// from the bank's last-applied image.
struct FrameTiming {
  uint32_t tp;
  uint32_t te;
  const sCIspTofPriModulation* modulation;
  uint8_t rep;
};

}  // namespace

bool CTofSequencer::HasFramesOrPreloads() const {
  return newFrames_ != nullptr || sequenceCount_ != 0 || preloadMask_ != 0;
}

void CTofSequencer::ReportModeCrossing(uint32_t mode) {
  if (!HasFramesOrPreloads()) return;
  if ((mode == kModeFreeRunning) == (internalFSyncMode_ == kModeFreeRunning)) return;
  // Frames already validated keep the timing of the scale they were given.
  TOF_WARNING("Frames are already set/preloaded");
  TOF_WARNING("Skipping exposure time update");
}

void CTofSequencer::TofSetInternalFSync(uint32_t mode) {
  if (mode > kModeFreeRunning) {
    TOF_ERROR("%s: internal frame-sync mode %u refused\n", host_->Name(), mode);
    return;
  }
  ReportModeCrossing(mode);
  internalFSyncMode_ = mode;
  timeScale_ = mode == kModeFreeRunning ? 1.0F : kDefaultTimeScale;
  if (CTOFSensor* sensor = host_->TofSensor()) {
    sensor->SetSyncMode(mode == kModeOff ? kSyncExternalFrame : kSyncInternalFrame);
  }
}

void CTofSequencer::TofEnableInternalFSync(bool enable) {
  if (CTOFSensor* sensor = host_->TofSensor()) {
    sensor->SetSyncMode(enable ? kSyncInternalFrame : kSyncExternalFrame);
  }
}

uint32_t CTofSequencer::TofStartInternalFSyncTimer() {
  CTOFSensor* sensor = host_->TofSensor();
  if (sensor == nullptr) return 1;
  if (IsDnlActive() || compliance_.mode != -1) {
    RestartTimer(0, false);
    return 0;
  }
  if (!host_->SequenceActive() || current_ == nullptr) {
    TOF_ERROR("%s: no active sequence to time the frame sync by\n", host_->Name());
    return 1;
  }
  FrameTiming timing{};
  if (current_->kind == kTofFullFrame) {
    const auto& frame = reinterpret_cast<const sCIspTofFrameSeqFrame*>(current_)->host;
    timing = {frame.bankConfig.TP, frame.bankConfig.TE, &frame.globalConfig.priModulation,
              RepOf(frame.globalConfig)};
  } else {
    const auto& frame = *reinterpret_cast<const sCIspTofFrameSeqOffsetFrame*>(current_);
    const sCIspTofFrameConfig& base = lastApplied_[frame.header.params.bank % kTofBanks];
    const bool agile = (frame.agile.flags & sCIspTofOffsetFrameInternal::kOffsetWordsGiven) != 0;
    timing.tp = agile ? __builtin_bswap32(frame.agile.offsetWordA) : base.bankConfig.TP.get();
    timing.te = agile ? __builtin_bswap32(frame.agile.offsetWordB) : base.bankConfig.TE.get();
    timing.modulation = (frame.flags & tof_offset_flags::kModulation) != 0
                            ? &frame.hostGlobal.priModulation
                            : &base.globalConfig.priModulation;
    timing.rep = (frame.flags & tof_offset_flags::kRep) != 0 ? RepOf(frame.hostGlobal)
                                                             : RepOf(base.globalConfig);
  }
  const double tick = TickPeriod(false);
  double total = FrameDuration(timing.tp, *timing.modulation, timing.rep, 0, tick);
  const double exposure = FrameDuration(timing.te, *timing.modulation, timing.rep, 0, tick);
  CLogger::Print("Frame Duration: Total = %f, Exposure = %f\n", total * kMsPerSecond,
                 exposure * kMsPerSecond);
  double blankingNs = (total - exposure) * kNsPerSecond;
  if (timing.rep > 0) {
    double all = 0;
    const size_t subFrames = std::min<size_t>(timing.rep, sCIspTofPriModulation::kEntries);
    for (size_t i = 0; i < subFrames; ++i) {
      all += tick * timing.tp * ModulationMultiplier(*timing.modulation, i);
    }
    blankingNs += (all - total) * kNsPerSecond;
    total = all;
  }
  const double cycleNs = total * tbc_ * kNsPerSecond;
  double delayNs =
      base::DivideOrZero(kNsPerSecond, static_cast<double>(internalFSyncRate_)) - cycleNs;
  CLogger::Print("TBC Seq Duration = %.02f, FPS Delay = %.02f, BLNK Delay = %.02f\n", cycleNs,
                 delayNs, blankingNs);
  if (delayNs < 0) {
    const double cycleMs = cycleNs / kNsPerSecond * kMsPerSecond;
    CLogger::Print("Error: Invalid FPS setting, FPS=%u (%f ms) contradicts with:\n",
                   internalFSyncRate_,
                   base::DivideOrZero(kMsPerSecond, static_cast<double>(internalFSyncRate_)));
    CLogger::Print("frame duration x tbcnum = %f x %u = %f ms. Reducing FPS to %f\n",
                   total * kMsPerSecond, static_cast<unsigned>(tbc_), cycleMs,
                   base::DivideOrZero(kMsPerSecond, cycleMs));
    delayNs = 0;
  }
  const auto blanking = base::SaturateCast<uint32_t>(blankingNs + delayNs);
  if (!traits_.statePllMultiplier) {
    sensor->TofSetFakeFSyncBlanking(blanking);
  } else if (internalFSyncMode_ == kModeComputedBlanking) {
    sensor->TofSetFakeFSyncBlanking(blanking);
  } else if (internalFSyncMode_ == kModeFreeRunning) {
    sensor->TofSetFakeFSyncBlanking(kFreeRunningBlanking);
  }
  (void)sensor->TriggerManualSync();
  return 0;
}

// ---- The timer.

void CTofSequencer::TofTimerISRCallBack(uint64_t, void* context) {
  auto* sequencer = static_cast<CTofSequencer*>(context);
  sequencer->timerInterruptTime_ = sequencer->host_->TimeCode();
  sequencer->host_->SignalTimerEvent();
}

void CTofSequencer::RestartTimer(uint64_t periodNs, bool recordLatency) {
  CISPTimer* timer = host_->IspTimer(true);
  if (timer == nullptr) return;
  // A one-shot that has not expired yet is started again from now.
  timer->Stop();
  const uint64_t before = host_->TimeCode();
  (void)timer->Start(static_cast<uint32_t>(std::min<uint64_t>(periodNs, UINT32_MAX)), 1,
                     &CTofSequencer::TofTimerISRCallBack, this, kTriggerSoftware,
                     kExternalTriggerSource3, kExternalTriggerEdge0);
  if (recordLatency)
    compliance_.timerStartLatency = static_cast<uint32_t>(host_->TimeCode() - before);
}

void CTofSequencer::TofOnFakeFSyncTimer() {
  CTOFSensor* sensor = host_->TofSensor();
  if (sensor == nullptr) return;
  // What the period lost since the interrupt, and what starting the timer takes.
  const uint64_t lateTimeCodes =
      host_->TimeCode() - timerInterruptTime_ + compliance_.timerStartLatency;
  const uint64_t lateNs = lateTimeCodes * kNsPerUs / kTimeCodesPerUs;
  const auto after = [lateNs](uint64_t periodNs) {
    return periodNs > lateNs ? periodNs - lateNs : 0;
  };
  if (compliance_.mode == -1) {
    if (IsDnlActive()) {
      if (dnlBusy_ == 0) dnlBank_ = static_cast<uint8_t>(sensor->SpecialFn(6, dnlBank_, 0, 0));
      RestartTimer(after(kDnlPeriodNs), false);
    }
  } else if (const sTofTimerEntry* entry = compliance_.currentTimer) {
    RestartTimer(after(entry->periodMs * kNsPerMs), true);
    compliance_.currentTimer = entry->next;
  }
  (void)sensor->TriggerManualSync();
}

}  // namespace q6isp::tof
