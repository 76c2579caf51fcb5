// A client's rate control, free of tasks and hardware: one pass, or two with look-ahead.
//
// For each frame the controller calls updatePTS; the picture buffer calcFPSinstantaneous, the
// reference queries and setRateControlFrameInfo; the pipe's start updateTempID and RateControl; and
// its completion UpdateBits and Accumulate. The caller serialises them.
#pragma once

#include <cstdint>
#include <span>

#include "cendro2/ratecontrol/sCRCContext.h"

namespace cendro {

class RateController {
 public:
  explicit RateController(Trace trace = {}) : trace_(trace) {}
  RateController(const RateController&) = delete;
  RateController& operator=(const RateController&) = delete;

  void Init(const sCRCInitParams& parameters);
  /// Begins the stream anew at `frame`. Does nothing before Init.
  void Reset(const RCFrameInfo& frame);
  /// The pass that the calls without a pass of their own are for.
  void SelectPass(uint32_t index) { rcIndex_ = index != 0; }

  // Time.
  void updatePTS(const RCFrameInfo& frame);
  void calcFPSinstantaneous(const RCFrameInfo& frame, uint32_t frame_number, uint32_t pass_index);
  struct FpsAndDuration {
    float fps;
    /// In ticks.
    float duration;
  };
  FpsAndDuration getFpsAndDuration() const;

  // References.
  Marking getIsThisFrameMarkedAsNonReference(const RCFrameInfo& frame);
  /// The entry of the picture buffer for `position` (0 to 3) of a list, or kNoReference.
  uint32_t getFrameIndexReferenceFrameL0(const RCFrameInfo& frame, unsigned position);
  uint32_t getFrameIndexReferenceFrameL1(const RCFrameInfo& frame, unsigned position);
  /// The queries of one list and position each, as the picture buffers call them.
  uint32_t getFrameIndexReferenceFrameL00(const RCFrameInfo& f) {
    return getFrameIndexReferenceFrameL0(f, 0);
  }
  uint32_t getFrameIndexReferenceFrameL01(const RCFrameInfo& f) {
    return getFrameIndexReferenceFrameL0(f, 1);
  }
  uint32_t getFrameIndexReferenceFrameL02(const RCFrameInfo& f) {
    return getFrameIndexReferenceFrameL0(f, 2);
  }
  uint32_t getFrameIndexReferenceFrameL03(const RCFrameInfo& f) {
    return getFrameIndexReferenceFrameL0(f, 3);
  }
  uint32_t getFrameIndexReferenceFrameL10(const RCFrameInfo& f) {
    return getFrameIndexReferenceFrameL1(f, 0);
  }
  uint32_t getFrameIndexReferenceFrameL11(const RCFrameInfo& f) {
    return getFrameIndexReferenceFrameL1(f, 1);
  }
  uint32_t getFrameIndexReferenceFrameL12(const RCFrameInfo& f) {
    return getFrameIndexReferenceFrameL1(f, 2);
  }
  uint32_t getFrameIndexReferenceFrameL13(const RCFrameInfo& f) {
    return getFrameIndexReferenceFrameL1(f, 3);
  }

  // The QP.
  void setRateControlFrameInfo(const RCFrameInfo& frame,
                               std::span<const DataRateLimit, kDataRateLimits> limits,
                               uint32_t pass_index);
  void updateTempID(uint16_t temporal_id, uint16_t virtual_id);
  uint32_t RateControl(const QpRequest& request);

  // The result.
  void UpdateBits(uint32_t frame_number, const sCRCStatPerFrame& statistics, Engine engine,
                  uint32_t pass_index);
  void Accumulate(const FrameResult& frame);

  HIERARCHICAL_MODE getHierarchicalMode() const { return stream_.hierarchicalMode; }
  const StreamSettings& settings() const { return stream_; }
  const sCRCContext& pass() const { return ctx_[rcIndex_]; }

 protected:
  // The same without the lines that name the calling task: what a posted command runs.
  void ProcessInit(const sCRCInitParams& parameters);
  uint32_t ProcessRateControl(QpRequest request);
  void ProcessUpdateBits(uint32_t frame_number, const sCRCStatPerFrame& statistics, Engine engine,
                         uint32_t pass_index);
  void ProcessAccumulate(FrameResult frame);

 private:
  sCRCContext& Pass(uint32_t index) { return ctx_[index != 0]; }
  sCRCContext& Current() { return ctx_[rcIndex_]; }

  const Trace trace_;
  bool initialised_ = false;
  sCRCInitParams parameters_{};
  StreamSettings stream_;
  /// The number of the frame at the last reset.
  uint32_t frameNumberBase_ = 0;
  uint32_t rcIndex_ = 0;

  AnchorRun run_;
  LookAheadWindow window_;
  sCRCContext ctx_[2] = {{sCRCContext::Role::kFinal, stream_, window_, trace_},
                         {sCRCContext::Role::kLookAhead, stream_, window_, trace_}};
};

/// The index queries by list and position.
using ReferenceIndexQuery = uint32_t (RateController::*)(const RCFrameInfo&);
inline constexpr ReferenceIndexQuery kReferenceIndexQueries[2][4] = {
    {&RateController::getFrameIndexReferenceFrameL00,
     &RateController::getFrameIndexReferenceFrameL01,
     &RateController::getFrameIndexReferenceFrameL02,
     &RateController::getFrameIndexReferenceFrameL03},
    {&RateController::getFrameIndexReferenceFrameL10,
     &RateController::getFrameIndexReferenceFrameL11,
     &RateController::getFrameIndexReferenceFrameL12,
     &RateController::getFrameIndexReferenceFrameL13}};

}  // namespace cendro
