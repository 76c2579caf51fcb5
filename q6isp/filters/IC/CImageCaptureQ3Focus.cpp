// The classic filter's focus moves: a focus result or a position request becomes a direct jump or
// a sequence of timed steps ending in a fine approach, driven by "FSMFocus" and the focus timer.
// Each request learns after how many frames the lens has settled, so that the frame metadata says
// which frames were taken while it moved. Parking moves the lens to 0 and into standby.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/focus_park.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/service/LensService/CLensService.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"

namespace {

using namespace ic_focus_fsm;
using Q3 = CImageCaptureQ3;
using q6isp::capture::sFocusStepSet;
using q6isp::capture::sMultiStepFocus;
using q6isp::capture::sTimeSensitiveUpdate;

template <auto kMember>
constexpr sCFSMElem::Action A = fsm::Action<kMember>;
template <auto kMember>
constexpr sCFSMElem::Procedure P = fsm::Procedure<kMember>;

/// Lens Z sample kinds.
constexpr uint32_t kMoveStarted = 1;
constexpr uint32_t kAtRest = 2;
constexpr uint32_t kStep = 3;
constexpr uint32_t kFocusTimerSource = 0x300000;
// One whole frame in Q12, the unit in which FocusSettleCount adds up shares of a frame.
constexpr uint32_t kFrameQ12 = 4096;
constexpr uint32_t kFocusModeExtraFrame = 4;
constexpr size_t kNotificationOutput = 3;
constexpr uint32_t kFocusDriverFailure = 2;

// Joins the two id halves, so high word 1 with count 2 gives 0x10002. AfControl compares this
// joined value to tell a new result from a repeat.
uint32_t RequestIdOf(const q6isp::sAFMetaData& r) {
  return uint32_t{r.requestIdHigh} << 16 | r.requestCount;
}

// The `position` argument is the lens area that callers take from position_, not a point of lens
// travel; start and target carry the travel. The sample is stamped with the time of this call.
// Without a lens service the move goes on and just leaves no sample.
void LensZ(uint32_t position, uint16_t start, uint16_t target, uint32_t kind, uint32_t durationUs) {
  if (CLensService::instance == nullptr) return;
  const _sLenPositionZ sample{.startPosition = start,
                              .targetPosition = target,
                              .moveKind = kind,
                              .timestamp = IspTimeCodeGet(),
                              .moveDurationUs = durationUs};
  (void)CLensService::instance->AddLenZPos(sample, position);
}

}  // namespace

// clang-format off
const sCFSMElem CImageCaptureQ3::icFSMDefinitionFocus[] = {
    fsm::Begin("FSMFocus"),
    fsm::State(kIdle, "idle"),
    fsm::On(kMove, "move", kMoving, "moving", A<&Q3::FSMFocusMovement2Next>),
    fsm::On(kLeaveStandby, "leave standby", kStandbyToInfinity, "standby to infinity"),
    fsm::On(kParkNow, "park now", kParking, "parking", A<&Q3::FSMFocusMovement2ParkDone>),
    fsm::On(kParkBySteps, "park by steps", kParking, "parking", A<&Q3::FSMFocusMovement2Next>),
    fsm::State(kMoving, "moving"),
    fsm::On(kMove, "move", kMoving, "moving"),
    fsm::On(kStepTimeOver, "step over", kMoving, "moving", A<&Q3::FSMFocusMovementDone>),
    fsm::On(kNextStep, "next step", kMoving, "moving", A<&Q3::FSMFocusMovement2Next>),
    fsm::On(kParkBySteps, "park by steps", kParking, "parking"),
    fsm::On(kParkNow, "park now", kParking, "parking"),
    fsm::On(kDone, "done", kIdle, "idle"),
    fsm::State(kParking, "parking"),
    fsm::On(kNextStep, "next step", kParking, "parking", A<&Q3::FSMFocusMovement2Next>),
    fsm::On(kStepTimeOver, "step over", kParking, "parking", A<&Q3::FSMFocusMovement2ParkDone>),
    fsm::On(kParkBySteps, "park by steps", kParking, "parking"),
    fsm::On(kDone, "done", kIdle, "idle"),
    fsm::State(kStandbyToInfinity, "standby to infinity", P<&Q3::FSMFocusStandby2Inf>),
    fsm::On(kStepTimeOver, "step over", kStandbyToInfinity, "standby to infinity"),
    fsm::On(kMove, "move", kStandbyToInfinity, "standby to infinity"),
    fsm::On(kParkNow, "park now", kParking, "parking"),
    fsm::On(kLensAwake, "awake", kMoving, "moving", A<&Q3::FSMFocusMovement2Next>),
    fsm::End(),
};
// clang-format on

