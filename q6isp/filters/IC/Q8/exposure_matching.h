// How a synchronised slave sensor exposes like its master: the master's settings converted to the
// slave's clock, line time and sensitivity, its exposure and gain capped and smoothed, and its
// second readout (SIFR) placed. Plain arithmetic over the two sensors' timing and two exposure
// records; the rear pair's per-frame step calls it with the classic wrapper's ratios.
//
// Units: exposures in the sensor's main-clock ticks, gains 8.8 (256 = 1.0), frame lengths in
// lines, times in microseconds.
#pragma once

#include <cstdint>

namespace q6isp {
struct sAEMetaData;
}  // namespace q6isp

namespace q6isp::ic {

/// What the matching reads of one sensor.
class CSyncTiming {
 public:
  virtual uint32_t ClockGet() const = 0;       ///< Ticks a second.
  virtual uint32_t LineLengthGet() const = 0;  ///< Ticks a line.
  virtual float LineTimeGet() const = 0;       ///< µs.
  virtual float MinFrameTimeGet() const = 0;   ///< µs.
  /// The frame length the sensor can run nearest `lines`, rounding up or down.
  virtual uint32_t FrameSizeQuery(uint32_t lines, bool up) const = 0;

 protected:
  ~CSyncTiming() = default;
};

/// The fields of an exposure update that the matching reads and writes.
struct sSyncExposure {
  uint16_t flags = 0;
  uint32_t exposure = 0;  ///< Ticks.
  uint32_t exposureUs = 0;
  uint32_t analogGain = 256;
  uint32_t ispGain = 256;
  uint32_t digitalGain = 256;  ///< Of the sensor.
  uint32_t frameLength = 0;    ///< Lines.
  uint32_t flicker = 0;        ///< 16.16 Hz.
  uint32_t combinedGain = 0;   ///< Set with flag 0x8000 by the smoothing.
  // The second readout.
  uint32_t sifrLine = 0;  ///< The readout offset, lines.
  uint32_t sifrExposure = 0;
  uint32_t sifrAnalogGain = 0;
  uint32_t sifrIspGain = 0;
  uint32_t sifrDigitalGain = 0;
  uint32_t sifrSkip = 0;
  uint32_t sifrEnable = 0;
  uint32_t sifrWord = 0;  ///< The record's word before the readout offset, as its bits.
};

/// The record's fields in and out of the capture line's exposure record.
sSyncExposure SyncExposureOf(const sAEMetaData& record);
void SyncExposureSet(sAEMetaData& record, const sSyncExposure& exposure);

/// The classic rear pair's settings of one matching.
struct sMatchSettings {
  float exposureRatio = 2.8286F;       ///< Property 0x534.
  float maxExposureRatio = 1.0F;       ///< Property 0x538.
  bool eightMsRule = false;            ///< Statistics master camera 1, or the ratio override.
  uint32_t exposureCapUs = 0;          ///< The slave filter's 0x53B; 0 none.
  uint32_t gainCap = 0;                ///< The slave filter's 0x53A, 8.8; 0 none.
  uint32_t appliedExposure = 0;        ///< The slave's applied exposure, ticks.
  double appliedGainFactor = 1.0;      ///< Its three gains' product × 2^-24.
  bool sifr = false;                   ///< SIFR on in both cameras' working metadata.
  bool masterIsCamSyncState1 = false;  ///< For the timing's frame length.
  bool keepSifr = true;  ///< The slave leads statistics, or the first record counts a capture.
};

/// The time the second readout (SIFR) starts after the main one, µs: 7,800 from 59 frames a
/// second on (whole frames a second of the 8.8 rate), else 16,085. The group's rate leads; a
/// group rate of 0 takes the camera's own.
constexpr uint32_t SifrReadoutTimeUs(uint16_t groupRate, uint16_t ownRate) {
  const uint16_t rate = groupRate != 0 ? groupRate : ownRate;
  return (rate >> 8) >= 59 ? 7800 : 16085;
}

/// The slave's flicker period in its own ticks: clock × 32,768 / the master's flicker word.
uint32_t FlickerPeriod(uint32_t slaveClock, uint32_t flicker);

/// Converts `record` to the slave's clock and line time.
void AdjustSlaveTiming(const CSyncTiming& master, const CSyncTiming& slave,
                       bool masterIsCamSyncState1, sSyncExposure& record);

/// The SIFR exposure and gains of `record` for fraction `fraction` of its exposure, at most
/// `maxSifr` ticks, in whole flicker periods `period`.
void SetSifrParam(sSyncExposure& record, float fraction, uint32_t maxSifr, uint32_t period);

/// The slave's update `slave` from the master's `master` at ratio `ratio`, up to the point where
/// the slave filter's own exposure and gain adjustment takes it.
void ExposureMatching(const CSyncTiming& masterTiming, const CSyncTiming& slaveTiming,
                      const sSyncExposure& master, sSyncExposure& slave, float ratio,
                      const sMatchSettings& settings);
/// After that adjustment: the exposure in µs, the second readout's skip dropped unless kept, and
/// the update flags.
void ExposureMatchingFinish(const CSyncTiming& slaveTiming, const sMatchSettings& settings,
                            sSyncExposure& slave);

}  // namespace q6isp::ic
