// The hierarchical modes of CFrameType. Frames are numbered by their time stamps for as long as
// those keep to the expected rate, so that a gap leaves the others in their layers; after that, and
// without an expected rate, by count.
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/dpb/CFrameType.h"

namespace cendro {
namespace {

constexpr uint32_t kCycle = 8;
/// P frames lie at positions 0 and 4.
constexpr uint32_t kAnchorSpacing = 4;

/// By number of levels and position in the cycle. The last row is also the position's layer.
constexpr uint16_t kTemporalIds[kMaxHierarchyLevels + 1][kCycle] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 2, 1, 2, 0, 2, 1, 2},
    {0, 3, 2, 3, 1, 3, 2, 3},
};

uint16_t LayerAt(uint32_t position) { return kTemporalIds[kMaxHierarchyLevels][position]; }

}  // namespace

uint32_t CFrameType::CycleLength() const {
  // Without B frames the cycle shrinks with the levels: 2 levels repeat every 4 frames.
  return only_p() ? 1u << settings_.hierarchyLevels : kCycle;
}

void CFrameType::DecideHierarchical(RCFrameInfo& frame) {
  // Comes first because the due dates and the numbering by time both use frameDuration_.
  MeasureFrameDuration(frame);
  const Due due = DueHierarchical(frame);
  if (settings_.expectedFrameRate != kRateNotSet) {
    const int64_t number = NumberByTime(frame);
    if (number > context().lastNumber) {
      frame.hierarchicalNumber = number;
      return DecideByTime(frame, due);
    }
    settings_.expectedFrameRate = kRateNotSet;
  }
  frame.hierarchicalNumber = context().lastNumber + 1;
  DecideByCount(frame, due);
}

void CFrameType::MeasureFrameDuration(const RCFrameInfo& frame) {
  if (!IsTimed(frame)) return;
  if (settings_.expectedFrameRate != kRateNotSet) {
    // In ticks: a time scale of 600 at 30 frames a second gives 20. Without an expected rate, the
    // mean over the first cycle serves instead, and later frames leave it alone.
    frameDuration_ = static_cast<double>(frame.timeScale) / settings_.expectedFrameRate;
  } else if (frame.frameNumber < CycleLength()) {
    frameDuration_ = TicksSince(context().lastKeyTime, frame) / frame.frameNumber;
  }
}

/// With B frames a key frame falls due one frame early, to leave room for the P frame before it.
CFrameType::Due CFrameType::DueHierarchical(const RCFrameInfo& frame) {
  // An interval of 11 frames in closed groups with B frames is thus over at frame 10, which
  // becomes the closing P, and frame 11 is the IDR. The slack does the same for the limits in
  // time.
  const bool early = !only_p();
  const double slack = early ? frameDuration_ : 0;
  const Context& state = context();
  const bool key_over =
      FramesSince(state.lastKeyFrame, frame) >=
          keyFrameIntervalFrames_ - (early && settings_.closedGop) ||
      (hasTime(frame) && keyIntervalThreshold_ - slack <= TicksSince(state.lastKeyTime, frame));
  const bool idr_over =
      FramesSince(state.lastIdrFrame, frame) >= idrIntervalFrames_ - early ||
      (hasTime(frame) && idrIntervalThreshold_ - slack <= TicksSince(state.lastIdrTime, frame));
  // A forced frame of either kind counts as a due key frame. Both deciders test `key` first, so
  // `idr` alone changes nothing.
  return {.key = frame.forceKind != ForceKind::kNone || key_over,
          .idr = frame.forceKind == ForceKind::kIdr || idr_over};
}

int64_t CFrameType::NumberByTime(const RCFrameInfo& frame) {
  const Context& state = context();
  const uint64_t origin_frame = settings_.closedGop ? state.lastIdrFrame : state.lastKeyFrame;
  const uint64_t origin_time = settings_.closedGop ? state.lastIdrTime : state.lastKeyTime;
  // Rounds to the nearest frame, so jitter does no harm: 118 ticks at 20 a frame are 5.9 frames
  // and give 6. In closed groups the count restarts at the IDR; otherwise numberOffset carries it
  // on across key frames.
  const int64_t frames =
      IsTimed(frame)
          ? base::SaturateCast<int32_t>(TicksSince(origin_time, frame) / frameDuration_ + 0.5)
          : FramesSince(origin_frame, frame);
  return frames + (settings_.closedGop ? 0 : state.numberOffset);
}

void CFrameType::DecideByTime(RCFrameInfo& frame, Due due) {
  Context& state = context();
  const uint32_t number = frame.hierarchicalNumber;
  const uint32_t position =
      (number - (settings_.closedGop ? 0 : state.numberOffset)) % CycleLength();
  const int64_t anchors_passed = (number - state.anchorNumber) / kAnchorSpacing;

  if (due.key) {
    if (MustCloseGroup(frame, due)) {
      CloseGroup(position);
    } else {
      HierarchicalKeyFrame(frame);
    }
    // Reads the frame's number again, not `number`, because an IDR has just set it to 0.
    state.anchorNumber = frame.hierarchicalNumber;
  } else if (number > state.lastNumber + 1 && anchors_passed != 0) {
    // The frame that should have been the anchor never came: this one stands in for it.
    constexpr int64_t kAnchorsToStartOver = 3;
    Place(Type::kP, anchors_passed >= kAnchorsToStartOver ? 0 : position & kAnchorSpacing);
    // Place stored the anchor's position; the true one is put back, so that counting could go on
    // from here.
    state.cyclePosition = position;
    // Moves in whole spacings to stay on the grid: from 0 to 4 in that example, not to 5.
    state.anchorNumber += kAnchorSpacing * anchors_passed;
  } else {
    const uint32_t least_level = settings_.hierarchyLevels == 1 ? 1 : 2;
    const bool middle_is_b = settings_.hierarchicalMode == HIERARCHICAL_MODE::kPyramidB ||
                             settings_.referenceBLevel >= least_level;
    Place(TypeAt(position, middle_is_b), position);
    if (position % kAnchorSpacing == 0) state.anchorNumber = number;
  }
  // After an IDR this is 0. Had the old number stayed, the next frame's 1 would not exceed it, and
  // numbering by time would be given up.
  state.lastNumber = frame.hierarchicalNumber;
}