// ---- Requests ----

int CImageCaptureQ3::AfControl(unsigned long, void* result) {
  KTraceMarker(KTRACE_EVENT_GETAFIRQ);
  // Everything below writes into currentMeta_, so a missing frame record ends the call before the
  // result is read.
  if (streamingMode_ == 5 || streamingMode_ == 6 || currentMeta_ == nullptr) return 0;
  const auto& in = *static_cast<const q6isp::sAFMetaData*>(result);
  q6isp::sAFMetaData& record = currentMeta_->focus.result;
  // The engine's statistics, windows, regions and scan history; the capture line keeps its own
  // target and request words.
  const uint16_t target = record.position;
  const uint16_t ownRequest = record.focusRequestWord;
  // Requests are merged, not replaced: a bit still set in the record survives a result that
  // doesn't repeat it. Record 1 and result 4 give 5.
  const uint16_t flags = record.lensRequest | in.lensRequest;
  const uint16_t secondFlags = record.secondFlagWord | in.lensRequest;
  // The copy has to be taken before the record is overwritten: the tail restored below and the id
  // comparison further down both need the old contents.
  const q6isp::sAFMetaData captureSide = record;
  record = in;
  // Puts back everything from secondFlagWord to the end of the structure, so the split between
  // engine and capture data follows the field order of sAFMetaData. Moving a field across
  // secondFlagWord changes which side owns it.
  std::memcpy(reinterpret_cast<std::byte*>(&record) + offsetof(q6isp::sAFMetaData, secondFlagWord),
              reinterpret_cast<const std::byte*>(&captureSide) +
                  offsetof(q6isp::sAFMetaData, secondFlagWord),
              sizeof(q6isp::sAFMetaData) - offsetof(q6isp::sAFMetaData, secondFlagWord));
  record.position = target;
  // The position held before this result becomes the starting point from which FocusSettleCount
  // measures the size of the move.
  record.previousPosition = target;
  record.focusRequestWord = ownRequest;
  record.lensRequest = flags;
  record.secondFlagWord = secondFlags;
  const uint32_t resultId = RequestIdOf(in);
  // Repeated results with the same id leave the last ids alone. A new id whose position the record
  // already holds counts as reached at once, since no move will follow to report it.
  if (resultId != RequestIdOf(captureSide)) {
    frame_.lastFocusId = resultId;
    if (target == in.position) frame_.lastReachedFocusId = resultId;
    record.requestCount = in.requestCount;
    record.requestIdHigh = in.requestIdHigh;
  }
  // The report is accumulated, so a later result without it doesn't clear it here.
  flashAFDone_ |= in.afDoneReport;
  // With no lens request the call has only refreshed the record; the lens and the pending queue
  // stay untouched.
  if (record.lensRequest == 0) return 0;

  frameRateTransition_ = 0;
  // A pending focus move makes the next lens request fast, once: the mark is consumed below.
  // fastMove_ keeps its value until a later request passes here, and GetNextMove reads it.
  const bool fast = in.fastMove != 0 || schedule_.focusMovePending != 0;
  fastMove_ = fast ? 1 : 0;
  schedule_.focusMovePending = 0;
  // Nothing is queued on this path, so the request word is taken over immediately and the low
  // three bits of the second flag word are cleared, for example 0x0F becomes 0x08. In the other
  // case the new target goes into a pool entry.
  if (target == in.position || fast) {
    record.focusRequestWord = in.focusRequestWord;
    record.secondFlagWord = static_cast<uint16_t>(record.secondFlagWord & ~0x7u);
    return 0;
  }
  auto* update = static_cast<sTimeSensitiveUpdate*>(pendingFocusPool_->Get());
  if (update == nullptr) return 0;  // no room: this result does not move the lens
  update->settleCount = 0;
  update->result = in;
  return ProcessAFSensitiveUpdate(update);
}

