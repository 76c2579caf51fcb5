// The sensor's limits on an exposure result and the vertical-blank margin.
#include "q6isp/filters/IC/exposure_limits.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"

namespace q6isp::ic_exposure {

namespace {

/// x × ((value × 256 + limit / 2) / limit) / 256: `x` takes the factor by which `value` exceeds
/// `limit`, rounded.
uint32_t TakeExcess(uint32_t x, uint32_t value, uint32_t limit) {
  const uint32_t factor = base::DivideOrZero(value * 256 + limit / 2, limit);
  return static_cast<uint32_t>(uint64_t{x} * factor / 256);
}

uint16_t Gain16(uint32_t gain) { return base::SaturateCast<uint16_t>(gain); }

uint32_t CappedExposure(const Limits& limits, uint32_t exposure, uint32_t frameLength,
                        uint32_t lineLength) {
  if (frameLength != 0) {
    const uint32_t margin = limits.sensor->CoarseIntegrationMargin();
    const uint32_t lines = frameLength > margin ? frameLength - margin : 0;
    const uint64_t maximum = uint64_t{lines} * lineLength;
    exposure = static_cast<uint32_t>(std::min<uint64_t>(exposure, maximum));
  }
  exposure = limits.sensor->ShutterValue(exposure);
  return std::max(exposure, MinExposure(limits, limits.config));
}

}  // namespace

uint32_t ImageSensorTiming::CoarseIntegrationMargin() { return sensor_->ExposureMarginGet(); }
uint32_t ImageSensorTiming::ShutterValue(uint32_t exposure) {
  return sensor_->SensorShutterValueQuery(exposure);
}
uint16_t ImageSensorTiming::AnalogGain(uint16_t gain) {
  (void)sensor_->SensorAnalogGainQuery(gain);
  return gain;
}
uint32_t ImageSensorTiming::SplitPDLineLength() { return sensor_->TotalHSizeSPDGet(); }
uint32_t ImageSensorTiming::CurrentLineLength() { return sensor_->TotalHSizeGet(); }
uint32_t ImageSensorTiming::MinExposure(unsigned config) { return sensor_->MinEITGet(config); }
uint32_t ImageSensorTiming::MaxExposure(unsigned config) {
  return sensor_->MaxIntegrationTimeGet(config);
}

uint32_t MinExposure(const Limits& limits, unsigned config) {
  if (limits.sensor == nullptr) return 0;
  const uint32_t minimum = limits.sensor->MinExposure(config);
  return limits.projectorStrobe ? std::max(minimum, limits.projectorMinExposure) : minimum;
}

uint32_t MaxExposure(const Limits& limits, unsigned config) {
  return limits.sensor != nullptr ? limits.sensor->MaxExposure(config) : 0;
}

void AdjustExposureHelper(const Limits& limits, uint32_t* exposure, uint16_t* gain,
                          uint32_t frameLength, bool compensate, uint16_t flags, bool splitPD) {
  if (limits.sensor == nullptr) return;
  if (limits.rules->keepEmpty && flags == 0 && *exposure == 0 && *gain == 0) return;
  const uint32_t lineLength = splitPD ? limits.sensor->SplitPDLineLength() : limits.lineLength;
  const uint32_t old = *exposure;
  *exposure = CappedExposure(limits, old, frameLength, lineLength);
  if (!compensate) return;
  // round(old × gain / new); a zero exposure gives no gain of its own.
  const uint64_t product = uint64_t{old} * *gain;
  const uint64_t scaled = base::DivideOrZero(product + *exposure / 2, uint64_t{*exposure});
  *gain = static_cast<uint16_t>(
      std::clamp<uint64_t>(scaled, kUnityGain, limits.rules->compensationCeiling));
}

uint32_t AdjustExposure(const Limits& limits, uint32_t exposure, uint32_t frameLength) {
  if (limits.sensor == nullptr) return exposure;
  return CappedExposure(limits, exposure, frameLength, limits.sensor->CurrentLineLength());
}

void AdjustAEGainsHelper(const Limits& limits, uint16_t* a16, uint16_t* s16, uint16_t* t16,
                         uint16_t minimumSecond, float ceiling) {
  uint32_t a = std::max<uint32_t>(*a16, kUnityGain);
  uint32_t s = std::max<uint32_t>(*s16, kUnityGain);
  uint32_t t = std::max<uint32_t>(*t16, kUnityGain);
  const uint32_t topSecond = limits.maxIspGain - 1;
  uint32_t amax = limits.maxAnalogGain;
  if (ceiling > limits.rules->overrideAbove) {
    const uint32_t capped = std::min(amax, base::SaturateCast<uint32_t>(ceiling * 256.0F));
    amax = std::max<uint32_t>(capped, limits.rules->overrideFloor);
  }

  if (s < minimumSecond) {
    const uint32_t r = base::DivideOrZero(uint32_t{minimumSecond} * 256 + s / 2, s);
    if (r >= a) {
      s = a * s / 256;
      a = kUnityGain;
    } else {
      s = minimumSecond;
      a = base::DivideOrZero(a * 256 + r / 2, r);
      if (a > amax) {
        t = TakeExcess(t, a, amax);
        a = amax;
      }
    }
  } else if (a > amax) {
    s = TakeExcess(s, a, amax);
    a = amax;
    if (s > topSecond) {
      t = TakeExcess(t, s, topSecond);
      s = topSecond;
    }
  }

  const uint32_t asked = a;
  a = limits.sensor != nullptr ? limits.sensor->AnalogGain(Gain16(a)) : a;
  s = static_cast<uint32_t>(uint64_t{s} * base::DivideOrZero(asked * 256 + a / 2, a) / 256);
  if (s > topSecond) {
    t = TakeExcess(t, s, topSecond);
    s = topSecond;
  }
  *a16 = Gain16(a);
  *s16 = Gain16(s);
  *t16 = Gain16(t);
}

CompensationGains SplitCompensation(const Limits& limits, uint32_t compensation) {
  const uint32_t amax = limits.maxAnalogGain;
  if (compensation <= amax) {
    return {.analog = Gain16(compensation), .isp = kUnityGain, .digital = kUnityGain};
  }
  const uint32_t rest = base::DivideOrZero(compensation * 256, amax);
  const uint32_t topIsp = limits.maxIspGain - 1;
  if (rest > topIsp) {
    const uint32_t digital = std::min<uint32_t>(0xFFFF, base::DivideOrZero(rest * 256, topIsp));
    return {.analog = Gain16(amax), .isp = Gain16(topIsp), .digital = Gain16(digital)};
  }
  return {.analog = Gain16(amax), .isp = Gain16(rest), .digital = kUnityGain};
}

ContextExposure ConvertForContext(const ContextConversion& in, SensorTiming* sensor,
                                  unsigned newConfig) {
  // exposure × analogue × digital (>> 16) × ISP (>> 8), then in the new clock and binning.
  uint64_t total = (uint64_t{in.exposure} * in.analogGain * in.digitalGain) >> 16;
  total = (total * in.ispGain) >> 8;
  total = base::DivideOrZero(total * in.newClock, uint64_t{in.oldClock});
  total = base::DivideOrZero(total * in.newBinning, uint64_t{in.oldBinning});

  ContextExposure out{.exposure = 0,
                      .exposureUs = 0,
                      .frameLength = in.newFrameLength,
                      .analogGain = kUnityGain,
                      .appliedFrameLength = in.savedFrameLength};
  using Direction = ContextConversion::Direction;
  if (in.direction == Direction::kToQuadFullRes) {
    const uint64_t lines =
        base::DivideOrZero(total + in.newLineLength / 2, uint64_t{in.newLineLength});
    out.frameLength = static_cast<uint32_t>(
        std::clamp<uint64_t>(lines, in.newFrameLength, 2 * uint64_t{in.newFrameLength}));
    out.appliedFrameLength = out.frameLength;
  } else if (in.direction == Direction::kFromQuadFullRes) {
    out.frameLength = in.savedFrameLength;
  }
  uint64_t exposure = std::min<uint64_t>(total, uint64_t{in.newLineLength} * out.frameLength);
  // One flicker period in clocks: the light flickers at twice the mains frequency (16.16 Hz).
  const uint64_t period = base::DivideOrZero(uint64_t{in.newClock} * 32768, uint64_t{in.flicker});
  if (period != 0 && exposure >= period) {
    const double periods = static_cast<double>(exposure) / static_cast<double>(period) + 0.01;
    exposure = base::SaturateCast<uint64_t>(periods) * period;
  }
  const uint64_t gain = base::DivideOrZero(total * 256, exposure);
  uint32_t settable = static_cast<uint32_t>(std::min<uint64_t>(exposure, UINT32_MAX));
  if (sensor != nullptr) {
    settable = std::max(sensor->ShutterValue(settable), sensor->MinExposure(newConfig));
  }
  const uint64_t scaled = base::DivideOrZero(gain * exposure, uint64_t{settable});
  out.exposure = settable;
  out.analogGain = static_cast<uint16_t>(std::clamp<uint64_t>(scaled, kUnityGain, 0xFFFF));
  out.exposureUs = static_cast<uint32_t>(
      base::DivideOrZero(uint64_t{settable} * 1'000'000, uint64_t{in.newClock}));
  return out;
}

uint32_t VBlankMarginUs(const MarginInputs& in) {
  int64_t elapsed = 0;
  int64_t usable = 0;
  if (in.frameStartTiming) {
    elapsed = in.sinceRisingUs;
    usable = in.frameLength;
  } else {
    elapsed = in.sinceFallingUs;
    const float readout = in.lineTimeUs * static_cast<float>(in.outputHeight);
    const int64_t readoutUs = base::SaturateCast<int64_t>(readout);
    if (!in.fallingSeen || readout < static_cast<float>(elapsed)) {
      elapsed = in.sinceRisingUs - readoutUs;
    }
    const uint32_t height = in.sifrSkipBelowOne ? in.outputHeight / 2 : in.outputHeight;
    usable = int64_t{in.frameLength} - (in.latchWindowOverride ? 8 : height);
  }
  const float lines = static_cast<float>(usable - int64_t{in.latchLine} - 2);
  const int64_t margin = base::SaturateCast<int64_t>(in.lineTimeUs * lines) - elapsed;
  return margin < 0 ? 0 : base::SaturateCast<uint32_t>(margin);
}

}  // namespace q6isp::ic_exposure
