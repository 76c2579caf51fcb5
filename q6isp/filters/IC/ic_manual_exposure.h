// The arithmetic of the manual exposure, gain and frame-rate commands: exposures in pixel clocks,
// the frame lengths that a mode allows, the second readout of a manual exposure and the exposure
// bookkeeping word. Every division by a term that can be 0 gives 0.
#pragma once

#include <cstdint>

struct sCImageSensorConfig;

namespace q6isp {

/// The terms of a sensor mode that the frame lengths use.
struct sManualModeTerms {
  uint32_t lineLength;      ///< Pixel clocks a line.
  uint32_t minFrameLength;  ///< Lines a frame at the maximum rate.
  uint32_t pixelRate;       ///< Hz.
  uint16_t maxFrameRate;    ///< 8.8 frames a second.
  uint16_t minFrameRate;
};
[[nodiscard]] sManualModeTerms ModeTermsOf(const sCImageSensorConfig& config);

/// `us` microseconds in pixel clocks, the product in 64 bits.
[[nodiscard]] uint64_t ExposureClocks(uint32_t pixelClock, uint32_t us);

/// A free-running exposure's frame length: exposure / line length, at least the mode's minimum,
/// at most the length of its minimum frame rate (no such bound for a mode whose minimum rate or
/// line length is 0).
[[nodiscard]] uint32_t FreeFrameLength(const sManualModeTerms& mode, uint64_t exposure);
/// The frame length of `rate` (8.8 frames a second).
[[nodiscard]] uint32_t RateFrameLength(const sManualModeTerms& mode, uint32_t rate);

/// The manual exposure's second readout: its exposure in pixel clocks and its readout offset in
/// lines, both 0 when it is not used.
struct sSecondReadoutPlan {
  uint32_t exposure;
  uint32_t readoutOffset;
};
/// For `exposureUs` at the requested `rate` (0 = free) while the filter runs at `currentRate`
/// (both 8.8); `clockMicroseconds` is pixel clock × `exposureUs`, `lineTimeUs` the mode's.
[[nodiscard]] sSecondReadoutPlan SecondReadoutPlan(bool available, uint64_t clockMicroseconds,
                                                   uint32_t exposureUs, uint32_t rate,
                                                   uint32_t currentRate, float lineTimeUs);
/// The readout time that a second readout needs: 7,800 µs from 59 frames a second on, else 16,085.
[[nodiscard]] uint32_t SecondReadoutTimeUs(uint32_t currentRate);

/// A manual frame rate applied to a frame's exposure: the frame length of the rate, at least the
/// mode's minimum and the exposure's lines, and the exposure cut to fit four lines short of it.
struct sRateChange {
  uint32_t frameLength;
  uint32_t exposure;
};
[[nodiscard]] sRateChange FrameRateChange(const sManualModeTerms& mode, uint32_t rate,
                                          uint32_t exposure);

/// analogue gain × exposure, times the ISP, sensor digital and HDR secondary gains, each 8.8.
[[nodiscard]] uint64_t ExposureBookkeeping(uint16_t analogGain, uint32_t exposure, uint16_t ispGain,
                                           uint16_t sensorDigitalGain, uint16_t hdrSecondary);

}  // namespace q6isp