// A position request without a focus result. A lens already at the position is left alone only
// when it is out of standby; in standby the same position still goes through, because the move is
// also what wakes the lens.
void CImageCaptureQ3::FocusPositionUpdate(uint16_t position) {
  if (focus_ == nullptr) return;
  if (focus_->CurrentPositionGet() == position &&
      focus_->PowerStateGet() != CDeviceDriver::kPowerStandby) {
    return;
  }
  auto* update = static_cast<sTimeSensitiveUpdate*>(pendingFocusPool_->Get());
  if (update == nullptr) return;
  update->settleCount = 0;
  // The entry comes from a pool and may hold an earlier result. After clearing, the request word
  // and focus mode are borrowed from the current frame, so that the settle count follows the same
  // focus mode as the frame.
  update->result = {};
  update->result.position = position;
  update->result.finalMoveRequest = FocusRecord().finalMoveEnable;
  if (currentMeta_ != nullptr) {
    update->result.focusRequestWord = currentMeta_->focus.result.focusRequestWord;
    update->result.focusMode = currentMeta_->focus.result.focusMode;
  }
  (void)ProcessAFSensitiveUpdate(update);
}

// Takes over the pool entry: each path either returns it to the pool or puts it into
// pendingFocus_, so the caller must not use it afterwards. The result is 1 when the update is
// finished with and 2 when it waits in the queue.
int CImageCaptureQ3::ProcessAFSensitiveUpdate(sTimeSensitiveUpdate* update) {
  if (streamingMode_ == 5 || streamingMode_ == 6) {
    (void)pendingFocusPool_->Return(update);
    return 1;
  }
  // Counting also starts the lens move, so this must run once per update. It comes before the
  // metadata check, which means the lens moves even when there is no frame record to note it in.
  const uint32_t count = FocusSettleCount(*update);
  pendingFocusCount_ = static_cast<uint16_t>(count);
  if (currentMeta_ == nullptr) {
    (void)pendingFocusPool_->Return(update);
    return 1;
  }
  q6isp::sAFMetaData& record = currentMeta_->focus.result;
  record.lensMoving = count != 0 ? 1 : 0;
  update->settleCount = static_cast<uint16_t>(count);
  record.position = update->result.position;
  // A lens that still needs frames keeps its update queued with settleCount. With a count of 0 the
  // metadata is updated right away, and before the entry goes back to the pool because
  // UpdateMetaData reads it.
  if (count > 0) {
    record.moveQueued = 1;
    (void)pendingFocus_->Put(update);
    return 2;
  }
  record.moveQueued = 0;
  UpdateMetaData(update);
  (void)pendingFocusPool_->Return(update);
  return 1;
}

