// The rig's own reading of how a dual-colour flash turns a colour temperature and blend level into
// its code words, and of its luminance conversions and white-point report, written apart from the
// drivers for the scenarios to judge them by. It works on a chip's built-in tables as the chip's
// wire header gives them, in single precision as the drivers are to compute.
#pragma once

#include <cstdint>
#include <span>

#include "q6isp/drivers/STROBE/wire/flash_table_rows.h"

namespace rig::camera {

struct FlashChipReference {
  float flash_step, flash_base;  ///< mA a code and at code 0, flash registers.
  float torch_step, torch_base;
  float share_cap;
  bool lm3567;  ///< Its gain lookup scales the flash word and is not scaled after.
  std::span<const q6isp::strobe::sColorRow> colors;
  uint16_t cct_min, cct_max;
  std::span<const q6isp::strobe::sLumaRow> lumas;
  uint16_t warm_reference;
};

FlashChipReference Lm3566Reference();
FlashChipReference Lm3567Reference();

struct FlashWords {
  uint16_t pre;
  uint16_t str;
};

/// The automatic mapping of a temperature and level.
FlashWords MapTemperature(const FlashChipReference& chip, int32_t cct, uint32_t level);
/// The main-flash to pre-flash gain, with the main-flash maximum and scale (16.16).
uint32_t GainLookup(const FlashChipReference& chip, uint32_t pre, uint32_t str, uint32_t main_max,
                    uint32_t main_scale);
/// The flash word whose luminance is `str`'s times gain / 256.
uint16_t AdjustedFlash(const FlashChipReference& chip, uint16_t gain, uint32_t str);
/// Level and warm share of a flash word's white point.
void WhitePoint(const FlashChipReference& chip, uint32_t str, float* level, float* share);

}  // namespace rig::camera
