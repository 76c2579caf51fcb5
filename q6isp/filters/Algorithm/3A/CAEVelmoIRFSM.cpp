// The face-identification flow of the infrared exposure filter: authentication, enrollment,
// attention and coached authentication as one machine, paced by projector frames and the
// time-out timer, with the data messages that switch streaming and report the face-depth
// session, and the capture requests it starts through the exposure machine's bracketing.
#include <algorithm>

#include "q6isp/filters/Algorithm/3A/ae_ir_flow.h"
#include "q6isp/filters/Algorithm/3A/qvn_flow_names.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/3A/CAEVelmoIRFSM";

using A = AEFilterAccess;
using namespace ir_fsm;

// The cast is unchecked, so the owner pointer given to the machine must be the sAEIRFlow itself;
// each entry procedure and action in the table relies on this.
sAEIRFlow& FlowOf(void* owner) { return *static_cast<sAEIRFlow*>(owner); }
// The record is dereferenced at once, so one must exist for f.channel before a flow procedure
// runs.
sCAERec& RecOf(sAEIRFlow& f) { return *A::Rec(*f.filter, f.channel); }

/// Whether a state's entry procedure runs for the first time since the flow began.
bool FirstEntry(sAEIRFlow& f, int state) {
  // An out-of-range state counts as already entered, so a guarded entry procedure then does
  // nothing.
  if (state < 0 || static_cast<size_t>(state) >= std::size(f.firstEntry)) return false;
  const bool first = f.firstEntry[state] != 0;
  // Reading the flag also consumes it: later entries to the same state return false until the flag
  // is set again.
  f.firstEntry[state] = 0;
  return first;
}

// With no output pipe the payload is dropped. The post does not wait and its result is discarded,
// so the task is not held up by its consumer, but callers cannot tell whether a message got
// through.
void PostData(sAEIRFlow& f, std::span<const std::byte> payload) {
  if (CPipe* pipe = A::Output(*f.filter, f.channel)) {
    static_cast<void>(
        pipe->Post(vrnMsg::Data(A::NextMessageSequence(*f.filter), payload), os::kNoWait));
  }
}

void PostExposureEvent(sAEIRFlow& f, int event) {
  sCAERec& r = RecOf(f);
  if (r.fsm != nullptr) static_cast<void>(CFSM::PostCallback(r.fsm, event));
}

/// A GMC state reached without a bio-capture request: a one-frame GMC capture of its own.
void GMCFallback(sAEIRFlow& f) {
  VRN_LOG_AT(A::DbgLevel(*f.filter), vrn::kErrorLevel, vrn::prefix::kError,
             "%s: Match flow enter GMC without biocapture. Should not happen.\n",
             A::Name(*f.filter));
  // The single-projector capture replaces whatever bracketing was set, and the other two
  // bracketing modes are zeroed so that only this one is selected when the start event is handled.
  sCAERec& r = RecOf(f);
  r.bracketing.mode = kAEBracketingProjectorSingle;
  r.bracketing.count = 1;
  r.unifiedBracketing.mode = 0;
  r.multiChBracketing.mode = 0;
  ir_flow::StartHalvexIfNeeded(f);
  PostExposureEvent(f, ae_fsm::kBracketingStart);
  // Both completion bits start from zero, so the state is left only after FSMGMCDone and
  // FSMGMCCaptureDone have each reported for this capture.
  f.gmcBits = 0;
}

// Shared start of both GMC states. The level returns to 0 so that a later projector time-out
// begins again with the first count and period.
void EnterGMCCommon(sAEIRFlow& f) {
  ir_flow::sendFDStatus(f, kQVNFaceFound);
  f.engine->StoreQVNAEParams(true);
  f.level = 0;
  // A projector pause may still have its timer running and has switched streaming off. The timer
  // is stopped because kGMCEnrollment has a row for kTimerExpired that would change the engine
  // mode, and streaming goes on again for the capture.
  ir_flow::StopTimer(f);
  ir_flow::StreamingControl(f, true);
}