// Starts the move and turns its time into a number of frames, 0 meaning that the current frame can
// already carry the new position. Without a focus driver nothing moves and the answer is 0.
uint32_t CImageCaptureQ3::FocusSettleCount(const sTimeSensitiveUpdate& update) {
  if (focus_ == nullptr) return 0;
  const q6isp::sAFMetaData& frame =
      currentMeta_ != nullptr ? currentMeta_->focus.result : update.result;
  const uint16_t target = update.result.position;
  // The distance is taken from the frame's previous position, not from the driver, and must exceed
  // the threshold; an equal distance takes the finer count below.
  const bool large =
      std::abs(int{frame.previousPosition} - int{target}) > int{frame.afLargeMoveThreshold} &&
      frame.focusMode == kFocusModeExtraFrame;
  const bool finalMove = update.result.finalMoveRequest != 0 && FocusRecord().finalMoveEnable != 0;
  const uint32_t t = StartMoveToPosition(target, finalMove);
  // A frame in microseconds; a zero rate gives 0.
  const uint32_t frameUs = base::DivideOrZero(256'000'000u, capture_.frameRate);
  // Large moves round up and add one frame. At 33333 us a frame, a move of 40000 us gives 2 + 1 =
  // 3, and a move time of 0 gives 1 + 1 = 2.
  if (large) {
    const uint32_t settle = t == 0 ? 1 : base::DivideRoundingUp(t, frameUs);
    return settle + 1;
  }
  // The settling time as a share of one frame. With a frame of 33333 us, 5000 us gives 614.
  const uint32_t s = static_cast<uint32_t>(base::DivideOrZero(uint64_t{t} * kFrameQ12, frameUs));
  // The statistics window's end, thousandths of the frame height, as Q12 of the frame.
  const uint32_t w = frame.afWindowEnd * kFrameQ12 / 1000;
  const uint32_t exposureUs =
      currentMeta_ != nullptr
          ? q6isp::CaptureBlockOf(q6isp::AERecordOf(currentMeta_->exposure)).exposureUs.get()
          : 0u;
  const uint32_t e =
      static_cast<uint32_t>(base::DivideOrZero(uint64_t{exposureUs} * kFrameQ12, frameUs));
  uint32_t count = base::DivideOrZero(t, frameUs);
  // Adds a frame when settling, window end and exposure together exceed one frame. With s = 614, a
  // window end of 600 (w = 2457) and 10000 us of exposure (e = 1228), the limit is 4096 - 3071 =
  // 1025, so the count rises by one. The sum is signed because w + s may exceed 4096.
  if (int64_t{e} > int64_t{kFrameQ12} - int64_t{w + s} && FocusRecord().frameOverlap != 0) ++count;
  count += update.result.finalMoveRequest != 0 ? 1 : 0;
  // The division above rounds down, so a move shorter than a frame could count as 0; any move that
  // takes time costs at least one frame.
  if (t != 0 && count == 0) count = 1;
  if (update.result.focusMode == kFocusModeExtraFrame) ++count;
  // Applied last and only to a nonzero count, so an update that needs no waiting stays at 0 and is
  // not queued.
  if (count != 0 && newFrameProcessed_ == 0) ++count;
  return count;
}

// ---- Moves ----

uint32_t CImageCaptureQ3::StartMoveToPosition(uint16_t target, bool finalMove) {
  // Returns the time used for the settle count, in microseconds. While the focus machine is
  // parking, a new target is refused before the shared record is touched, so the parking steps
  // keep their own target.
  if (focus_ == nullptr || (fsmFocus_ != nullptr && CFSM::Get(fsmFocus_) == kParking)) return 0;
  sMultiStepFocus& m = FocusRecord();
  const uint16_t start = focus_->CurrentPositionGet();
  // These fields must be set before PrepareToMove, which reads them together with GetNextMove.
  // startDelta is positive for a downward move: from 120 to 100 it is 20.
  m.start = start;
  m.target = target;
  m.nextFraction = 0;
  m.startDelta = static_cast<int16_t>(int{start} - int{target});
  CISPTimer* timer = ispTimers_[kFocusTimer];
  uint32_t t = 0;
  // Without a focus timer there are no timed steps and no machine events: the lens is sent
  // straight to the target and the driver's settling time is the answer.
  if (timer == nullptr) {
    if (CLensController* controller = LensControllerGet()) {
      (void)controller->MoveToPosition(position_, target);
    }
    t = focus_->SettlingTimeGet();
    LensZ(static_cast<uint32_t>(position_), start, target, kMoveStarted, t);
  } else {
    t = PrepareToMove(target, finalMove, &m.finalMove, &m.next, &m.nextFraction, &m.nextDelayUs);
    LensZ(static_cast<uint32_t>(position_), start, static_cast<uint16_t>(m.next), kMoveStarted,
          m.nextDelayUs);
    int event = kMove;
    // PrepareToMove has already run, so its delay was chosen while the driver still reported
    // standby. Run modes 1, 6 and 7 start moving at once; the others, and 0 when there is no lens
    // service, first pass through the standby to infinity state and move on kLensAwake.
    if (focus_->PowerStateGet() == CDeviceDriver::kPowerStandby) {
      (void)focus_->Standby(false);
      const uint32_t run =
          CLensService::instance != nullptr ? CLensService::instance->GetApsRunMode(position_) : 0;
      event = run == 1 || run == 6 || run == 7 ? kMove : kLeaveStandby;
    } else if (target == 0 && finalMove) {
      // A lens at 0 has no steps to make, so kParkNow goes directly to FSMFocusMovement2ParkDone.
      // A move posted while the machine is already moving runs no action: the running step ends
      // and FSMFocusMovementDone then finds the new target in the record.
      event = start == 0 ? kParkNow : kParkBySteps;
    }
    (void)CFSM::PostCallback(fsmFocus_, event);
  }
  if (m.debugPrint != 0) {
    CLogger::Print("%s: (%s) targetPos = %d, settlingTime=%d, finalMove %d %p\n", NameGet(),
                   fsmFocus_ != nullptr ? CFSM::GetLabel(fsmFocus_) : "", target,
                   static_cast<int>(t), finalMove ? 1 : 0, static_cast<void*>(timer));
  }
  return t;
}

