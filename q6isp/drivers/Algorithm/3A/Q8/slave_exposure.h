// How a slave camera follows its master's exposure: the slave's frame length, integration, gains
// and short exposure from the master's result, across two sensors with their own clocks, line
// times, sensitivities, sync offsets and limits. Free of the engine: the master's engine supplies
// the three settings it reads (mains frequency, gain ceiling, EV-minus ratio).
//
// Ticks are of each sensor's own clock; gains are 8.8 (256 = 1.0); the description's times are
// floats in one unit of the caller's choosing (line time, minimum frame time, sync offset alike).
#pragma once

#include <cstdint>

namespace q6isp::ae {

/// What the rules read of one camera's sensor description.
struct SlaveSensorTiming {
  bool sync = false;  ///< Master: the slave starts earlier by its offset; slave: later.
  float sensitivity = 1.0f;
  uint16_t lineLength = 0;  ///< Ticks.
  uint32_t clockRate = 0;   ///< Ticks per second; 0: the description is not valid.
  uint8_t granularity = 1;  ///< Frame-length step in lines, a power of two; 0 counts as 1.
  uint16_t blankingLines = 0;
  uint32_t integrationMargin = 0;  ///< Ticks left off the longest integration on request.
  float lineTime = 0;
  float minFrameTime = 0;
  float syncOffset = 0;
  float splitPDLineTime = 0;
  float splitPDMinFrameTime = 0;
  uint32_t sifrOffset = 0;  ///< Lines.
};

/// What the rules read of the master's result.
struct MasterExposure {
  uint32_t frameLines = 0;
  uint32_t exposure = 0;  ///< Ticks.
  uint16_t analogGain = 256;
  uint16_t digitalGain = 256;
  uint32_t extraGain = 256;
  uint32_t sifrOn = 0;
  uint8_t sifrSkip = 0;
  bool splitPD = false;
  uint32_t sifrValue = 0;
};

/// The slave's settings, as the rules fill them.
struct SlaveExposure {
  uint32_t frameLines = 0;
  uint32_t exposure = 0;
  uint16_t analogGain = 256;
  uint16_t digitalGain = 256;
  uint32_t extraGain = 256;
  uint32_t sifrExposure = 0;
  uint16_t sifrAnalogGain = 0;
  uint16_t sifrDigitalGain = 0;
  uint32_t sifrValue = 0;
  uint32_t sifrRDOffset = 0;
  uint32_t sifrOn = 0;
  uint8_t sifrSkip = 0;
  uint64_t eit = 0;
};

class SlaveExposureRules {
 public:
  SlaveExposureRules(uint32_t flickerFreq, uint32_t gainLimit, uint32_t evMinusRatio)
      : flickerFreq_(flickerFreq), gainLimit_(gainLimit), evMinusRatio_(evMinusRatio) {}

  /// The master's frame lines, lengthened so that the slave's frame fits beside it.
  [[nodiscard]] uint32_t MasterFrameLines(uint32_t lines, bool splitPD,
                                          const SlaveSensorTiming& master,
                                          const SlaveSensorTiming& slave) const;
  /// The slave's settings for the master's result; nothing changes without both clocks.
  void Follow(const MasterExposure& result, SlaveExposure& update, const SlaveSensorTiming& master,
              const SlaveSensorTiming& slave, uint32_t maxIntegrationUs, uint32_t gainBudget,
              bool subtractMargin) const;
  /// The slave's short exposure at `ratio` of its main one, within `maxSifr` ticks and whole
  /// flicker periods `period`; answers its analogue gain.
  float FollowSifr(SlaveExposure& update, float ratio, uint64_t maxSifr, uint64_t period) const;
  /// A bracket frame's slave settings from the slave's record of that frame, converted to the
  /// slave's clock; the gains already in `update` stay.
  void FollowBracketFrame(uint32_t recordExposure, uint32_t recordSifrExposure,
                          uint32_t recordFrameLines, bool recordSplitPD, SlaveExposure& update,
                          const SlaveSensorTiming& master, const SlaveSensorTiming& slave) const;

  /// The flicker period in ticks of `clockRate`; 0 without a mains frequency.
  [[nodiscard]] uint64_t FlickerPeriod(uint32_t clockRate) const;

 private:
  [[nodiscard]] uint32_t SlaveFrameLines(float masterFrameTime, const SlaveSensorTiming& master,
                                         const SlaveSensorTiming& slave) const;
  void SplitGain(const MasterExposure& result, SlaveExposure& update, float k, uint64_t longest,
                 uint64_t period, uint32_t clockRate) const;

  uint32_t flickerFreq_;
  uint32_t gainLimit_;
  uint32_t evMinusRatio_;
};

}  // namespace q6isp::ae
