// The presence scanner's window: while the projector fires, the always-on processor hears each
// frame that a window is free, and the projector timer closes the window 1,020 µs before the next
// pulse is due, so that a scan never overlaps a pulse.
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_log.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"

namespace q6isp::projector {

namespace {

// Times a scan window within each projector frame and reports its phases to the always-on
// processor. ProjectorUpdateBrevantWindow works out the time left in the frame, and OpenWindow
// sends the open message and arms the timer. The timer's interrupt only notes the time and signals
// a semaphore, and OnTimerSignal then sends the closing message. The phase lives in the frame
// record and the rest in window_, so an open or a close is refused while the record says stopped.
// The capacitance test borrows the same timer, semaphore and counter in place of the window.
constexpr char kLogSource[] = "q6isp/filters/IC/projector/projector_window";

/// Taken as phase 1 (announce).
constexpr uint32_t kAnnounceAlias = 0xFE;
/// A window close later than this after the timer's interrupt, µs, is logged.
constexpr uint64_t kLateClose = 1000;
/// With a projector frame start pending the window ends this much sooner, µs.
constexpr int64_t kPendingStartShift = 7000;
/// The capacitance capture needs at least this much lead, µs, and is requested late from
/// within this much of it.
constexpr int32_t kCapacitanceLead = 200;
constexpr uint64_t kCapacitanceMargin = 100;
constexpr uint64_t kNsPerUs = 1000;
/// The projector timer's start: software trigger, the ISP's external source, edge 0.
constexpr auto kTimerTrigger = static_cast<eTrigger>(0);
constexpr auto kTimerSource = static_cast<eExternalTriggerSource>(0x300000);
constexpr auto kTimerEdge = static_cast<eExternalTriggerEdge>(0);
/// The driver's debug function of the capacitance monitor: (9, 3, 1) requests a capture,
/// (9, 3, 2) reads and prints it.
constexpr uint64_t kCapacitanceFunction = 9, kCapacitanceMonitor = 3, kCaptureRequest = 1,
                   kCaptureRead = 2;

}  // namespace

// Records the phase, then passes it to the always-on processor. The answer is 0 for a dropped
// repeat or when no message can go out, and kNoWindow when an open or a close finds no running
// window.
uint32_t CaptureProjector::ProjectorBrevantSignal(uint32_t state, uint32_t phase, uint32_t value) {
  if (phase == kAnnounceAlias) phase = WindowBlock::kAnnounced;
  const bool record = host_.HasFrame();
  const uint32_t recordWindow = record ? host_.FrameScannerWindow() : WindowBlock::kStopped;
  // The value is not compared, so an announcement with only a new period counts as a repeat here;
  // AnnounceFiring sends that case itself.
  if ((phase == WindowBlock::kStopped || phase == WindowBlock::kAnnounced) && record &&
      host_.FrameScannerState() == state && recordWindow == phase) {
    return 0;
  }
  // Without a frame record recordWindow is kStopped, so opens and closes are refused then too.
  if ((phase == WindowBlock::kClosing || phase == WindowBlock::kOpen) &&
      recordWindow == WindowBlock::kStopped) {
    return kNoWindow;
  }
  const uint64_t now = NowUs();
  switch (phase) {
    case WindowBlock::kStopped:
      // Cancels the armed close, and the cleared count keeps the next open from being reported as
      // a skipped stop.
      if (timer_ != nullptr) timer_->Stop();
      window_.count = 0;
      if (record) host_.SetFrameScannerState(WindowBlock::kNoState);
      break;
    case WindowBlock::kOpen:
      if (record) host_.SetFrameScannerState(state);
      // A count still set means the previous window was never closed. It is then set to 1, not
      // raised, so one lost close is not carried on into later frames.
      if (window_.count != 0) {
        PROJECTOR_WARNING("%d brvwin stop skipped {stop %llu rv %llu @ %llu}\n",
                          static_cast<int>(window_.count),
                          static_cast<unsigned long long>(interruptTimeUs_),
                          static_cast<unsigned long long>(host_.FrameStartUs()),
                          static_cast<unsigned long long>(now));
      }
      window_.count = 1;
      break;
    case WindowBlock::kClosing:
      if (record) host_.SetFrameScannerState(state);
      --window_.count;
      // For an interrupt at 5,000,000 and a close at 5,001,200 the delay is 1,200 µs, which is
      // logged; exactly 1,000 is not.
      if (now - interruptTimeUs_ > kLateClose) {
        PROJECTOR_WARNING("%d Big delay while response win stop! {%llu %llu}\n",
                          static_cast<int>(window_.count),
                          static_cast<unsigned long long>(interruptTimeUs_),
                          static_cast<unsigned long long>(now));
      }
      break;
    default:
      if (record) host_.SetFrameScannerState(state);
      history_.dumpFlags =
          static_cast<uint16_t>(history_.dumpFlags | HistoryBlock::kScannerChanged.mask());
      break;
  }
  if (Debug(stream_debug::kTableTrace)) {
    CLogger::Print("ProjectorBrevantSignal %d %d %d @ %llu\n", static_cast<int>(state),
                   static_cast<int>(phase), static_cast<int>(value),
                   static_cast<unsigned long long>(now));
  }
  // Written before the link is tried, so the phases advance even with messages switched off or no
  // link present.
  if (record) host_.SetFrameScannerWindow(phase);
  if (Debug(stream_debug::kNoLinkMessages)) return 0;
  CMotionCaptureAOP* link = CMotionCaptureAOP::instance;
  // A missing link answers 0, which OpenWindow takes as consent, so the timer is still armed.
  return link != nullptr
             ? static_cast<uint32_t>(link->SendHalvexSignalToBrevant(state, phase, value))
             : 0;
}

// Tests the stored lead, which ProjectorUpdateBrevantWindow does not recompute while this holds.
// The minimum also keeps the lead positive for the unsigned arithmetic of CapacitanceStep.
bool CaptureProjector::CapacitanceTestSelected() const {
  return Debug(stream_debug::kCapacitanceTest) &&
         WindowBlock::kCapacitanceSelect.in(window_.threshold) ==
             WindowBlock::kCapacitanceSelect.max() &&
         timer_ != nullptr && window_.lead >= kCapacitanceLead;
}

void CaptureProjector::ProjectorUpdateBrevantWindow() {
  CStrobeDriver* driver = Driver();
  if (driver == nullptr) return;
  if (CapacitanceTestSelected()) {
    CapacitanceStep(driver);
    return;
  }
  if (Debug(stream_debug::kNoScannerWindow)) return;
  const uint32_t period = host_.FramePeriodUs();
  // Only bit 0 tells that the projector fires. The announcement must come before the open, because
  // it takes the record out of kStopped, where an open would be refused.
  if ((driver->ProjectorIsFiring(host_.FrameRate(), nullptr, nullptr) & 1U) != 0) {
    AnnounceFiring(period);
  }
  // The sum is signed because a late call can be past the frame's end. With a period of 33,333, a
  // table entry of 2,000 and 5,000 elapsed, the lead is 26,333 µs, or 19,333 with a frame start
  // pending.
  const uint64_t sinceStart = NowUs() - host_.FrameStartUs();
  int64_t lead =
      int64_t{period} - int64_t{uint32_t{DriverMode().lutEntry}} - static_cast<int64_t>(sinceStart);
  if (host_.ProjectorFrameStartPending()) lead -= kPendingStartShift;
  window_.lead = static_cast<int32_t>(lead);
  // The threshold is held against the full lead; the window itself is shorter by the closing
  // margin, so 26,333 gives 25,313 µs.
  if (lead >= int64_t{window_.threshold}) OpenWindow(lead - WindowBlock::kCloseAhead);
}

// Sends at most one announcement per call: a state waiting from ScannerInput goes first, then
// state 1 if nothing was sent before, and otherwise a repeat only if the period or the record's
// state changed.
void CaptureProjector::AnnounceFiring(uint32_t period) {
  if (window_.pending != WindowBlock::kNoState) {
    window_.lastSent = window_.pending;
    static_cast<void>(ProjectorBrevantSignal(window_.pending, WindowBlock::kAnnounced, period));
    window_.pending = WindowBlock::kNoState;
  } else if (window_.lastSent == WindowBlock::kNoState) {
    window_.lastSent = 1;
    static_cast<void>(ProjectorBrevantSignal(1, WindowBlock::kAnnounced, period));
  } else if (host_.HasFrame() &&
             (period != window_.announcedPeriod || host_.FrameScannerState() != window_.lastSent)) {
    history_.dumpFlags =
        static_cast<uint16_t>(history_.dumpFlags | HistoryBlock::kScannerChanged.mask());
    const uint32_t state = host_.FrameScannerState();
    if (Debug(stream_debug::kTableTrace)) {
      CLogger::Print("ProjectorBrevantSignal %d %d %d @ %llu\n", static_cast<int>(state),
                     int{WindowBlock::kAnnounced}, static_cast<int>(period),
                     static_cast<unsigned long long>(NowUs()));
    }
    host_.SetFrameScannerWindow(WindowBlock::kAnnounced);
    // Goes straight to the link, since ProjectorBrevantSignal would drop an unchanged state whose
    // period alone differs.
    if (!Debug(stream_debug::kNoLinkMessages) && CMotionCaptureAOP::instance != nullptr) {
      CMotionCaptureAOP::instance->SendHalvexSignalToBrevant(state, WindowBlock::kAnnounced,
                                                             period);
    }
  }
  window_.announcedPeriod = period;
}

// The open message goes first and the timer starts only if it was not refused, so no close is
// armed for a window that never opened.
void CaptureProjector::OpenWindow(int64_t windowUs) {
  window_.lead = static_cast<int32_t>(windowUs);
  if (timer_ == nullptr || !host_.HasFrame()) return;
  const uint32_t recorded = host_.FrameScannerState();
  const uint32_t state = recorded == WindowBlock::kNoState ? 0 : recorded;
  const auto answer = static_cast<int32_t>(
      ProjectorBrevantSignal(state, WindowBlock::kOpen, static_cast<uint32_t>(windowUs)));
  if (answer < 0) return;
  const uint64_t now = NowUs();
  // The previous close is still due; this is only logged, and the timer is started again
  // regardless.
  if (timer_->IsStarted()) {
    PROJECTOR_WARNING(
        "%s brvwin overlapped: rv0 %llu %d {%d %d}, st %llu rv1 %llu\n", host_.Name(),
        static_cast<unsigned long long>(host_.FrameStartUs()), static_cast<int>(windowUs),
        static_cast<int>(window_.count), static_cast<int>(window_.openedAt),
        static_cast<unsigned long long>(interruptTimeUs_), static_cast<unsigned long long>(now));
  }
  // Microseconds become nanoseconds in 32 bits, enough for about 4.29 s; 25,313 µs becomes
  // 25,313,000. The timer keeps this object's address, so the object must outlive an armed timer.
  timer_->Start(static_cast<uint32_t>(static_cast<uint64_t>(windowUs) * kNsPerUs), 1,
                &ProjectorTimerISRCallBack, this, kTimerTrigger, kTimerSource, kTimerEdge);
  window_.openedAt = static_cast<uint32_t>(now - host_.FrameStartUs());
}

void CaptureProjector::ProjectorTimerISRCallBack(uint64_t, void* control) {
  auto* self = static_cast<CaptureProjector*>(control);
  // Must be stored before the semaphore is signalled, since the close measures its delay from it.
  self->interruptTimeUs_ = IspTimeCodeToMicroSeconds(IspTimeCodeGet());
  KS_ISRsignal(self->host_.ProjectorSemaphore());
}

void CaptureProjector::OnTimerSignal() {
  CStrobeDriver* driver = Driver();
  if (driver == nullptr) return;
  // The same test as in ProjectorUpdateBrevantWindow decides whether the signal means a capture
  // request or a window close.
  if (CapacitanceTestSelected()) {
    CLogger::Print("QPCAP req @ %llu - %llu\n", static_cast<unsigned long long>(NowUs()),
                   static_cast<unsigned long long>(host_.FrameStartUs()));
    driver->SpecialFn(kCapacitanceFunction, kCapacitanceMonitor, kCaptureRequest, 0);
    return;
  }
  // The scanner may have been stopped between the interrupt and this call; no close is sent then.
  if (host_.HasFrame() && host_.FrameScannerWindow() != WindowBlock::kStopped) {
    static_cast<void>(ProjectorBrevantSignal(host_.FrameScannerState(), WindowBlock::kClosing, 0));
  }
}

void CaptureProjector::CapacitanceStep(CStrobeDriver* driver) {
  // A nonzero count means an earlier step has already asked for a capture, so its result is read
  // before the next request.
  if (window_.count != 0)
    driver->SpecialFn(kCapacitanceFunction, kCapacitanceMonitor, kCaptureRead, 0);
  const uint64_t since = NowUs() - host_.FrameStartUs();
  const auto lead = static_cast<uint64_t>(window_.lead);
  // With a lead of 5,000 and 1,000 elapsed the timer runs 4,000 µs; at 4,950 elapsed the request
  // is late. The test also keeps lead - since from wrapping.
  if (since + kCapacitanceMargin < lead) {
    timer_->Start(static_cast<uint32_t>((lead - since) * kNsPerUs), 1, &ProjectorTimerISRCallBack,
                  this, kTimerTrigger, kTimerSource, kTimerEdge);
  } else {
    CLogger::Print("Late QP req @ %u + %llu\n", static_cast<unsigned>(window_.lead),
                   static_cast<unsigned long long>(since));
    // Stands in for the interrupt: the time is noted and the semaphore signalled at once, so
    // OnTimerSignal needs no separate path.
    interruptTimeUs_ = NowUs();
    KS_signal(host_.ProjectorSemaphore());
  }
  ++window_.count;
}

// A zero flag word stops a running window at once. Any other input waits for the next firing
// frame, and a newer one replaces it. The top four bits are dropped, so 0x30000002 gives state 2.
void CaptureProjector::ScannerInput(uint32_t value, uint32_t flagWord) {
  constexpr uint32_t kStateBits = 0x0FFFFFFF;
  if (flagWord == 0 && host_.HasFrame() && host_.FrameScannerWindow() != WindowBlock::kStopped) {
    static_cast<void>(ProjectorBrevantSignal(value & kStateBits, WindowBlock::kStopped, 0));
    // The stop has reset the record to kNoState, so the next firing frame announces afresh.
    window_.lastSent = host_.FrameScannerState();
    return;
  }
  window_.pending = value & kStateBits;
}

}  // namespace q6isp::projector