// Works out the first step into the caller's variables and returns the time for the settle count.
// The two times can differ: with a down delay of 3000 us, a move by 2 returns 3000 while its step
// delay is about 712.
uint32_t CImageCaptureQ3::PrepareToMove(uint16_t target, bool finalMove, uint8_t* final,
                                        uint32_t* nextPosition, uint16_t* nextFraction,
                                        uint32_t* stepDelay) {
  sMultiStepFocus& m = FocusRecord();
  *final = 1;
  // Positions are compared in Q16, with the fraction in the low 16 bits: 100.5 is 0x648000.
  const uint32_t current = uint32_t{focus_->CurrentPositionGet()} << 16 | m.nextFraction;
  const uint32_t wanted = uint32_t{target} << 16;
  uint32_t time = 0;
  if (current > wanted) {
    m.moving = 1;
    time = m.down.stepDelayUs;
    GetNextMove(nextPosition, nextFraction, stepDelay);
  } else if (current < wanted) {
    m.moving = 1;
    time = m.up.stepDelayUs;
    GetNextMove(nextPosition, nextFraction, stepDelay);
  } else if (m.startDelta != 0) {
    *nextPosition = target;
    *final = 1;
    time = focus_->SettlingTimeGet();
    *stepDelay = time;
  }
  // Parking and waking replace the step time, parking first. The driver gives these delays in
  // nanoseconds, as FocusTimerStart takes them, hence the division to microseconds: 20000000
  // becomes 20000.
  if (target == 0 && finalMove) {
    time = focus_->InfinityToStandbyDelayGet() / 1000;
    *stepDelay = time;
  } else if (focus_->PowerStateGet() == CDeviceDriver::kPowerStandby) {
    time = focus_->StandbyToInfinityDelayGet() / 1000;
    *stepDelay = time;
  }
  if (m.debugPrint != 0) {
    CLogger::Print("AFSoftLandingVCM:tgt %d  delay %d  nextPos %d\n", target,
                   static_cast<int>(time), static_cast<int>(*nextPosition));
  }
  return time;
}

