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
  settings_ = parameters;
  settings_.hierarchyLevels = std::min(settings_.hierarchyLevels, kMaxHierarchyLevels);
}

FrameDecision CFrameType::FrameType(RCFrameInfo& frame) {
  if (frame.frameNumber == 0) {
    DecideFirst(frame);
    return context().decision;
  }

  if (frame.frameNumber == 1) NoteKeyFrame();
  FollowTimeScale(frame.timeScale);
  if (settings_.hierarchicalMode == HIERARCHICAL_MODE::kNone) {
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
    const double frames = 4 * std::floor((keyIntervalThreshold_ / frameDuration_ + 3) / 4) + 1;
    keyIntervalThreshold_ =
        base::SaturateCast<int64_t>(frameDuration_ * frames - frameDuration_ / 2);
  }

  Context& state = context();
  state.decision = {.type = Type::kIdr, .anchorFlag = state.decision.anchorFlag};
  state.last_key = state.last_idr = {.frame = 0, .time = frame.pts};
  state.paceTime = frame.pts;
  state.bCountdown = settings_.numBFrames;
  state.lastNumber = state.numberOffset = frame.hierarchicalNumber = 0;
}

void CFrameType::SetTimeScale(uint32_t time_scale) {
  constexpr uint64_t kUnitsPerSecond = 10'000, kToleranceDivisor = 2'000;
  const uint64_t scaled = settings_.maxKeyFrameIntervalDuration * time_scale;
  keyIntervalTicks_ = scaled / kUnitsPerSecond;
  keyIntervalThreshold_ = keyIntervalTicks_ - scaled / (kUnitsPerSecond * kToleranceDivisor);
  timeScale_ = time_scale;
}

void CFrameType::FollowTimeScale(uint32_t time_scale) {
  if (time_scale == timeScale_) return;
  for (CadencePoint* const point : {&context().last_key, &context().last_idr}) {
    point->time = Rescale(point->time, time_scale, timeScale_);
  }
  SetTimeScale(time_scale);
}

bool CFrameType::HasTimeLimit(const RCFrameInfo& frame) const {
  return settings_.maxKeyFrameIntervalDuration != 0 && IsTimed(frame);
}

CFrameType::Due CFrameType::DueFlat(const RCFrameInfo& frame) {
  const auto over = [&](const CadencePoint& point) {
    return point.FramesTo(frame) >= settings_.keyFramePeriod ||
           (HasTimeLimit(frame) && point.TicksTo(frame) >= keyIntervalThreshold_);
  };
  return {.key = frame.forceKind != ForceKind::kNone || over(context().last_key),
          .idr = frame.forceKind == ForceKind::kIdr || over(context().last_idr)};
}

CFrameType::Type CFrameType::DecideFlat(const RCFrameInfo& frame) {
  const Due due = DueFlat(frame);
  if (settings_.numBFrames == 0) {
    if (due.key) return FlatKeyFrame(frame, due.idr);
    const bool low_delay_b = settings_.lowDelay && !keyFrameFlag.load(std::memory_order_relaxed);
    if (low_delay_b) return Type::kB;
    if (settings_.lowDelay) keyFrameFlag.store(false, std::memory_order_relaxed);
    return NextP();
  }

  const uint32_t to_come = context().bCountdown;
  const bool within_run = to_come > 0 && to_come < settings_.numBFrames;
  if (!due.key || within_run) return to_come > 0 ? NextB() : NextP();

  // B frames may not refer across a closed group's end, so a P frame ends their run first.
  const bool after_b = context().decision.type == Type::kB;
  if (after_b && (due.idr || settings_.closedGop)) return NextP();
  return FlatKeyFrame(frame, due.idr);
}

CFrameType::Type CFrameType::NextB() {
  --context().bCountdown;
  return Type::kB;
}

CFrameType::Type CFrameType::NextP() {
  context().bCountdown = settings_.numBFrames;
  context().decision.anchorFlag = false;
  return Type::kP;
}

/// A key frame that comes late leaves the cadence where it should have been; a forced one moves it.
CFrameType::Type CFrameType::FlatKeyFrame(const RCFrameInfo& frame, bool idr) {
  const auto advance = [&](CadencePoint& point, bool forced, int64_t lateness) {
    const int64_t period = settings_.keyFramePeriod;
    point.frame = !forced && point.FramesTo(frame) >= period + lateness ? point.frame + period
                                                                        : frame.frameNumber;
    point.time =
        !forced && point.TicksTo(frame) >= base::WrappingAdd(keyIntervalThreshold_, lateness)
            ? point.time + keyIntervalTicks_
            : frame.pts;
  };
  Context& state = context();
  state.bCountdown = settings_.numBFrames;
  advance(state.last_key, frame.forceKind != ForceKind::kNone, /*lateness=*/0);
  if (idr) advance(state.last_idr, frame.forceKind == ForceKind::kIdr, /*lateness=*/1);
  NoteKeyFrame();
  return idr ? Type::kIdr : Type::kI;
}

}  // namespace cendro