// Entry procedures.

int FSMEnterNonQVN(void* owner, int) {
  // Entered at Stop and after the secret capture, this clears the requests, counters and GMC marks
  // so that nothing from one flow steers the next. The last flow argument is deliberately carried
  // over in the second misc value.
  sAEIRFlow& f = FlowOf(owner);
  f.engine->ResetQVNAEParams();
  f.projectorFrames = 0;
  f.nonProjectorFrames = 0;
  f.timeouts = 0;
  f.level = 0;
  f.captureStarted = 0;
  f.bioRequestPending = 0;
  f.bioRequested = 0;
  f.secretRequested = 0;
  f.coached = 0;
  f.coachedSub = 0;
  f.gmcDoublet = 0;
  f.gmcEnrolled = 0;
  f.gmcBits = 0;
  f.flowType = CAEVelmoIR::kNoFlowType;
  f.misc = {.kind = 0, .value = {0xFFFFFFFF, f.lastFlowArgument}};
  f.engine->SetMiscAEParams(&f.misc);
  ir_flow::EngineMode(f, 2);
  return 0;
}

// Start of face search, shared by the three flow types. Enrollment comes back to its search state
// after each capture; the first-entry guard then keeps the stored engine parameters, request flags
// and frame counts from being wiped.
template <int kState>
int FSMEnterFDAE(void* owner, int) {
  sAEIRFlow& f = FlowOf(owner);
  if (!FirstEntry(f, kState)) return 0;
  f.engine->ResetQVNAEParams();
  // From here on, the procedures that restore the engine mode after a capture or time-out choose 3
  // instead of 0.
  f.captureStarted = 1;
  f.bioRequestPending = 0;
  f.bioRequested = 0;
  f.secretRequested = 0;
  f.projectorFrames = 0;
  f.nonProjectorFrames = 0;
  ir_flow::sendFDStatus(f, kQVNFaceSearching);
  ir_flow::EngineMode(f, 3);
  return 0;
}

// Picks the engine mode for frames under the projector. The choice is made on first entry only, so
// coming back from a pause leaves the mode set by the time-out action in place.
template <int kState>
int FSMEnterFDAEProjectorOn(void* owner, int) {
  sAEIRFlow& f = FlowOf(owner);
  if (!FirstEntry(f, kState)) return 0;
  // Mode 7 needs a coached flow, a sub-mode request and an earlier projector time-out. Clearing
  // coachedSub makes it a single use: the next first entry of a coached flow gets mode 6.
  if (f.coached != 0 && f.coachedSub != 0 && f.timeoutSeen != 0) {
    ir_flow::EngineMode(f, 7);
    f.coachedSub = 0;
  } else if (f.coached != 0) {
    ir_flow::EngineMode(f, 6);
  } else {
    ir_flow::EngineMode(f, 3);
  }
  return 0;
}

// With a bio capture already requested, the state is passed through at once by posting its own
// exit event. Without one, the fallback capture runs and the state waits for both completion bits.
int FSMEnterGMC(void* owner, int) {
  sAEIRFlow& f = FlowOf(owner);
  EnterGMCCommon(f);
  if (f.bioRequested == 0) {
    GMCFallback(f);
    return 0;
  }
  // The combined GMC and bio capture is taken at most once per flow, since gmcEnrolled is cleared
  // only in FSMEnterNonQVN. Later passes go straight to the plain doublet.
  if (f.gmcDoublet != 0 && f.gmcEnrolled == 0) {
    f.gmcEnrolled = 1;
    ir_flow::PostFlow(f, kGMCWithBioCapture);
  } else {
    ir_flow::PostFlow(f, kGMCComplete);
  }
  return 0;
}

