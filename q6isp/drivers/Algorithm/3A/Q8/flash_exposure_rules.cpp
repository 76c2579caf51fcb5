#include "q6isp/drivers/Algorithm/3A/Q8/flash_exposure_rules.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"

namespace q6isp::ae {
namespace {

constexpr uint64_t kUnity = 256;

/// Takes what it can of the factor `k` (< 256) out of `gain`, never below unity.
void DarkenGain(uint64_t& gain, uint64_t& k) {
  if (k >= kUnity || gain < kUnity + 1) return;
  const uint64_t lowered = gain * k / kUnity;
  if (lowered >= kUnity) {
    gain = lowered;
    k = kUnity;
    return;
  }
  k = k * gain / kUnity;
  gain = kUnity;
}

/// Caps `value` at a non-zero `limit`, carrying what it loses into `k`.
void CapInto(uint64_t& value, uint64_t limit, uint64_t& k) {
  if (limit == 0 || value <= limit) return;
  k = k * value / limit;
  value = limit;
}

}  // namespace

uint32_t FlashPowerFraction(float predicted, float flashPart, uint32_t remaining) {
  if (!(flashPart > 0.0f)) return 0;
  const float wanted =
      (flashPart - predicted + predicted * static_cast<float>(remaining) / 256.0f) * 256.0f /
      flashPart;
  return base::SaturateCast<uint32_t>(std::clamp(wanted, 1.0f, 256.0f));
}

MainFlashSplit SplitMainFlash(FlashExposure preflash, uint32_t ratio, const MainFlashLimits& limits,
                              uint32_t lineLength, float predicted, float flashPart) {
  uint64_t integration = preflash.integration;
  uint64_t analog = preflash.analogGain;
  uint64_t digital = preflash.digitalGain;
  uint64_t k = ratio;
  CapInto(integration, limits.maxIntegration, k);
  CapInto(analog, limits.maxAnalogGain, k);
  CapInto(digital, limits.maxDigitalGain, k);
  k = std::max<uint64_t>(k, limits.minEitRatio);

  MainFlashSplit split;
  if (k < kUnity) {
    DarkenGain(digital, k);
    DarkenGain(analog, k);
    if (k < kUnity) {
      const uint64_t shortest = uint64_t{lineLength} * limits.minIntegrationLines;
      const uint64_t shorter = integration * k / kUnity;
      if (shorter >= shortest) {
        integration = shorter;
        k = kUnity;
      } else {
        k = base::DivideOrZero(k * integration, shortest);
        integration = shortest;
      }
    }
    if (k < kUnity) {
      split.powerFraction = FlashPowerFraction(predicted, flashPart, static_cast<uint32_t>(k));
    }
  } else if (k > kUnity) {
    const uint64_t raised = analog * k / kUnity;
    if (limits.maxAnalogGain == 0 || raised <= limits.maxAnalogGain) {
      analog = raised;
      k = kUnity;
    } else {
      k = k * analog / limits.maxAnalogGain;
      analog = limits.maxAnalogGain;
    }
    if (k >= kUnity + 1) {
      digital = digital * k / kUnity;
      if (limits.maxDigitalGain != 0) digital = std::min<uint64_t>(digital, limits.maxDigitalGain);
    }
  }
  split.exposure = {.integration = integration,
                    .analogGain = base::SaturateCast<uint16_t>(analog),
                    .digitalGain = base::SaturateCast<uint16_t>(digital)};
  return split;
}

ConvertedExposure ConvertToConfiguration(uint64_t eit, const FlashExposure& saved,
                                         const SavedSifr& savedSifr,
                                         const ConfigurationTiming& stored,
                                         const ConfigurationTiming& active, uint32_t flickerFreq) {
  ConvertedExposure out;
  // EIT x c / s in that order, then the binning ratio in 8.8.
  const float clocked = stored.clockRate == 0
                            ? 0.0f
                            : static_cast<float>(eit) * static_cast<float>(active.clockRate) /
                                  static_cast<float>(stored.clockRate);
  const uint64_t binning =
      base::DivideOrZero(uint64_t{active.binningGain} * kUnity, uint64_t{stored.binningGain});
  out.eit = base::SaturateCast<uint64_t>(clocked) * binning >> 8;

  // Whole flicker periods no longer than one frame; below one period, whole lines instead, at
  // least one, so that the gain below never divides by nothing.
  const float period = flickerFreq == 0 ? 0.0f
                                        : static_cast<float>(active.clockRate) /
                                              (2.0f * static_cast<float>(flickerFreq) / 65536.0f);
  const uint64_t frame = uint64_t{active.lineLength} * active.frameLines;
  const uint64_t span = std::min(out.eit, frame);
  uint64_t exposure = 0;
  if (period > 0.0f && static_cast<float>(span) >= period) {
    exposure = base::SaturateCast<uint64_t>(period * std::floor(static_cast<float>(span) / period));
  } else if (active.lineLength != 0) {
    exposure = std::max<uint64_t>(span / active.lineLength, 1) * active.lineLength;
  } else {
    exposure = std::max<uint64_t>(span, 1);
  }
  const uint64_t gain = base::DivideOrZero(out.eit * kUnity, exposure);
  out.main = {.integration = exposure,
              .analogGain = static_cast<uint32_t>(std::min<uint64_t>(gain, active.maxHighAGC)),
              .digitalGain = kUnity};
  out.frameLines = active.frameLines;
  out.sifr.on = savedSifr.on;
  if (savedSifr.on == 0) return out;

  // The short exposure keeps its ratio to the main one.
  const float savedMain = static_cast<float>(saved.integration) *
                          static_cast<float>(saved.analogGain) *
                          static_cast<float>(saved.digitalGain);
  const float savedShort = static_cast<float>(savedSifr.exposure) *
                           static_cast<float>(savedSifr.analogGain) *
                           static_cast<float>(savedSifr.digitalGain);
  const float ratio = savedMain > 0.0f ? savedShort / savedMain : 0.0f;
  uint64_t shortExposure =
      base::SaturateCast<uint64_t>(std::floor(static_cast<float>(exposure) * ratio));
  uint64_t shortGain = out.main.analogGain;
  // Only a short exposure of a period or more rounds to whole periods; a shorter one would round
  // to nothing and its gain divide by it.
  if (period > 0.0f && period <= static_cast<float>(exposure) &&
      static_cast<float>(shortExposure) >= period) {
    const uint64_t whole = base::SaturateCast<uint64_t>(
        period * std::floor(static_cast<float>(shortExposure) / period));
    shortGain = base::DivideOrZero(shortGain * shortExposure, whole);
    shortExposure = whole;
  }
  out.sifr.exposure = base::SaturateCast<uint32_t>(shortExposure);
  out.sifr.analogGain = base::SaturateCast<uint16_t>(shortGain);
  out.sifr.digitalGain = kUnity;
  out.sifrRDOffset = active.frameLines / 2;
  return out;
}

}  // namespace q6isp::ae