// Chooses the next position and the wait after it. Only short moves that pass the fine test below
// are split; otherwise the next position is the target itself with no fraction.
void CImageCaptureQ3::GetNextMove(uint32_t* nextPosition, uint16_t* nextFraction,
                                  uint32_t* stepDelay) {
  sMultiStepFocus& m = FocusRecord();
  const int64_t current = int64_t{focus_->CurrentPositionGet()} << 16 | m.nextFraction;
  const int64_t wanted = int64_t{m.target} << 16;
  const int64_t difference = current - wanted;
  // This is the length of the whole move, not what is left of it, so the step size stays the same
  // from the first step to the last.
  const int delta = std::abs(int{m.startDelta});
  float step = 255.0F;
  uint32_t delay = 16667;
  if (difference != 0 && delta > 2) {
    const sFocusStepSet& set = difference > 0 ? m.down : m.up;
    step = static_cast<float>(set.maximumStep);
    delay = set.stepDelayUs;
  } else if (difference != 0) {
    // A move of one or two positions is cut into quarters: a distance of 2 gives steps of 0.5. The
    // delay comes from the down set in both directions.
    step = static_cast<float>(delta) * 0.25F;
    delay = base::SaturateCast<uint32_t>(static_cast<float>(m.down.stepDelayUs) * 0.95F * 0.25F);
  }
  if (fastMove_ != 0) {
    step = 255.0F;
    delay = std::max(m.down.stepDelayUs, m.up.stepDelayUs);
  }
  uint8_t ringing = 0;
  const uint32_t run =
      CLensService::instance != nullptr ? CLensService::instance->GetApsRunMode(position_) : 1;
  // Fine steps need an even run mode from 0 to 6, so the fallback of 1 without a lens service
  // rules them out. The driver is asked about ringing control only once the tests before it have
  // passed.
  const bool fine = m.down.fineStep != 0 && m.up.fineStep != 0 && run % 2 == 0 && run <= 6 &&
                    fineFocus_ != 0 && focus_->EnableAFRingingControlGet(&ringing) == 0 &&
                    ringing != 0 && delta <= 2;
  bool finished = true;
  const int64_t stepQ16 = base::SaturateCast<int64_t>(step * 65536.0F);
  // From 100 to 102 the step is 0.5, or 32768 in Q16, so the first result is position 100 with
  // fraction 0x8000. The clamp to the target keeps the last step from overshooting, also with the
  // fast step of 255.
  if (fine && difference != 0) {
    const int64_t next =
        difference > 0 ? std::max(wanted, current - stepQ16) : std::min(wanted, current + stepQ16);
    *nextPosition = static_cast<uint32_t>(next >> 16);
    *nextFraction = static_cast<uint16_t>(next & 0xFFFF);
    // This flag feeds only the debug print; arrival is decided by FSMFocusMovementDone from the
    // position and fraction.
    finished = false;
  } else {
    *nextPosition = m.target;
    *nextFraction = 0;
  }
  *stepDelay = delay;
  if (m.debugPrint != 0) {
    CLogger::Print("delta %d  maxStep %f  stepDelay %d currentDiffPos %d \n", delta,
                   static_cast<double>(step), static_cast<int>(delay),
                   static_cast<int>(difference >> 16));
    CLogger::Print(
        "cur %d  curFrac %f diffFrac %f tgt %d  nextfrc %f delay %d  stepSize %d, nextPos %d  "
        "finished %d%s\n",
        static_cast<int>(current >> 16), static_cast<double>(m.nextFraction) / 65536.0,
        static_cast<double>(difference) / 65536.0, m.target,
        static_cast<double>(*nextFraction) / 65536.0, static_cast<int>(delay),
        static_cast<int>(step), static_cast<int>(*nextPosition), finished ? 1 : 0,
        finished ? "\n\n" : "");
  }
}

// ---- "FSMFocus" ----

int CImageCaptureQ3::FSMFocusMovement2Next() {
  sMultiStepFocus& m = FocusRecord();
  focus_->FinalMoveSet(m.finalMove);
  if (CLensController* controller = LensControllerGet()) {
    // Must agree with the limit of 2 in GetNextMove: longer moves have no fraction, so the plain
    // call loses nothing.
    if (std::abs(int{m.startDelta}) < 3) {
      (void)controller->MoveToPosition(position_, static_cast<uint16_t>(m.next), m.nextFraction);
    } else {
      (void)controller->MoveToPosition(position_, static_cast<uint16_t>(m.next));
    }
  }
  // Microseconds to nanoseconds in 32 bits, so the delay must stay below about 4.29 seconds. The
  // timer is started even without a lens controller, which keeps the machine advancing.
  FocusTimerStart(m.nextDelayUs * 1000);
  return 0;
}

void CImageCaptureQ3::FocusTimerStart(uint32_t periodNs) {
  CISPTimer* timer = ispTimers_[kFocusTimer];
  if (timer == nullptr) return;
  (void)timer->Start(
      periodNs, 1, &CImageCaptureQ3::TimerISRCallBack, this, static_cast<eTrigger>(0),
      static_cast<eExternalTriggerSource>(kFocusTimerSource), static_cast<eExternalTriggerEdge>(0));
}

// Runs as the timer's callback, with the filter handed over in FocusTimerStart. It only signals
// the focus semaphore; the driver calls for the next step are made by the machine's actions.
void CImageCaptureQ3::TimerISRCallBack(uint64_t, void* owner) {
  auto& filter = *static_cast<CImageCaptureQ3*>(owner);
  KS_ISRsignal(filter.SemaphoreGet(eICSemaphore::kFocus));
}