int FSMEnterGMCEnrollment(void* owner, int) {
  sAEIRFlow& f = FlowOf(owner);
  EnterGMCCommon(f);
  // Enrollment passes here once per bio capture, so this is tested first: after the combined
  // capture, each further round skips to the plain doublet. Unlike FSMEnterGMC, gmcDoublet is not
  // consulted. The fallback leaves gmcEnrolled at 0, so a later round can still take the combined
  // capture.
  if (f.gmcEnrolled != 0) {
    ir_flow::PostFlow(f, kGMCComplete);
    return 0;
  }
  if (f.bioRequested == 0) {
    GMCFallback(f);
    return 0;
  }
  f.gmcEnrolled = 1;
  ir_flow::PostFlow(f, kGMCWithBioCapture);
  return 0;
}

// The guard matters because this state has rows that lead back to itself on ProjectorDone and
// Timer; the capture must not be started again by them.
template <int kState>
int FSMEnterBioMetricDoublet(void* owner, int) {
  sAEIRFlow& f = FlowOf(owner);
  if (!FirstEntry(f, kState)) return 0;
  // With a request pending the current engine mode is left alone; otherwise the mode goes back to
  // 3 during a flow with face search, or to 0.
  if (f.bioRequestPending == 0) ir_flow::EngineMode(f, f.captureStarted != 0 ? 3 : 0);
  f.filter->BracketingCaptureStart(f.channel, f.pending.mode);
  return 0;
}

template <int kState>
int FSMEnterBioMetricGMCDoublet(void* owner, int) {
  sAEIRFlow& f = FlowOf(owner);
  if (!FirstEntry(f, kState)) return 0;
  // The bracketing mode is fixed here and the requested f.pending.mode is not used, because this
  // capture also has to cover the GMC part.
  f.filter->BracketingCaptureStart(f.channel, kAEBracketingPairsAfterProjector);
  return 0;
}

// Requests recorded in the flags are replayed as events now that the wait after the capture is
// over. Only one is posted, and the secret request wins when both are set; with neither, the state
// waits for a new request.
int FSMEnterBioMetricDone(void* owner, int) {
  sAEIRFlow& f = FlowOf(owner);
  if (f.secretRequested != 0) {
    ir_flow::PostFlow(f, kSecretRequest);
  } else if (f.bioRequested != 0) {
    ir_flow::PostFlow(f, kBioCaptureRequested);
  }
  return 0;
}

int FSMEnterSecret(void* owner, int) {
  sAEIRFlow& f = FlowOf(owner);
  // The session message is posted ahead of the capture start, so the consumer has been told of the
  // session before capture data can follow.
  ir_flow::StartHalvexIfNeeded(f);
  f.filter->BracketingCaptureStart(f.channel, f.pending.mode);
  return 0;
}

// Actions.

int FSMFDAEProjectorOnTimeOut(void* owner) {
  sAEIRFlow& f = FlowOf(owner);
  f.timeoutSeen = 1;
  // The clamped level is kept in a local because f.level may advance below, while this pause must
  // still use the old level's period. If counts[0] were 2, the first two pauses would both last
  // periods[0]; the second raises f.level to 1, and the third lasts periods[1]. The last level
  // repeats without end.
  const uint32_t level = std::min<uint32_t>(f.level, sAEIRFlow::kLevels - 1);
  if (++f.timeouts >= f.counts[level]) {
    f.timeouts = 0;
    f.level = std::min<uint32_t>(level + 1, sAEIRFlow::kLevels - 1);
  }
  // Mode 3 is kept, while the coached modes 6 and 7 and the locked mode 8 drop to 4. EngineMode
  // resets the engine in either case.
  ir_flow::EngineMode(f, RecOf(f).operationMode == 3 ? 3 : 4);
  ir_flow::StreamingControl(f, false);
  ir_flow::StartTimer(f, f.periods[level]);
  return 0;
}

int FSMFDAEProjectorOnLocked(void* owner) {
  ir_flow::EngineMode(FlowOf(owner), 8);
  return 0;
}

