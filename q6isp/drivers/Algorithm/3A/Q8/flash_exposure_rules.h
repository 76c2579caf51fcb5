// The arithmetic of a flash capture that needs no engine state: the main-flash frame's integration,
// gains and flash power from the pre-flash exposure and the predicted brightness, and an exposure
// saved under one sensor configuration carried over into another.
//
// Ticks are of the sensor clock, gains 8.8 (256 = 1.0), the flash power fraction 8.8 of full power
// with 0 meaning full power.
#pragma once

#include <cstdint>

namespace q6isp::ae {

/// The host's main-flash limits (main-flash words 2 and 4-7); a zero maximum is no limit.
struct MainFlashLimits {
  uint32_t minIntegrationLines = 0;
  uint32_t minEitRatio = 0;
  uint32_t maxIntegration = 0;
  uint32_t maxAnalogGain = 0;
  uint32_t maxDigitalGain = 0;
};

/// One exposure: integration ticks and the two gains.
struct FlashExposure {
  uint64_t integration = 0;
  uint32_t analogGain = 256;
  uint32_t digitalGain = 256;
};

/// The main-flash frame: the pre-flash exposure scaled by `ratio` (8.8), within `limits`.
struct MainFlashSplit {
  FlashExposure exposure;
  uint32_t powerFraction = 0;
};

/// Scales the pre-flash exposure by `ratio`: caps it at the limits first, then darkens through the
/// digital gain, the analogue gain, the integration down to `lineLength` x the minimum lines and
/// finally the flash power; or brightens through the analogue and then the digital gain.
/// `predicted` is the brightness predicted under the main flash, `flashPart` the flash's share.
[[nodiscard]] MainFlashSplit SplitMainFlash(FlashExposure preflash, uint32_t ratio,
                                            const MainFlashLimits& limits, uint32_t lineLength,
                                            float predicted, float flashPart);

/// The flash power that brings `predicted` to `remaining` / 256 of itself when only the flash may
/// change: within [1, 256], and full power (0) without a flash share.
[[nodiscard]] uint32_t FlashPowerFraction(float predicted, float flashPart, uint32_t remaining);

/// A saved exposure's place in the configuration it is restored into.
struct ConfigurationTiming {
  uint32_t clockRate = 0;
  uint32_t lineLength = 0;
  uint32_t frameLines = 0;
  uint32_t maxHighAGC = 0;
  uint32_t binningGain = 256;
};

/// The short exposure of a saved exposure.
struct SavedSifr {
  uint32_t on = 0;
  uint32_t exposure = 0;
  uint16_t analogGain = 0;
  uint16_t digitalGain = 0;
};

struct ConvertedExposure {
  uint64_t eit = 0;
  FlashExposure main;
  uint32_t frameLines = 0;
  SavedSifr sifr;
  uint32_t sifrRDOffset = 0;
};

/// Carries an exposure saved under `stored` over into `active`: the EIT in the new clock and
/// binning, split into whole flicker periods of `flickerFreq` (16.16 Hz) no longer than a frame,
/// or into whole lines when it is shorter than one period, and the short exposure at the same
/// ratio to the main one.
[[nodiscard]] ConvertedExposure ConvertToConfiguration(uint64_t eit, const FlashExposure& saved,
                                                       const SavedSifr& savedSifr,
                                                       const ConfigurationTiming& stored,
                                                       const ConfigurationTiming& active,
                                                       uint32_t flickerFreq);

}  // namespace q6isp::ae
