// Follows the best path through the keyword's states, left to right, against a filler state that
// stands for all other sound. Scores are log likelihoods relative to entering the keyword now.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/voicetrigger/detector/BlobReader.h"
#include "zizov/voicetrigger/detector/WorkArea.h"
#include "zizov/wire/keyword_blob.h"

namespace keyword {

class Decoder {
 public:
  struct Path {
    float score;
    /// The frame at which it left the filler.
    uint32_t start;
  };

  /// `units` is the number of the network's outputs.
  [[nodiscard]] bool Build(std::span<const std::byte> models, const Parameters& parameters,
                           float frames_per_second, uint32_t units, WorkArea& area);
  /// The frame index runs on.
  void Reset();

  /// Whether this frame is one that the network scores, to be followed by Step.
  [[nodiscard]] bool TakesFrame();
  void Step(std::span<const float> scores);

  /// The best path that has just finished the keyword.
  const Path& finished() const { return finished_; }
  /// The path through the parameters' secondary state; it decides nothing.
  const Path& secondary() const { return secondary_; }
  uint32_t frame_index() const { return frame_index_; }

 private:
  struct State {
    uint32_t unit;
    float log_stay;
    float log_advance;
    Path path;
  };

  static State StateLasting(float frames, uint32_t unit);
  float FillerScore(std::span<const float> scores) const;

  /// The filler, then the keyword's.
  std::span<State> states_;
  bool filler_has_unit_ = false;
  uint32_t frame_skip_ = 0;
  /// 0 for none; the count of states for the exit.
  uint32_t secondary_state_ = 0;

  Path finished_{};
  Path secondary_{};
  uint32_t frames_to_skip_ = 0;
  uint32_t frame_index_ = 0;
};

}  // namespace keyword
