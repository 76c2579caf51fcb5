/*
 * Runs a left-to-right Viterbi search over the keyword's states, one step for each scored frame.
 * Build copies the states into the work area with zeroed paths, so Reset must run before the first
 * Step. TakesFrame picks the frames to score, and Step moves the paths on and leaves its results
 * in finished_ and secondary_.
 */
#include "zizov/voicetrigger/detector/Decoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace keyword {
namespace {

constexpr Decoder::Path kNoPath{.score = std::numeric_limits<float>::lowest()};

/// Empty if there is no such model.
std::span<const ModelState> ModelAt(std::span<const std::byte> models, uint32_t index) {
  // The block is a count of models, then for each model a count and its states, so the earlier
  // ones must be walked over. A filler_model of -1 arrives as 4294967295, which is below no count,
  // and gives an empty span.
  BlobReader reader(models);
  if (index >= reader.Next<uint32_t>()) return {};
  for (; index > 0 && reader.ok(); --index) reader.Array<ModelState>(reader.Next<uint32_t>());
  return reader.Array<ModelState>(reader.Next<uint32_t>());
}

}  // namespace

Decoder::State Decoder::StateLasting(float frames, uint32_t unit) {
  // Makes the mean stay equal `frames`: 4 frames give 0.75 to stay and 0.25 to advance.
  const float stay = 1 - 1 / frames;
  return {.unit = unit, .log_stay = std::log(stay), .log_advance = std::log(1 - stay)};
}

bool Decoder::Build(std::span<const std::byte> models, const Parameters& parameters,
                    float frames_per_second, uint32_t units, WorkArea& area) {
  frame_skip_ = parameters.frame_skip;
  secondary_state_ = parameters.secondary_state;
  filler_has_unit_ = parameters.filler_model >= 0;
  const std::span phrase = ModelAt(models, parameters.keyword_model);
  const std::span filler = ModelAt(models, parameters.filler_model);
  if (phrase.empty() || (filler_has_unit_ && filler.empty()) ||
      secondary_state_ > phrase.size() + 1 || !area.Take(states_, phrase.size() + 1))
    return false;

  states_[0] = StateLasting(frames_per_second * parameters.filler_dwell_seconds,
                            filler_has_unit_ ? filler[0].unit : 0);
  for (size_t i = 0; i < phrase.size(); ++i)
    states_[i + 1] = StateLasting(phrase[i].expected_frames, phrase[i].unit);
  // Step indexes the scores by unit without a check, so a unit out of range must be refused here.
  return std::ranges::all_of(states_, [=](const State& state) { return state.unit < units; });
}

void Decoder::Reset() {
  for (State& state : states_) state.path = kNoPath;
  states_[0].path = {};
  finished_ = secondary_ = kNoPath;
  frames_to_skip_ = 0;
}

bool Decoder::TakesFrame() {
  if (frames_to_skip_ > 0) {
    --frames_to_skip_;
    return false;
  }
  frames_to_skip_ = frame_skip_;
  // With a frame_skip of 2 the index gains 2 here and 1 in Step, 3 for each scored frame.
  frame_index_ += frame_skip_;
  return true;
}

float Decoder::FillerScore(std::span<const float> scores) const {
  if (filler_has_unit_) return scores[states_[0].unit];
  return scores.empty() ? 0 : std::ranges::max(scores);
}

void Decoder::Step(std::span<const float> scores) {
  // Goes from the last state down, so that states_[i - 1] still holds the previous frame's path.
  for (size_t i = states_.size() - 1; i > 0; --i) {
    State& state = states_[i];
    const State& before = states_[i - 1];
    const Path staying{state.path.score + state.log_stay, state.path.start};
    const Path entering{before.path.score + before.log_advance, before.path.start};
    state.path = staying.score > entering.score ? staying : entering;
    state.path.score += scores[state.unit];
  }
  State& filler = states_.front();
  filler.path = {FillerScore(scores) + (filler.path.score + filler.log_stay), ++frame_index_};

  const State& last = states_.back();
  const Path exit{last.path.score + last.log_advance, last.path.start};
  // Subtracting this from all the states keeps the scores from drifting without end, and makes
  // entering the keyword on the next frame cost 0.
  const float entry_score = filler.path.score + filler.log_advance;
  for (State& state : states_) state.path.score -= entry_score;
  const Path normalised_exit{exit.score - entry_score, exit.start};
  // A scored frame also stands for the skipped ones, which the path's duration counts.
  const float skip_weight = frame_skip_ + 1.0f;
  finished_ = {normalised_exit.score * skip_weight, normalised_exit.start};
  if (secondary_state_ != 0) {
    const Path& path =
        secondary_state_ < states_.size() ? states_[secondary_state_].path : normalised_exit;
    secondary_ = {path.score * skip_weight, path.start};
  }
}

}  // namespace keyword
