// The signal of the test microphone, which the scenarios recompute on their side: four 16-bit
// channels at 16 kHz. Channel 0 is a sine of amplitude 1000 at 400 Hz; the others are ramps that
// tell every sample apart. A scenario may give one channel a sequence of tones instead.
#pragma once

#include <cstdint>

namespace audio::test_signal {

inline constexpr uint32_t kRate = 16000, kChannels = 4, kFrameBytes = 8;
inline constexpr double kAmplitude = 1000, kFrequency = 400;

/// sin(x) for |x| ≤ π by its series, the same on every port.
constexpr double Sine(double x) {
  double term = x;
  double sum = x;
  for (int k = 1; k < 20; ++k) {
    term = -term * x * x / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

constexpr int16_t Sample(uint64_t frame, uint32_t channel) {
  if (channel != 0)
    return static_cast<int16_t>(static_cast<uint16_t>(frame * 3 + channel * 0x4000 + 7));
  constexpr double kPi = 3.14159265358979323846;
  const uint64_t period = kRate / static_cast<uint64_t>(kFrequency);  // 40 frames
  const double phase = 2 * kPi * static_cast<double>(frame % period) / period;
  const double x = phase > kPi ? phase - 2 * kPi : phase;
  const double value = kAmplitude * Sine(x);
  return static_cast<int16_t>(value >= 0 ? value + 0.5 : value - 0.5);
}

/// The microphone's property 200, written while it is idle: from the start of the chain, `channel`
/// plays noise, and from `onset` (a frame) the tones one after the other, each for `tone_frames`.
/// A frequency of 0 leaves only the noise. Property 201 (8 bytes) is the µs time of frame 0.
struct ToneScript {
  static constexpr uint32_t kNoChannel = ~0u;
  uint32_t channel = kNoChannel;
  uint32_t onset = 0;
  uint32_t tone_frames = 0;
  uint32_t amplitude = 0;
  uint32_t noise_sigma = 0;
  uint32_t frequency[3] = {};  ///< Hz.
};
static_assert(sizeof(ToneScript) == 32);
inline constexpr uint32_t kToneScriptProperty = 200, kStartTimeProperty = 201;

}  // namespace audio::test_signal