// One half of the GMC completion. This sets bit 0x2 and FSMGMCDone sets 0x1; whichever comes
// second makes 0x3 and posts kGMCComplete, so the two may arrive in either order.
int FSMGMCCaptureDone(void* owner) {
  sAEIRFlow& f = FlowOf(owner);
  f.gmcBits |= 0x2;
  if (f.gmcBits == 0x3) ir_flow::PostFlow(f, kGMCComplete);
  return 0;
}

int FSMGMCDone(void* owner) {
  sAEIRFlow& f = FlowOf(owner);
  f.gmcBits |= 0x1;
  if (f.gmcBits == 0x3) ir_flow::PostFlow(f, kGMCComplete);
  return 0;
}

// Projector rest during a bio capture: mode 4 holds until the timer fires, and
// FSMSimpleIRTimeOutDone then restores the working mode. The machine stays in the same state
// throughout.
int FSMSimpleIRTimeOut(void* owner) {
  sAEIRFlow& f = FlowOf(owner);
  ir_flow::EngineMode(f, 4);
  ir_flow::StartTimer(f, f.simpleIRTimeout);
  return 0;
}

int FSMSimpleIRTimeOutDone(void* owner) {
  sAEIRFlow& f = FlowOf(owner);
  ir_flow::EngineMode(f, f.captureStarted != 0 ? 3 : 0);
  return 0;
}

// The timer started here spaces captures. A request arriving before it fires moves the machine to
// kAnotherBioCapture or kSecretRequested, and both still wait for this same timer before the next
// capture.
int FSMBioMetricCaptured(void* owner) {
  sAEIRFlow& f = FlowOf(owner);
  ir_flow::EngineMode(f, 4);
  ir_flow::StartTimer(f, f.bioCaptureTimeout);
  return 0;
}

int FSMSetFDFound(void* owner) {
  ir_flow::sendFDStatus(FlowOf(owner), kQVNFaceFound);
  return 0;
}

int FSMSecretCaptured(void* owner) {
  ir_flow::EngineMode(FlowOf(owner), 2);
  return 0;
}

using fsm::On;

// Each state except kNoFlow closes with this row, so a flow can be stopped from anywhere. A new
// state needs it too.
constexpr sCFSMElem StopRow() { return On(kStop, "Stop", kNoFlow, "NoFlow"); }

}  // namespace

