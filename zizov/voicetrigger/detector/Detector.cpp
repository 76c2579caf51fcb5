/*
 * Turns a stream of samples into keyword decisions. Build checks the header, then sets up the
 * stages in the blob's work area, with later ones sized from earlier ones. nde_process cuts its
 * input into pieces that complete at most one frame, TakeFrame carries that frame through the
 * stages and TrackBest keeps the best candidate. Decide then compares it with the threshold, once
 * for a call that completed frames.
 */
#include "zizov/voicetrigger/detector/Detector.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace keyword {

std::optional<BlobHeader> ValidHeader(std::span<const std::byte> buffer) {
  const std::optional header = base::Load<BlobHeader>(buffer);
  if (!header || header->magic != BlobHeader::kMagic || header->version != BlobHeader::kVersion)
    return std::nullopt;
  const auto ends_by = [](BlobHeader::Block block, uint64_t limit) {
    return base::Fits(block.offset, block.size, limit);
  };
  // The work area lies after the models, so filling it during Build cannot overwrite the models
  // that decoder_.Build reads last. The first three blocks have only offsets here; Build finds out
  // whether they fit when it loads them.
  const bool in_order = header->parameters_offset <= header->front_end_offset &&
                        header->front_end_offset <= header->normalisation_offset &&
                        header->normalisation_offset <= header->network.offset &&
                        ends_by(header->network, header->models.offset) &&
                        ends_by(header->models, header->work_area.offset) &&
                        ends_by(header->work_area, buffer.size());
  return in_order ? header : std::nullopt;
}

bool Detector::Build(std::span<std::byte> buffer) {
  const std::optional header = ValidHeader(buffer);
  if (!header) return false;
  const auto block = [=](BlobHeader::Block place) {
    return buffer.subspan(place.offset, place.size);
  };
  const auto parameters = base::Load<Parameters>(buffer, header->parameters_offset);
  const auto front_end = base::Load<FrontEndBlock>(buffer, header->front_end_offset);
  const auto normalisation = base::Load<NormalisationBlock>(buffer, header->normalisation_offset);
  if (!parameters || !front_end || !normalisation) return false;
  parameters_ = *parameters;

  WorkArea area(block(header->work_area));
  if (!front_end_.Build(*front_end, parameters_.sample_rate, area)) return false;
  if (parameters_.normalise && !normaliser_.Build(*normalisation, front_end_.feature_count(), area))
    return false;
  if (!network_.Build(block(header->network), area) || !BuildSplicer(area)) return false;

  // FrontEnd::Build has refused a shift of 0, so this does not divide by zero.
  const float frames_per_second =
      static_cast<float>(parameters_.sample_rate) / front_end_.frame_shift();
  frame_shift_ = base::SaturateCast<uint32_t>(parameters_.sample_rate / frames_per_second + 0.5f);
  if (!area.Take(scores_, network_.header().outputs) ||
      !decoder_.Build(block(header->models), parameters_, frames_per_second,
                      network_.header().outputs, area))
    return false;
  refractory_frames_ =
      std::max(base::SaturateCast<int32_t>(parameters_.refractory_seconds * frames_per_second), 0);
  nde_reset();
  return true;
}

bool Detector::BuildSplicer(WorkArea& area) {
  const NetworkHeader& network = network_.header();
  const uint32_t features = front_end_.feature_count();
  // spliced_ stays empty here, which tells TakeFrame to hand the features straight to the network.
  if (network.context_frames < 2) return network.inputs <= features;

  // With context_elements set, only the leading elements of each frame are stacked. 19 frames of
  // 13 need exactly 247 inputs; the product is taken in 64 bits so that it cannot wrap into a
  // match.
  const uint32_t width = network.context_elements != 0 ? network.context_elements : features;
  return width <= features && uint64_t{network.context_frames} * width == network.inputs &&
         splicer_.Build({.frames = network.context_frames,
                         .input_width = features,
                         .end = width,
                         .latency = FrameSplicer::kCentred},
                        area) &&
         area.Take(spliced_, network.inputs);
}

void Detector::nde_reset() {
  normaliser_.Reset();
  RestartCounting();
  quiet_frames_left_ = 0;
  best_ = {};
}

// Leaves the normaliser, best_ and the refractory count as they are, so nde_process can call it in
// mid-stream when the sample count wraps.
void Detector::RestartCounting() {
  decoder_.Reset();
  splicer_.Reset();
  network_.Reset();
  samples_ = frames_ = 0;
}

Detector::Result Detector::nde_process(std::span<const int16_t> samples) {
  uint32_t completed = 0;
  while (!samples.empty()) {
    // The samples left before samples_ returns to 0: at 4294967290 there are 6. The piece ends
    // exactly there, so the restart falls between two pieces.
    const size_t until_wrap = size_t{UINT32_MAX} - samples_ + 1;
    const size_t count = std::min({samples.size(), front_end_.SamplesWanted(), until_wrap});
    const std::span features = front_end_.Feed(samples.first(count));
    samples = samples.subspan(count);
    samples_ += count;
    if (!features.empty()) {
      TakeFrame(features);
      ++completed;
    }
    if (count == until_wrap) {
      RestartCounting();
      normaliser_.RebuildSum();
    }
  }

  const uint32_t shift = frame_shift_;
  // Copied before Decide runs, because Decide clears best_ once the threshold is passed. With a
  // shift of 160, a candidate of 50 frames ending at frame 120 spans samples 11200 to 19200.
  const State state{.samples = samples_,
                    .start_sample = (best_.end_frame - best_.frames) * shift,
                    .end_sample = best_.end_frame * shift,
                    .best_score = best_.score};
  return {.triggered = completed > 0 && Decide(completed), .state = state};
}

void Detector::TakeFrame(std::span<const float> features) {
  if (parameters_.normalise) features = normaliser_.Normalise(features);
  if (features.empty()) return;
  // While the splicer is not ready TakesFrame is not called, so the decoder's index stands still
  // as frames_ grows. TrackBest allows for that lag.
  const bool ready = spliced_.empty() || splicer_.Splice(features, spliced_);
  if (ready && decoder_.TakesFrame()) {
    network_.Forward(spliced_.empty() ? features : spliced_, scores_);
    decoder_.Step(scores_);
  }
  ++frames_;
  TrackBest();
}

void Detector::TrackBest() {
  const Decoder::Path& path = decoder_.finished();
  const int32_t duration = decoder_.frame_index() - path.start;
  // Guards the division before any path exists. The negated comparison also turns away a NaN
  // score, and a tie keeps the earlier candidate.
  if (duration == 0 || !(path.score / duration > best_.score)) return;

  // With frames_ at 200, the decoder's index at 191 and a latency of 3, the lag is 12 and the
  // candidate ends at frame 188. A negative lag counts as 0, so the end never passes frames_.
  const int32_t lag = frames_ - decoder_.frame_index() + parameters_.latency;
  best_ = {
      .score = path.score / duration, .end_frame = frames_ - std::max(lag, 0), .frames = duration};
}

/// A keyword within the refractory time fires nothing, and starts that time again.
bool Detector::Decide(uint32_t frames) {
  if (!(best_.score > parameters_.threshold)) {
    // May go below 0, as when 5 frames are taken from 3, hence the test for less than 1 below. A
    // candidate under the threshold stays in best_ for later calls.
    if (quiet_frames_left_ > 0) quiet_frames_left_ -= frames;
    return false;
  }
  const bool fires = quiet_frames_left_ < 1;
  quiet_frames_left_ = refractory_frames_;
  best_ = {};
  return fires;
}

}  // namespace keyword
