// The keyword detector, free of threads and hardware: samples in, a decision out.
//
//   samples -> FrontEnd -> MeanNormaliser -> FrameSplicer -> Network -> Decoder -> best score
//
// It is built from the host's blob, which may hold anything, and works inside it; nothing is
// allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "zizov/voicetrigger/detector/Decoder.h"
#include "zizov/voicetrigger/detector/FrontEnd.h"
#include "zizov/voicetrigger/detector/MeanNormaliser.h"
#include "zizov/voicetrigger/detector/Network.h"

namespace keyword {

/// The header, if its magic and version are right and its blocks lie in order within `buffer`.
std::optional<BlobHeader> ValidHeader(std::span<const std::byte> buffer);

class Detector {
 public:
  /// The best candidate since the last decision. Samples are counted from the last reset.
  struct State {
    uint32_t samples;
    uint32_t start_sample;
    uint32_t end_sample;
    /// For each frame of the candidate.
    float best_score;
  };

  struct Result {
    bool triggered;
    State state;
  };

  /// Once, on a new object. `buffer` is 8-byte aligned and outlives it. After false it is not
  /// usable.
  [[nodiscard]] bool Build(std::span<std::byte> buffer);

  /// Keeps the samples of a frame that is not complete yet.
  void nde_reset();
  Result nde_process(std::span<const int16_t> samples);

 private:
  struct Candidate {
    float score = -1'000'000;
    uint32_t end_frame = 0;
    int32_t frames = 0;
  };

  bool BuildSplicer(WorkArea& area);
  void RestartCounting();
  void TakeFrame(std::span<const float> features);
  void TrackBest();
  bool Decide(uint32_t frames);

  Parameters parameters_{};
  int32_t refractory_frames_ = 0;
  /// In samples: the front end's, rounded back from the frames per second.
  uint32_t frame_shift_ = 0;

  FrontEnd front_end_;
  MeanNormaliser normaliser_;
  FrameSplicer splicer_;
  /// Empty if the network takes single frames.
  std::span<float> spliced_;
  Network network_;
  std::span<float> scores_;
  Decoder decoder_;

  uint32_t samples_ = 0;
  uint32_t frames_ = 0;
  Candidate best_;
  int64_t quiet_frames_left_ = 0;
};

}  // namespace keyword
