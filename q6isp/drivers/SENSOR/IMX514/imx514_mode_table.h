// The IMX514's mode table, built at construction from its per-mode register lists: each record
// takes the frame and line length, readout start, binning, output size and SIFR readout that its
// list writes, and the chip's constant fields. A SIFR mode's record is twice its list's height.
//
// Rates are 8.8 frames a second at the 255 MHz readout clock (261,120,000,000 = 255 MHz × 1024):
// the maximum at the mode's frame length, truncated; the minimum at the longest frame
// (262,142 lines), rounded up.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX514/imx514_config_lists.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx514 {

class ModeTable {
 public:
  static constexpr uint32_t kPixelClock = 1'020'000'000;
  static constexpr uint64_t kRateClock = 261'120'000'000;
  static constexpr uint32_t kLongestFrame = 262'142;

  /// Keeps the lists (at most kIMX514ModeCount).
  void InitConfigList(const sIMX514ConfigSetting* list, unsigned long count);
  /// Clears the table and the SIFR flags, then fills one record a list.
  void ParseSensorConfig(const sIMX514ConfigSetting* list, unsigned long count);

  /// Null past the table.
  const sCImageSensorConfig* Mode(unsigned long mode) const;
  bool Sifr(unsigned long mode) const { return mode < kIMX514ModeCount && sifr_[mode]; }
  /// The mode's list, to send as its initialisation; null past the table.
  const sIMX514ConfigSetting* List(unsigned long mode) const;

 private:
  sIMX514ConfigSetting lists_[kIMX514ModeCount] = {};
  unsigned long count_ = 0;
  sCImageSensorConfig modes_[kIMX514ModeCount] = {};
  bool sifr_[kIMX514ModeCount] = {};
};

}  // namespace imx514
