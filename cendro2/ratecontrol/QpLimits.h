// The range of a pass's QPs. In the client's clamped mode the range widens as the virtual buffer
// runs empty or full, and a long overflow that is receding is written off.
#pragma once

#include <cstdint>

#include "cendro2/ratecontrol/StreamSettings.h"

namespace cendro {

class QpLimits {
 public:
  QpLimits() = default;
  QpLimits(const StreamSettings& stream, bool look_ahead_pass);

  /// The client's lower limit, and the limits in force.
  int minQP() const { return minQP_; }
  int minQPLimit() const { return minQPLimit_; }
  int maxQPLimit() const { return maxQPLimit_; }

  /// `fullness` is 1 for a buffer on target.
  void Follow(float fullness);

  void NoteFullness(float fullness);
  /// For an intra frame. True if the overflow should now be forgotten.
  [[nodiscard]] bool WatchOverflow(float fullness, int average_qp);

  int Apply(int qp, SliceType slice_type);

 private:
  QpScale scale_;
  bool dynamic_ = false;
  int minQP_ = 0;
  int maxQP_ = 0;
  int minQPLimit_ = 0;
  int maxQPLimit_ = 0;

  int overflowQP_ = 0;
  float lastOverflow_ = 0;
  /// Intra frames at which the QP was high and the buffer had drained.
  uint32_t overflowCount_ = 0;
};

}  // namespace cendro