namespace ir_fsm {

// Each State row owns the On rows after it, up to the next State. A row naming its own state as
// target runs an action without moving on. Authentication ends in kBioMetricDone, where it waits
// for more requests; enrollment loops from kEnrollCaptureDone back to its search; attention only
// cycles between search, projector and pause, and has no capture rows.
constexpr sCFSMElem qvnFSMDefinition[] = {
    fsm::Begin("QVN"),
    fsm::State(kNoFlow, "NonQVN", &FSMEnterNonQVN),
    On(kStartAuthentication, "Authentication", kAuthFDAE, "AuthFDAE"),
    On(kStartEnrollment, "Enrollment", kEnrollFDAE, "EnrollFDAE"),
    On(kStartAttention, "Attention", kAttentionFDAE, "AttentionFDAE"),
    fsm::State(kAuthFDAE, "AuthFDAE", &FSMEnterFDAE<kAuthFDAE>),
    On(kFaceUnderProjector, "FaceUnderProjector", kAuthProjectorOn, "AuthProjectorOn"),
    On(kBioCaptureRequested, "BioRequested", kGMC, "GMC"),
    StopRow(),
    fsm::State(kAuthProjectorOn, "AuthProjectorOn", &FSMEnterFDAEProjectorOn<kAuthProjectorOn>),
    On(kLockUnderProjector, "Lock", kAuthProjectorOn, "AuthProjectorOn", &FSMFDAEProjectorOnLocked),
    On(kProjectorDone, "ProjectorDone", kAuthProjectorPaused, "AuthProjectorPaused",
       &FSMFDAEProjectorOnTimeOut),
    On(kBioCaptureRequested, "BioRequested", kGMC, "GMC"),
    StopRow(),
    fsm::State(kAuthProjectorPaused, "AuthProjectorPaused"),
    On(kBioCaptureRequested, "BioRequested", kGMC, "GMC"),
    On(kTimerExpired, "Timer", kAuthProjectorOn, "AuthProjectorOn"),
    StopRow(),
    fsm::State(kGMC, "GMC", &FSMEnterGMC),
    On(kGMCCaptureDone, "GMCCaptureDone", kGMC, "GMC", &FSMGMCCaptureDone),
    On(kGMCDone, "GMCDone", kGMC, "GMC", &FSMGMCDone),
    On(kGMCComplete, "GMCComplete", kBioMetricDoublet, "BioMetricDoublet"),
    On(kGMCWithBioCapture, "GMCWithBio", kBioMetricGMCDoublet, "BioMetricGMCDoublet"),
    StopRow(),
    fsm::State(kBioMetricDoublet, "BioMetricDoublet", &FSMEnterBioMetricDoublet<kBioMetricDoublet>),
    On(kBioCaptured, "BioCaptured", kBioCaptureDone, "BioCaptureDone", &FSMBioMetricCaptured),
    On(kProjectorDone, "ProjectorDone", kBioMetricDoublet, "BioMetricDoublet", &FSMSimpleIRTimeOut),
    On(kTimerExpired, "Timer", kBioMetricDoublet, "BioMetricDoublet", &FSMSimpleIRTimeOutDone),
    StopRow(),
    fsm::State(kBioMetricGMCDoublet, "BioMetricGMCDoublet",
               &FSMEnterBioMetricGMCDoublet<kBioMetricGMCDoublet>),
    On(kBioCaptured, "BioCaptured", kBioCaptureDone, "BioCaptureDone", &FSMBioMetricCaptured),
    StopRow(),
    fsm::State(kBioCaptureDone, "BioCaptureDone"),
    On(kTimerExpired, "Timer", kBioMetricDone, "BioMetricDone"),
    On(kBioCaptureRequested, "BioRequested", kAnotherBioCapture, "AnotherBioCapture"),
    On(kSecretRequest, "SecretRequested", kSecretRequested, "SecretRequested"),
    StopRow(),
    fsm::State(kAnotherBioCapture, "AnotherBioCapture"),
    On(kTimerExpired, "Timer", kBioMetricDoublet, "BioMetricDoublet"),
    StopRow(),
    fsm::State(kBioMetricDone, "BioMetricDone", &FSMEnterBioMetricDone),
    On(kBioCaptureRequested, "BioRequested", kBioMetricDoublet, "BioMetricDoublet"),
    On(kSecretRequest, "SecretRequested", kSecretCapture, "SecretCapture"),
    StopRow(),
    fsm::State(kSecretCapture, "SecretCapture", &FSMEnterSecret),
    On(kSecretCaptured, "SecretCaptured", kNoFlow, "NonQVN", &FSMSecretCaptured),
    StopRow(),
    fsm::State(kSecretRequested, "SecretRequested"),
    On(kTimerExpired, "Timer", kSecretCapture, "SecretCapture"),
    StopRow(),
    fsm::State(kEnrollFDAE, "EnrollFDAE", &FSMEnterFDAE<kEnrollFDAE>),
    On(kFaceUnderProjector, "FaceUnderProjector", kEnrollProjectorOn, "EnrollProjectorOn"),
    On(kBioCaptureRequested, "BioRequested", kGMCEnrollment, "GMCEnrollment"),
    StopRow(),
    fsm::State(kEnrollProjectorOn, "EnrollProjectorOn",
               &FSMEnterFDAEProjectorOn<kEnrollProjectorOn>),
    On(kProjectorDone, "ProjectorDone", kEnrollProjectorPaused, "EnrollProjectorPaused",
       &FSMFDAEProjectorOnTimeOut),
    On(kBioCaptureRequested, "BioRequested", kGMCEnrollment, "GMCEnrollment"),
    StopRow(),
    fsm::State(kEnrollProjectorPaused, "EnrollProjectorPaused"),
    On(kBioCaptureRequested, "BioRequested", kGMCEnrollment, "GMCEnrollment"),
    On(kTimerExpired, "Timer", kEnrollProjectorOn, "EnrollProjectorOn"),
    StopRow(),
    fsm::State(kGMCEnrollment, "GMCEnrollment", &FSMEnterGMCEnrollment),
    On(kGMCCaptureDone, "GMCCaptureDone", kGMCEnrollment, "GMCEnrollment", &FSMGMCCaptureDone),
    On(kGMCDone, "GMCDone", kGMCEnrollment, "GMCEnrollment", &FSMGMCDone),
    On(kGMCComplete, "GMCComplete", kEnrollBioMetricDoublet, "EnrollBioMetricDoublet"),
    On(kProjectorDone, "ProjectorDone", kGMCEnrollment, "GMCEnrollment", &FSMSimpleIRTimeOut),
    On(kTimerExpired, "Timer", kGMCEnrollment, "GMCEnrollment", &FSMSimpleIRTimeOutDone),
    On(kGMCWithBioCapture, "GMCWithBio", kEnrollBioMetricGMCDoublet, "EnrollBioMetricGMCDoublet"),
    StopRow(),
    fsm::State(kEnrollBioMetricDoublet, "EnrollBioMetricDoublet",
               &FSMEnterBioMetricDoublet<kEnrollBioMetricDoublet>),
    On(kBioCaptured, "BioCaptured", kEnrollCaptureDone, "EnrollCaptureDone", &FSMBioMetricCaptured),
    On(kProjectorDone, "ProjectorDone", kEnrollBioMetricDoublet, "EnrollBioMetricDoublet",
       &FSMSimpleIRTimeOut),
    On(kTimerExpired, "Timer", kEnrollBioMetricDoublet, "EnrollBioMetricDoublet",
       &FSMSimpleIRTimeOutDone),
    StopRow(),
    fsm::State(kEnrollBioMetricGMCDoublet, "EnrollBioMetricGMCDoublet",
               &FSMEnterBioMetricGMCDoublet<kEnrollBioMetricGMCDoublet>),
    On(kBioCaptured, "BioCaptured", kEnrollCaptureDone, "EnrollCaptureDone", &FSMBioMetricCaptured),
    StopRow(),
    fsm::State(kEnrollCaptureDone, "EnrollCaptureDone"),
    On(kTimerExpired, "Timer", kEnrollFDAE, "EnrollFDAE"),
    StopRow(),
    fsm::State(kAttentionFDAE, "AttentionFDAE", &FSMEnterFDAE<kAttentionFDAE>),
    On(kFaceUnderProjector, "FaceUnderProjector", kAttentionProjectorOn, "AttentionProjectorOn"),
    On(kFaceFound, "FaceFound", kAttentionFDAE, "AttentionFDAE", &FSMSetFDFound),
    StopRow(),
    fsm::State(kAttentionProjectorOn, "AttentionProjectorOn",
               &FSMEnterFDAEProjectorOn<kAttentionProjectorOn>),
    On(kProjectorDone, "ProjectorDone", kAttentionProjectorPaused, "AttentionProjectorPaused",
       &FSMFDAEProjectorOnTimeOut),
    On(kFaceFound, "FaceFound", kAttentionProjectorOn, "AttentionProjectorOn", &FSMSetFDFound),
    StopRow(),
    fsm::State(kAttentionProjectorPaused, "AttentionProjectorPaused"),
    On(kTimerExpired, "Timer", kAttentionProjectorOn, "AttentionProjectorOn"),
    On(kFaceFound, "FaceFound", kAttentionProjectorPaused, "AttentionProjectorPaused",
       &FSMSetFDFound),
    StopRow(),
    fsm::End(),
};

}  // namespace ir_fsm

