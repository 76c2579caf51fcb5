// The dynamic black level's window: slots, gain-jump restart, latest samples and averages.
#include "q6isp/filters/IC/ic_black_level.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"

namespace q6isp {
namespace {

/// A value of the sensor's scale on the statistics' 11-bit scale.
int32_t ToElevenBits(int32_t value, unsigned bitsPerPixel) {
  const int shift = 11 - static_cast<int>(bitsPerPixel);
  return shift >= 0 ? static_cast<int32_t>(static_cast<uint32_t>(value) << shift) : value >> -shift;
}

sBlackLevelSample ToElevenBits(const sBlackLevelSample& sample, unsigned bitsPerPixel) {
  sBlackLevelSample out{};
  for (size_t c = 0; c < 4; ++c) out.channel[c] = ToElevenBits(sample.channel[c], bitsPerPixel);
  out.uniform = ToElevenBits(sample.uniform, bitsPerPixel);
  return out;
}

/// (sum × 256) / n, scaled, rounded half away from zero.
int32_t Averaged(int64_t sum, int32_t n, float scale) {
  const int64_t average = sum * 256 / n;
  const float scaled = static_cast<float>(average) * scale / 256.0f;
  return base::SaturateCast<int32_t>(average < 0 ? scaled - 0.5f : scaled + 0.5f);
}

int32_t& ValueOf(sBlackLevelSample& sample, size_t k) {
  return k < 4 ? sample.channel[k] : sample.uniform;
}

int32_t ValueOf(const sBlackLevelSample& sample, size_t k) {
  return k < 4 ? sample.channel[k] : sample.uniform;
}

}  // namespace

void CDynamicBlackLevel::Restart() {
  count_ = 0;
  index_ = 0;
  lastAnalogGain_ = 0x100;
}

void CDynamicBlackLevel::ClearHistory() {
  ringA_ = {};
  ringC_ = {};
  ringB_ = {};
  index_ = 0;
  count_ = 0;
}

void CDynamicBlackLevel::SetWindowLength(uint32_t length) {
  windowLength_ = std::clamp<uint32_t>(length, 1, kRingLength);
  if (index_ >= windowLength_) index_ = 0;
}

sBlackLevelReadMode CDynamicBlackLevel::ReadMode() const {
  if (fullDynamic_ != 0) return {.uniform = true, .perChannel = true};
  if (perChannelDynamic_ == 0) return {.uniform = false, .perChannel = false};
  return {.uniform = uniformBlackLevel_ != 0, .perChannel = uniformBlackLevel_ == 0};
}

bool CDynamicBlackLevel::TrackGain(uint32_t analogGain) {
  const float gain = static_cast<float>(analogGain);
  const float last = static_cast<float>(lastAnalogGain_);
  // A zero gain on either side is a jump of any size.
  const bool zero = analogGain == 0 || lastAnalogGain_ == 0;
  const float ratio = zero ? 0.0f : gain / last;
  const bool jumped = count_ > 0 && analogGain != lastAnalogGain_ &&
                      (zero || std::max(ratio, 1.0f / ratio) > kGainJump);
  if (jumped) {
    // The window restarts with the newest sample; its second output moves with it.
    ringA_[0] = ringA_[index_];
    ringC_[0] = ringC_[index_];
    index_ = 0;
    count_ = 0;
  }
  lastAnalogGain_ = analogGain;
  return jumped;
}

void CDynamicBlackLevel::TakeLatest(unsigned bitsPerPixel) {
  results_[kLatestMain] = ToElevenBits(ringA_[index_], bitsPerPixel);
  results_[kLatestSecond] = ToElevenBits(ringB_[index_], bitsPerPixel);
}

void CDynamicBlackLevel::Advance(unsigned bitsPerPixel) {
  count_ = base::WrappingAdd<int32_t>(count_, 1);
  const int32_t n = std::min<int64_t>(count_, windowLength_);
  index_ = index_ + 1u < windowLength_ ? static_cast<uint16_t>(index_ + 1) : 0;

  results_[kAveragedMain] = {};
  results_[kAveragedSecond] = {};
  if (n < 1 || perChannelDynamic_ == 0) return;
  const float scale = std::pow(2.0f, 11.0f - static_cast<float>(bitsPerPixel));
  const Ring& second = secondAverage_ == SecondAverage::kSecondOutput ? ringC_ : ringB_;
  for (size_t k = 0; k < 5; ++k) {
    int64_t sumA = 0;
    int64_t sumB = 0;
    for (int32_t i = 0; i < n; ++i) {
      sumA += ValueOf(ringA_[i], k);
      sumB += ValueOf(second[i], k);
    }
    ValueOf(results_[kAveragedMain], k) = Averaged(sumA, n, scale);
    ValueOf(results_[kAveragedSecond], k) = Averaged(sumB, n, scale);
  }
}

int32_t CDynamicBlackLevel::WriteGroups(sMetaData& record) const {
  static constexpr Result kGroupOrder[4] = {kAveragedMain, kAveragedSecond, kLatestMain,
                                            kLatestSecond};
  for (size_t g = 0; g < 4; ++g) {
    const sBlackLevelSample& result = results_[kGroupOrder[g]];
    for (size_t c = 0; c < 4; ++c) {
      const int32_t value = uniformBlackLevel_ != 0 ? result.uniform : result.channel[c];
      record.sensor.blackLevel[g][c] = static_cast<uint32_t>(value);
    }
  }
  return static_cast<int32_t>(record.sensor.blackLevel[0][0].get());
}

uint16_t CDynamicBlackLevel::WhiteLevelGain(int32_t black, int32_t adjustment) const {
  const int64_t white = int64_t{65535} - black - adjustment - int64_t{staticBlack16_};
  return static_cast<uint16_t>(base::DivideOrZero(int64_t{kWhiteLevelNumerator}, white));
}

}  // namespace q6isp
