// The CT724's automatic gain and integration-time control: down at once on saturation or past the
// high threshold, up only when the prediction stays under it and no oscillation is likely, and at
// the top gain by lengthening the integration instead.
#include <algorithm>

#include "zizov/SPU/service/log.h"
#include "zizov/light/CT724.h"

namespace light {
namespace {

constexpr uint8_t kTopGain = 9;
constexpr unsigned kMostRefusals = 5;
constexpr unsigned kFallPercent = 5;

}  // namespace

// The gain index NormalStep drifts down towards while the dimmest channel has counts to spare. Any
// other host mode gives 0, which leaves lowest_gain_ as the floor.
uint8_t CT724::ModeGain() const {
  switch (host_mode_) {
    case 3:
      return calibration_.slow_gain;
    case 2:
      return calibration_.medium_gain;
    case 1:
      return calibration_.fast_gain;
    default:
      return 0;
  }
}

/// Answers whether it changed anything. The sensor stays off until the post-saturation timer.
bool CT724::SaturationStep() {
  // A boost is dropped whole, from any index straight to 0, before the gain is touched; the gain
  // then falls one index per call. False therefore means no boost and the lowest gain, with
  // nothing left to reduce.
  if (boost_index_ > 0) {
    SPU_INFO("saturation - cancel integration time boost (%d -> %d us) \n",
             static_cast<int>(boost_[boost_index_] * static_cast<float>(interval_)),
             static_cast<int>(interval_));
    boost_index_ = 0;
    ApplyIntegrationTime(false);
    return true;
  }
  if (gain_index_ > lowest_gain_) {
    SPU_INFO("saturation decrease gain (%d -> %d) \n", gain_index_, gain_index_ - 1);
    --gain_index_;
    gain_changed_ = true;
    decreased_ = true;
    oscillation_ = 0;
    ApplyGain(false);
    return true;
  }
  return false;
}

void CT724::NormalStep(const Sample& sample) {
  const auto most_at = std::ranges::max_element(sample.raw);
  const auto least_at = std::ranges::min_element(sample.raw);
  const uint32_t most = *most_at;
  const uint32_t least = *least_at;
  // While the integration is boosted the gain stays put: BoostedStep must bring the index back to
  // 0 before the gain rules below apply again.
  if (boost_index_ > 0) return BoostedStep(most, least);
  const bool can_go_down = gain_index_ > lowest_gain_;
  if (most > kHighThreshold && can_go_down) {
    SPU_INFO("crossed high threshold - gain switched %d->%d \n", gain_index_, gain_index_ - 1);
    return LowerGain();
  }
  // The margin of 80 leaves a dead band: with a low threshold of 400, a dimmest channel of 401 to
  // 480 moves nothing, and 481 steps down if the gain is above the mode's.
  if (ModeGain() < gain_index_ && least > low_threshold_ + 80 && can_go_down) {
    SPU_INFO("min channel > low threshold (%d > %d) -> decrease gain - %d->%d \n",
             static_cast<int>(least), static_cast<int>(low_threshold_), gain_index_,
             gain_index_ - 1);
    return LowerGain();
  }
  // The dimmest channel is back in range, so the last decrease has proved harmless and its guard
  // is lifted.
  if (least >= low_threshold_) {
    decreased_ = false;
    oscillation_ = 0;
    return;
  }
  if (gain_index_ >= kTopGain) return LengthenIntegration(most);
  RaiseGain(sample, static_cast<size_t>(most_at - sample.raw.begin()),
            static_cast<size_t>(least_at - sample.raw.begin()));
}

// Callers check lowest_gain_ first; at index 0 the unsigned decrement would wrap to 255.
void CT724::LowerGain() {
  --gain_index_;
  gain_changed_ = decreased_ = true;
  oscillation_ = 0;
  applyGain();
}

/// At the top gain the light is too low for any gain: integrate longer, unless that would saturate.
void CT724::LengthenIntegration(uint32_t most) {
  // NormalStep calls this with boost_index_ 0, so the next factor multiplies the count without
  // dividing out a current one. The index is clamped because the product is formed before
  // boost_count_ is checked.
  const float predicted = boost_[std::min<size_t>(boost_index_ + 1, 2)] * static_cast<float>(most);
  if (boost_index_ < boost_count_ && predicted <= kHighThreshold) {
    const auto from = static_cast<unsigned>(boost_[boost_index_] * static_cast<float>(interval_));
    ++boost_index_;
    SPU_INFO("increase integration time (%u -> %u) \n", from,
             static_cast<unsigned>(boost_[boost_index_] * static_cast<float>(interval_)));
    ApplyIntegrationTime();
  } else {
    SPU_INFO("integration time change refused - [%d] could cross threshold (%d->%d) \n",
             static_cast<int>(most), boost_index_, boost_index_ + 1);
  }
}

/// One gain up, unless the brightest channel would then pass the high threshold or the last
/// decrease makes an oscillation likely.
void CT724::RaiseGain(const Sample& sample, size_t channel, size_t low_channel) {
  const uint32_t most = sample.raw[channel];
  const uint32_t least = sample.raw[low_channel];
  // The step is a ratio in units of 1/16384, from the current gain to the next. With 32768
  // (double), 7,000,000 predicts 14,000,000 and may rise, while 8,000,000 predicts 16,000,000 and
  // is refused. The product needs 64 bits.
  const uint64_t predicted =
      uint64_t{most} * calibration_.channel[channel].step[gain_index_] / 16384;
  if (predicted > kHighThreshold) {
    SPU_INFO("gain change refused - [%d] could cross threshold (%d->%d) \n", static_cast<int>(most),
             gain_index_, gain_index_ + 1);
    return;
  }
  // Asked after the threshold test, so a rise refused there does not use up one of the five
  // refusals.
  if (OscillationRefused(sample, low_channel)) return;
  SPU_INFO("crossed low threshold - gain switched %d->%d (ch[%d]=%d < %d)", gain_index_,
           gain_index_ + 1, static_cast<int>(low_channel), static_cast<int>(least),
           static_cast<int>(low_threshold_));
  ++gain_index_;
  gain_changed_ = true;
  decreased_ = false;
  applyGain();
}

/// Right after a decrease, up to five rises are refused unless the light clearly fell.
bool CT724::OscillationRefused(const Sample& sample, size_t channel) {
  if (!decreased_) return false;
  for (size_t i = 0; i < kChannels; ++i) {
    const uint64_t before = remembered_[i];
    // One channel falling by more than 5 percent is enough: from 1,000, a count of 949 passes and
    // 950 does not. A remembered 0 can never pass.
    if (uint64_t{sample.raw[i]} * 100 < before * (100 - kFallPercent)) {
      SPU_INFO("more than %d percent change (diff: %d) on channel %d -> allow gain to be switched",
               static_cast<int>(kFallPercent), static_cast<int>(before - sample.raw[i]),
               static_cast<int>(i));
      decreased_ = false;
      return false;
    }
  }
  // The sixth attempt goes through. The count may stay at five, since it is not read again until a
  // decrease sets decreased_ and zeroes it.
  if (oscillation_ >= kMostRefusals) {
    decreased_ = false;
    return false;
  }
  ++oscillation_;
  SPU_INFO("gain change (%d->%d) refused - (ch[%d]=%d < %d) oscil. possible (%d skipped attempts)",
           gain_index_, gain_index_ + 1, static_cast<int>(channel),
           static_cast<int>(sample.raw[channel]), static_cast<int>(low_threshold_), oscillation_);
  return true;
}

void CT724::BoostedStep(uint32_t most, uint32_t least) {
  const float factor = boost_[boost_index_];
  // The low threshold is scaled to the boosted counts: at factor 2 and threshold 400, the dimmest
  // channel must exceed 820 to shorten the integration. It shortens one index at a time, and
  // NormalStep's check that the index is above 0 keeps boost_index_ - 1 valid.
  if (static_cast<float>(least) > factor * static_cast<float>(low_threshold_) + 20 ||
      most > kHighThreshold) {
    SPU_INFO("decrease integration time (%u -> %u) \n",
             static_cast<unsigned>(factor * static_cast<float>(interval_)),
             static_cast<unsigned>(boost_[boost_index_ - 1] * static_cast<float>(interval_)));
    --boost_index_;
    return ApplyIntegrationTime();
  }
  if (least < low_threshold_ && boost_index_ < boost_count_ && boost_index_ + 1 < boost_.size()) {
    // The counts already include the current factor, so it is divided out: going from 2 to 4 only
    // doubles them.
    const float predicted = boost_[boost_index_ + 1] / factor * static_cast<float>(most);
    if (predicted < kHighThreshold) {
      SPU_INFO("increase integration time (%u -> %u) \n",
               static_cast<unsigned>(factor * static_cast<float>(interval_)),
               static_cast<unsigned>(boost_[boost_index_ + 1] * static_cast<float>(interval_)));
      ++boost_index_;
      return ApplyIntegrationTime();
    }
    SPU_INFO("increase of integration time refused - could backfire (%d->%d) \n", boost_index_,
             boost_index_ + 1);
  }
}

}  // namespace light