namespace ir_flow {

const char* FlowName(uint32_t type) { return QVNFlowName(type); }

// The mode is stored in the record as well as in the engine, because FSMFDAEProjectorOnTimeOut
// reads it back. Setting the current mode again is not a no-op, since Reset runs each time.
void EngineMode(sAEIRFlow& f, uint32_t mode) {
  sCAERec& r = RecOf(f);
  r.operationMode = mode;
  f.engine->SetOperationMode(mode);
  f.engine->Reset();
}

// The switch travels in bit 0 of the message word, beside the message code.
void StreamingControl(sAEIRFlow& f, bool on) {
  const ae_ir_data::StreamingControl message{.word =
                                                 ae_ir_data::kStreamingControl | (on ? 1u : 0u)};
  PostData(f, vrn::BytesOf(message));
}

void UpdateHalvexSessionState(sAEIRFlow& f, uint32_t state, uint32_t argument) {
  // The argument doubles as the active flag: a zero argument lets StartHalvexIfNeeded announce the
  // session again. The flag is set even if PostData finds no pipe.
  f.halvexActive = argument;
  const ae_ir_data::HalvexSessionState message{.word = ae_ir_data::kHalvexSessionState | state,
                                               .argument = argument};
  PostData(f, vrn::BytesOf(message));
}

void StartHalvexIfNeeded(sAEIRFlow& f) {
  if (f.halvexActive == 0) UpdateHalvexSessionState(f, 0, 1);
}

void sendFDStatus(sAEIRFlow& f, eQVNFaceDetectionStatus status) {
  // Only the status changes. The second value, the flow argument, is read from the old record
  // before the assignment replaces it.
  f.misc = {.kind = 1, .value = {status, f.misc.value[1]}};
  f.engine->SetMiscAEParams(&f.misc);
}

// The zero cycle time makes the timer fire once, so each wait has to start it anew. Without a
// timer the call does nothing, and states that leave only on kTimerExpired or Stop stay where they
// are.
void StartTimer(sAEIRFlow& f, uint32_t ms) {
  if (f.timer == nullptr) return;
  KS_start_timer(f.timer, static_cast<TICKS>(os::Milliseconds(static_cast<int>(ms))), 0,
                 f.timerSemaphore);
}

void StopTimer(sAEIRFlow& f) {
  if (f.timer != nullptr) KS_stop_timer(f.timer);
}

void GMCDoneNotification(sAEIRFlow& f) { PostFlow(f, kGMCDone); }

// Events posted before the machine exists are dropped silently.
void PostFlow(sAEIRFlow& f, int event) {
  if (f.machine != nullptr) static_cast<void>(CFSM::PostCallback(f.machine, event));
}

// Turns the projector frame count into flow events; the count is read here, not advanced. In a
// usual run the first projector frame posts kFaceUnderProjector, a count of 2 locks exposure, and
// 3 or more ends the projector phase.
void FDAEAuthentication(sAEIRFlow& f, int state, uint32_t strobe) {
  const bool projector = strobe == kStrobeProjector;
  if (state == kAuthFDAE) {
    if (!projector) return;
    f.captureStarted = 1;
    PostFlow(f, kFaceUnderProjector);
    // The first projector frame went by unseen, so the lock is posted as well. It must come
    // second: kAuthFDAE has no row for it, and only kAuthProjectorOn acts on it.
    if (f.projectorFrames >= 2) {
      CLogger::Log("AEIR-match: first frame missed AE, post PRJ_ON_LOCK_AE\n");
      PostFlow(f, kLockUnderProjector);
    }
    return;
  }
  // In kBioMetricDoublet only the count of 3 has an effect, starting the rest in
  // FSMSimpleIRTimeOut; the lock event has no row there.
  if (state == kAuthProjectorOn || state == kBioMetricDoublet) {
    if (f.projectorFrames >= 3) {
      PostFlow(f, kProjectorDone);
    } else if (f.projectorFrames == 2) {
      PostFlow(f, kLockUnderProjector);
    }
  }
}

}  // namespace ir_flow
