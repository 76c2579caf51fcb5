// Decides, in display order, what kind of frame each source picture becomes: the key-frame cadence
// by count and by time, runs of B frames, low delay, and the hierarchies of eight.
//
// CFrameType.cpp has the cadence and the flat patterns, frame_hierarchy.cpp the hierarchies.
#pragma once

#include <cstdint>

#include "cendro2/ratecontrol/parameters.h"

namespace cendro {

inline constexpr uint32_t kMaxHierarchyLevels = 3;

struct sCFrameTypeInitParams {
  static constexpr uint32_t kNoPeriod = UINT32_MAX;

  /// The longest time between key frames, in 0.1 ms; 0 for no limit.
  uint64_t maxKeyFrameIntervalDuration;
  uint32_t keyFramePeriod;
  /// The same period again; the decision goes by keyFramePeriod alone.
  uint32_t idrFramePeriod;
  uint32_t numBFrames;
  bool closedGop;
  uint32_t lowDelay;
  uint32_t hierarchyLevels;
  uint32_t referenceBLevel;
  uint32_t expectedFrameRate = kRateNotSet;
  uint32_t nonDroppableFrameRate = kRateNotSet;
  HIERARCHICAL_MODE hierarchicalMode;
};

struct FrameDecision {
  FrameType type = FrameType::kUndecided;
  uint16_t temporalId = 0;
  /// The depth in the cycle of eight, whatever the number of temporal levels.
  uint16_t layer = 0;
  /// A P frame placed before an IDR, or to keep the non-droppable rate. It stays set for the frames
  /// up to the next ordinary P.
  bool anchorFlag = false;
};

class CFrameType {
 public:
  void init(const sCFrameTypeInitParams& parameters);

  /// The two passes are decided independently.
  void SelectContext(uint32_t pass) { contextIndex_ = pass != 0; }
  /// `frame_duration` is in ticks.
  void UpdateFpsAndDuration(float frame_duration) { frameDuration_ = frame_duration; }
  /// From the next key frame on, hierarchical B becomes hierarchical P for good.
  void SetTransitionToPOnly(bool wanted) { context().transitionToPOnly = wanted; }

  /// Also sets the frame's hierarchicalNumber, on the first frame and in the hierarchical modes.
  FrameDecision FrameType(RCFrameInfo& frame);
  uint32_t lowDelay() const { return settings_.lowDelay; }

 private:
  using Type = cendro::FrameType;

  struct Due {
    bool key;
    bool idr;
  };

  struct Context {
    /// Where the IDR and the key-frame cadences last fell: the frame index and its time stamp.
    uint64_t lastIdrFrame;
    uint64_t lastKeyFrame;
    uint64_t lastIdrTime;
    uint64_t lastKeyTime;
    FrameDecision decision;
    uint32_t bCountdown;
    bool lastWasB;

    /// Hierarchical numbers: of the last frame, the last key frame and the last anchor of a cycle.
    uint32_t lastNumber;
    uint32_t numberOffset;
    int64_t anchorNumber;
    uint32_t cyclePosition;
    uint64_t paceTime;
    /// A P frame has closed the group, and the IDR comes next.
    bool idrPending;
    bool transitionToPOnly;
  };

  Context& context() { return contexts_[contextIndex_]; }
  static bool IsTimed(const RCFrameInfo& frame) { return frame.pts != 0 && frame.timeScale != 0; }
  static int64_t FramesSince(uint64_t frame, const RCFrameInfo& now) {
    return now.frameNumber - frame;
  }
  static int64_t TicksSince(uint64_t time, const RCFrameInfo& now) { return now.pts - time; }
  bool hasTimeLimit() const { return settings_.maxKeyFrameIntervalDuration != 0; }
  /// The time limit applies to this frame.
  bool hasTime(const RCFrameInfo& frame) const { return hasTimeLimit() && IsTimed(frame); }
  bool hasBFrames() const { return settings_.numBFrames != 0; }

  void DecideFirst(RCFrameInfo& frame);
  void SetTimeScale(uint32_t time_scale);
  void FollowTimeScale(uint32_t time_scale);
  Type DecideFlat(const RCFrameInfo& frame);
  Due DueFlat(const RCFrameInfo& frame);
  Type FlatKeyFrame(const RCFrameInfo& frame, bool idr);
  Type NextB();
  Type NextP();
  Type LowDelayB();
  static void NoteKeyFrame();

  // frame_hierarchy.cpp
  bool only_p() const { return settings_.hierarchicalMode == HIERARCHICAL_MODE::kLayeredP; }
  uint32_t CycleLength() const;
  void DecideHierarchical(RCFrameInfo& frame);
  void MeasureFrameDuration(const RCFrameInfo& frame);
  Due DueHierarchical(const RCFrameInfo& frame);
  int64_t NumberByTime(const RCFrameInfo& frame);
  void DecideByTime(RCFrameInfo& frame, Due due);
  void DecideByCount(RCFrameInfo& frame, Due due);
  bool MustCloseGroup(const RCFrameInfo& frame, Due due);
  void CloseGroup(uint32_t position);
  void HierarchicalKeyFrame(RCFrameInfo& frame);
  bool TakePacedAnchor(const RCFrameInfo& frame);
  Type TypeAt(uint32_t position, bool middle_is_b) const;
  void Place(Type type, uint32_t position);

  sCFrameTypeInitParams settings_{};
  uint32_t timeScale_ = 0;
  /// The cadences in frames, as of the first frame.
  int64_t keyFrameIntervalFrames_ = 0;
  int64_t idrIntervalFrames_ = 0;
  /// The cadences in ticks, and the slightly shorter times at which they count as over.
  int64_t keyIntervalTicks_ = 0;
  int64_t keyIntervalThreshold_ = 0;
  int64_t idrIntervalTicks_ = 0;
  int64_t idrIntervalThreshold_ = 0;
  double frameDuration_ = 0;
  Context contexts_[2]{};
  unsigned contextIndex_ = 0;
};

}  // namespace cendro