int CImageCaptureQ3::FSMFocusMovementDone() {
  sMultiStepFocus& m = FocusRecord();
  const uint16_t position = focus_->CurrentPositionGet();
  const auto area = static_cast<uint32_t>(position_);
  // Both parts must match: at the target's whole position with a fraction left, the lens still has
  // a step to go. On arrival the main machine gets kLensParked after ordinary moves too, not just
  // after parking.
  if (position == m.target && m.nextFraction == 0) {
    LensZ(area, position, position, kAtRest, 0);
    (void)CFSM::PostCallback(fsmFocus_, kDone);
    (void)MainEventPost(ic_fsm::kLensParked);
    return 0;
  }
  // The next step must be in the record before kNextStep is posted, because FSMFocusMovement2Next
  // reads position, fraction and delay from there.
  m.finalMove = 0;
  GetNextMove(&m.next, &m.nextFraction, &m.nextDelayUs);
  LensZ(area, position, static_cast<uint16_t>(m.next), kStep, m.nextDelayUs);
  (void)CFSM::PostCallback(fsmFocus_, kNextStep);
  return 0;
}

// Entered again for every step over while parking. It first steps towards the target, then sends
// the driver into standby, and posts kDone and kLensParked only once that has ended.
int CImageCaptureQ3::FSMFocusMovement2ParkDone() {
  sMultiStepFocus& m = FocusRecord();
  const uint16_t position = focus_->CurrentPositionGet();
  const auto area = static_cast<uint32_t>(position_);
  if (position != m.target && m.nextFraction == 0) {
    m.finalMove = 0;
    GetNextMove(&m.next, &m.nextFraction, &m.nextDelayUs);
    LensZ(area, position, static_cast<uint16_t>(m.next), kStep, m.nextDelayUs);
    (void)CFSM::PostCallback(fsmFocus_, kNextStep);
    return 0;
  }
  if (focus_->PowerStateGet() == CDeviceDriver::kPowerStandby) {
    LensZ(area, m.target, m.target, kAtRest, 0);
  } else {
    unsigned int delay = 0;
    int done = focus_->InfinityToStandby(&delay);
    // A nonzero delay means the driver wants to be called again later, so the timer brings the
    // machine back here. Success without a delay, or an error, goes on to the bounded polling.
    if (done == 0 && delay != 0) {
      FocusTimerStart(delay);
      return 0;  // the next step-time event parks again
    }
    // An actuator that never reports standby must not hold the filter's task.
    (void)q6isp::ic_focus::ParkPollsUntilDone(*focus_, NameGet(), done);
    LensZ(area, m.target, static_cast<uint16_t>(m.next), kAtRest, m.nextDelayUs);
  }
  (void)CFSM::PostCallback(fsmFocus_, kDone);
  (void)MainEventPost(ic_fsm::kLensParked);
  return 0;
}

// Asks the driver to leave standby. While it names a delay the timer is used and the state is
// kept; an error also posts kLensAwake, so a failing driver doesn't hold the machine in this
// state.
int CImageCaptureQ3::FSMFocusStandby2Inf(int) {
  unsigned int delay = 0;
  const int done = focus_->StandbyToInfinity(&delay);
  if (done == 0 && delay != 0) {
    FocusTimerStart(delay);
  } else {
    (void)CFSM::PostCallback(fsmFocus_, kLensAwake);
  }
  return 0;
}

// ---- Start, stop and the driver checks ----

void CImageCaptureQ3::AFMultistepVCMReset() {
  if (multiStepFocus_ == nullptr) return;
  // Replaces the whole record, so fields not named here, such as the target and the resume
  // position, are reset as well. FocusInit overwrites both step sets with the driver's values and
  // must therefore run after this. Until then fineStep is 0 and GetNextMove makes no fine steps.
  FocusRecord() = {.moving = 0,
                   .finalMoveEnable = 0,
                   .down = {.slewB = 6,
                            .slewA = 0,
                            .settlingUs = 25000,
                            .stepDelayUs = 3000,
                            .slewD = 0,
                            .slewF = 1,
                            .slewE = 80,
                            .slewG = 2000,
                            .fineStep = 0,
                            .maximumStep = 3,
                            .slewH = 1},
                   .up = {.slewB = 6,
                          .slewA = 200,
                          .settlingUs = 5000,
                          .stepDelayUs = 1000,
                          .slewD = 0,
                          .slewF = 1,
                          .slewE = 200,
                          .slewG = 1000,
                          .fineStep = 0,
                          .maximumStep = 3,
                          .slewH = 1},
                   .debugPrint = 0,
                   .frameOverlap = 1};
}