void CFrameType::DecideByCount(RCFrameInfo& frame, Due due) {
  Context& state = context();
  FrameDecision& decision = state.decision;
  const uint32_t position = (state.cyclePosition + 1) % CycleLength();

  if (due.key && MustCloseGroup(frame, due)) {
    CloseGroup(position);
    decision.temporalId = decision.temporalId != 0;
  } else if (due.key) {
    HierarchicalKeyFrame(frame);
    state.paceTime = frame.pts != 0 ? frame.pts : frame.frameNumber;
  } else if (TakePacedAnchor(frame)) {
    state.idrPending = false;
    Place(Type::kP, 0);
    decision.anchorFlag = true;
  } else {
    // With time stamps, layer 0 is kept for the paced anchors.
    state.idrPending = false;
    Place(TypeAt(position, /*middle_is_b=*/!only_p()), position);
    // Position 0 thus gets layer 1 and, given at least one level, temporal id 1. Untimed frames
    // keep their layer but get temporal id 0.
    if (IsTimed(frame)) decision.layer = std::max<uint16_t>(decision.layer, 1);
    decision.temporalId =
        IsTimed(frame) ? std::min<uint32_t>(decision.layer, settings_.hierarchyLevels) : 0;
  }
  state.lastNumber = frame.hierarchicalNumber;
}

// Forced key frames are not put off. idrPending holds from the closing P to the next frame, which
// then becomes the IDR instead of another P.
bool CFrameType::MustCloseGroup(const RCFrameInfo& frame, Due due) {
  return due.idr && settings_.closedGop && frame.forceKind == ForceKind::kNone && !only_p() &&
         !context().idrPending;
}

/// The frame takes the place of the next anchor.
void CFrameType::CloseGroup(uint32_t position) {
  Place(Type::kP, position < kAnchorSpacing ? kAnchorSpacing : 0);
  context().decision.anchorFlag = true;
  context().idrPending = true;
}

void CFrameType::HierarchicalKeyFrame(RCFrameInfo& frame) {
  Context& state = context();
  const bool idr = frame.forceKind == ForceKind::kIdr || settings_.closedGop;
  Place(idr ? Type::kIdr : Type::kI, 0);
  state.lastKeyFrame = frame.frameNumber;
  state.lastKeyTime = frame.pts;
  if (idr) {
    state.lastIdrFrame = state.lastKeyFrame;
    state.lastIdrTime = state.lastKeyTime;
    frame.hierarchicalNumber = 0;
  }
  state.numberOffset = frame.hierarchicalNumber;
  state.idrPending = false;
  NoteKeyFrame();

  // The switch waits for a key frame, where the cycle stands at 0 and a new length fits.
  // referenceBLevel goes too, since DecideByTime would otherwise still place reference B frames by
  // it.
  if (state.transitionToPOnly && !only_p()) {
    settings_.hierarchicalMode = HIERARCHICAL_MODE::kLayeredP;
    settings_.referenceBLevel = 0;
  }
}

bool CFrameType::TakePacedAnchor(const RCFrameInfo& frame) {
  if (!IsTimed(frame) || settings_.nonDroppableFrameRate == kRateNotSet) return false;
  const double paceTicks = static_cast<double>(frame.timeScale) / settings_.nonDroppableFrameRate;
  uint64_t& paceTime = context().paceTime;
  const int64_t ticks = frame.pts - paceTime;
  // A time stamp at or before paceTime also yields an anchor.
  if (ticks > 0 && paceTicks > ticks) return false;
  // Advances by the interval and not to the frame's time, so lateness does not add up: at 60
  // ticks, an anchor taken at 70 leaves the next one due at 120, not 130.
  paceTime += base::SaturateCast<int64_t>(paceTicks);
  return true;
}

CFrameType::Type CFrameType::TypeAt(uint32_t position, bool middle_is_b) const {
  if (position % kAnchorSpacing == 0) return Type::kP;
  if (position % 2 == 0) return middle_is_b ? Type::kReferenceB : Type::kP;
  return only_p() ? Type::kP : Type::kB;
}

// Replaces the whole decision, so callers adjust its fields afterwards. The layer ignores the
// number of levels: with 2 of them, position 5 has temporal id 2 but layer 3. A P frame drops the
// anchor flag and other types carry it on, which is why CloseGroup and the paced anchors set it
// after this call.
void CFrameType::Place(Type type, uint32_t position) {
  Context& state = context();
  state.decision = {.type = type,
                    .temporalId = kTemporalIds[settings_.hierarchyLevels][position],
                    .layer = LayerAt(position),
                    .anchorFlag = type != Type::kP && state.decision.anchorFlag};
  state.lastWasB = type == Type::kB || type == Type::kReferenceB;
  state.cyclePosition = position;
}

}  // namespace cendro
