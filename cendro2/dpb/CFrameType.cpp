/*
 * Chooses a type for each picture from two cadences, one for key frames and one for IDRs, both
 * measured in frames and in ticks. Frame 0 sets the cadences up in DecideFirst; later frames first
 * follow a changed time scale, then go to the flat or the hierarchical decision. In the flat path
 * DueFlat says what is due, and NextB, NextP and FlatKeyFrame update the countdown and cadences
 * that the next call reads, so pictures must come once each and in order.
 */
#include "cendro2/dpb/CFrameType.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/arithmetic.h"

namespace cendro {
namespace {

/// A key frame has come and no low-delay P frame has followed it yet. All clients share it.
constinit std::atomic<bool> keyFrameFlag = false;

uint64_t Rescale(uint64_t time, uint32_t to, uint32_t from) {
  return base::DivideOrZero(static_cast<int64_t>(time * to), int64_t{from});
}

}  // namespace

void CFrameType::NoteKeyFrame() { keyFrameFlag.store(true, std::memory_order_relaxed); }

void CFrameType::init(const sCFrameTypeInitParams& parameters) {
  *this = {};
  // Both contexts start empty here. Until frame 0 sets the intervals they are 0, and DueFlat would
  // count every frame as due.
  settings_ = parameters;
  settings_.hierarchyLevels = std::min(settings_.hierarchyLevels, kMaxHierarchyLevels);
}

FrameDecision CFrameType::FrameType(RCFrameInfo& frame) {
  if (frame.frameNumber == 0) {
    DecideFirst(frame);
    return context().decision;
  }

  // DecideFirst does not raise the flag, so this makes frame 1 a P frame in low-delay mode rather
  // than a B frame without one before it.
  if (frame.frameNumber == 1) NoteKeyFrame();
  FollowTimeScale(frame.timeScale);
  if (settings_.hierarchicalMode == HIERARCHICAL_MODE::kNone) {
    // DecideFlat can clear anchorFlag through NextP, so the flag is read after the call. The other
    // fields return to 0.
    const Type type = DecideFlat(frame);
    context().decision = {.type = type, .anchorFlag = context().decision.anchorFlag};
  } else {
    DecideHierarchical(frame);
  }
  return context().decision;
}

void CFrameType::DecideFirst(RCFrameInfo& frame) {
  SetTimeScale(frame.timeScale);
  if (!settings_.closedGop && settings_.keyFramePeriod == sCFrameTypeInitParams::kNoPeriod) {
    // Let the limit fall half a frame before one that follows a whole number of fours.
    frameDuration_ = static_cast<float>(frame.timeScale) / settings_.expectedFrameRate;
    // At 1,000 ticks a frame and a threshold of 29,985, floor(32.985 / 4) is 8, which gives 33
    // frames and a new threshold of 32,500: frame 32 is too early and frame 33 is due.
    const double frames = 4 * std::floor((keyIntervalThreshold_ / frameDuration_ + 3) / 4) + 1;
    keyIntervalThreshold_ = idrIntervalThreshold_ =
        base::SaturateCast<int64_t>(frameDuration_ * frames - frameDuration_ / 2);
  }

  Context& state = context();
  state.decision = {.type = Type::kIdr, .anchorFlag = state.decision.anchorFlag};
  state.lastWasB = false;
  state.lastIdrTime = state.lastKeyTime = state.paceTime = frame.pts;
  keyFrameIntervalFrames_ = idrIntervalFrames_ = settings_.keyFramePeriod;
  state.lastIdrFrame = state.lastKeyFrame = 0;
  state.bCountdown = settings_.numBFrames;
  state.lastNumber = state.numberOffset = frame.hierarchicalNumber = 0;
}

void CFrameType::SetTimeScale(uint32_t time_scale) {
  constexpr uint64_t kUnitsPerSecond = 10'000, kToleranceDivisor = 2'000;
  const uint64_t scaled = settings_.maxKeyFrameIntervalDuration * time_scale;
  keyIntervalTicks_ = idrIntervalTicks_ = scaled / kUnitsPerSecond;
  // The threshold is a 2,000th short of the interval, so slightly early time stamps still count:
  // one second at 90,000 ticks gives 90,000 - 45 = 89,955.
  keyIntervalThreshold_ = idrIntervalThreshold_ =
      keyIntervalTicks_ - scaled / (kUnitsPerSecond * kToleranceDivisor);
  timeScale_ = time_scale;
}

void CFrameType::FollowTimeScale(uint32_t time_scale) {
  if (time_scale == timeScale_) return;
  // The new frame's time stamp is in the new scale, so the stored times are converted first, while
  // timeScale_ still holds the old one.
  for (uint64_t* const time : {&context().lastKeyTime, &context().lastIdrTime}) {
    *time = Rescale(*time, time_scale, timeScale_);
  }
  SetTimeScale(time_scale);
}

CFrameType::Due CFrameType::DueFlat(const RCFrameInfo& frame) {
  const Context& state = context();
  const bool key_over =
      FramesSince(state.lastKeyFrame, frame) >= keyFrameIntervalFrames_ ||
      (hasTime(frame) && TicksSince(state.lastKeyTime, frame) >= keyIntervalThreshold_);
  const bool idr_over =
      FramesSince(state.lastIdrFrame, frame) >= idrIntervalFrames_ ||
      (hasTime(frame) && TicksSince(state.lastIdrTime, frame) >= idrIntervalThreshold_);
  return {.key = frame.forceKind != ForceKind::kNone || key_over,
          .idr = frame.forceKind == ForceKind::kIdr || idr_over};
}

CFrameType::Type CFrameType::DecideFlat(const RCFrameInfo& frame) {
  const Due due = DueFlat(frame);
  if (!hasBFrames()) {
    if (due.key) return FlatKeyFrame(frame, due.idr);
    // After a key frame one P frame comes and clears the flag; the frames after it become B until
    // the next key frame.
    const bool low_delay_b = settings_.lowDelay && !keyFrameFlag.load(std::memory_order_relaxed);
    if (low_delay_b) return LowDelayB();
    if (settings_.lowDelay) keyFrameFlag.store(false, std::memory_order_relaxed);
    return NextP();
  }

  const uint32_t to_come = context().bCountdown;
  const bool within_run = to_come > 0 && to_come < settings_.numBFrames;
  // A due key frame waits while a run of B frames is under way. With two B frames and a period of
  // 5, frame 5 is still B, frame 6 becomes the closing P, and the IDR falls on frame 7, because a
  // cadence stays due until FlatKeyFrame moves it.
  if (!due.key || within_run) return to_come > 0 ? NextB() : NextP();

  // B frames may not refer across a closed group's end, so a P frame ends their run first.
  if (context().lastWasB && (due.idr || settings_.closedGop)) return NextP();
  return FlatKeyFrame(frame, due.idr);
}

CFrameType::Type CFrameType::NextB() {
  --context().bCountdown;
  context().lastWasB = true;
  return Type::kB;
}

CFrameType::Type CFrameType::LowDelayB() {
  context().lastWasB = true;
  return Type::kB;
}

CFrameType::Type CFrameType::NextP() {
  context().bCountdown = settings_.numBFrames;
  context().lastWasB = false;
  context().decision.anchorFlag = false;
  return Type::kP;
}

/// A key frame that comes late leaves the cadence where it should have been; a forced one moves it.
CFrameType::Type CFrameType::FlatKeyFrame(const RCFrameInfo& frame, bool idr) {
  struct Cadence {
    uint64_t& frame;
    uint64_t& time;
    int64_t frames;
    int64_t ticks;
    int64_t threshold;
  };
  // Frame and time are judged separately. A key frame at 7 with a period of 5 and the last at 0
  // stores 5, so the next is due at 10 and lateness does not add up. One that is forced, or comes
  // before its count is over, stores its own number.
  const auto advance = [&](Cadence cadence, bool forced, int64_t lateness) {
    cadence.frame = !forced && FramesSince(cadence.frame, frame) >= cadence.frames + lateness
                        ? cadence.frame + cadence.frames
                        : frame.frameNumber;
    cadence.time =
        !forced && TicksSince(cadence.time, frame) >= base::WrappingAdd(cadence.threshold, lateness)
            ? cadence.time + cadence.ticks
            : frame.pts;
  };
  Context& state = context();
  state.bCountdown = settings_.numBFrames;
  state.lastWasB = false;
  advance({state.lastKeyFrame, state.lastKeyTime, keyFrameIntervalFrames_, keyIntervalTicks_,
           keyIntervalThreshold_},
          frame.forceKind != ForceKind::kNone, /*lateness=*/0);
  if (idr) {
    advance({state.lastIdrFrame, state.lastIdrTime, idrIntervalFrames_, idrIntervalTicks_,
             idrIntervalThreshold_},
            frame.forceKind == ForceKind::kIdr, /*lateness=*/1);
  }
  NoteKeyFrame();
  return idr ? Type::kIdr : Type::kI;
}

}  // namespace cendro