void CImageCaptureQ3::FocusInit() {
  if (focus_ == nullptr || multiStepFocus_ == nullptr) return;
  sMultiStepFocus& m = FocusRecord();
  const uint32_t settling = focus_->SettlingTimeGet();
  // The driver is asked once per direction, while the settling time is shared by both.
  for (const bool down : {true, false}) {
    CAutoFocusSoftwareSlewRateConfigGet slew{};
    focus_->SoftwareSlewRateControlConfigGet(&slew, down);
    sFocusStepSet& set = down ? m.down : m.up;
    set.settlingUs = settling;
    set.slewA = slew.softLandingLimit;
    set.slewB = slew.softLandingStepSize;
    set.stepDelayUs = slew.softLandingStepDelay;
    set.slewE = slew.slewLimit;
    set.slewF = slew.slewStepSize;
    set.slewG = slew.slewStepDelay;
    set.fineStep = slew.stepControl;
    // Here and for maximumStep only the low 8 bits are kept, so the driver's values must be at
    // most 255.
    set.slewH = static_cast<uint8_t>(slew.rate);
    set.maximumStep = static_cast<uint8_t>(slew.maximumStep);
    set.slewD = slew.buffer;
  }
}

void CImageCaptureQ3::FocusStart() {
  if (focus_ == nullptr || multiStepFocus_ == nullptr) return;
  const uint16_t resume = FocusRecord().resume;
  const bool awake = focus_->PowerStateGet() != CDeviceDriver::kPowerStandby;
  // An awake lens stays where it is when no resume position is set (0) or when it is already
  // there. A lens in standby always gets an update, even to position 0.
  const bool stays = (resume == 0 && awake) || (focus_->CurrentPositionGet() == resume && awake);
  if (!stays) {
    if (auto* update = static_cast<sTimeSensitiveUpdate*>(pendingFocusPool_->Get())) {
      update->settleCount = 0;
      update->result = {};
      update->result.position = resume;
      update->result.finalMoveRequest = FocusRecord().finalMoveEnable;
      if (currentMeta_ != nullptr) {
        update->result.focusRequestWord = currentMeta_->focus.result.focusRequestWord;
      }
      (void)ProcessAFSensitiveUpdate(update);
    }
  }
  // Noted even when the lens stayed or the pool had no entry.
  if (currentMeta_ != nullptr) currentMeta_->focus.result.resumePosition = resume;
}

void CImageCaptureQ3::FocusDeinit() {
  // Goes directly to the driver, without the focus machine's parking steps or its timer.
  if (focus_ != nullptr) (void)focus_->Standby(true);
}

void CImageCaptureQ3::FocusDriverInitCheck() {
  if (focus_ == nullptr || focus_->DeviceErrorGet() == 0) return;
  CPipe* pipe = OutputPipeGet(kNotificationOutput);
  if (pipe == nullptr) return;
  // The 160-byte notification: its type first.
  std::array<std::byte, 160> body{};
  std::memcpy(body.data(), &kFocusDriverFailure, sizeof(kFocusDriverFailure));
  (void)pipe->Post(vrnMsg::Data(NextMessageSequence(), body), os::kNoWait);
}

void CImageCaptureQ3::FocusDriverReset() {
  if (focus_ == nullptr) return;
  (void)focus_->Reset();
  (void)focus_->Start();
  // A driver that still reports an error after the restart is announced on the notification
  // output.
  FocusDriverInitCheck();
}

void CImageCaptureQ3::SignalFlashAFDone(bool done) {
  // Passing false never clears an earlier report. The event is posted for either value, but only
  // while the flash machine is out of state 0.
  flashAFDone_ |= done ? 1 : 0;
  if (fsmFlash_ != nullptr && CFSM::Get(fsmFlash_) != 0) {
    (void)CFSM::PostCallback(fsmFlash_, kFlashFocusUpdate);
  }
}
