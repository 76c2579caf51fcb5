// The colour side of a dual-colour flash: a colour table that gives, for a scene's colour
// temperature, the flash and pre-flash code words that mix the cool and warm LEDs to match it, and
// a luminance table that turns a code word into each LED's light relative to the brightest flash
// word and back. The tables come built in and may be replaced from the host; what they derive
// (usable rows, maxima, the reference warm shares) is kept beside them. Single precision
// throughout, as the chips' drivers compute it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/STROBE/flash_code_word.h"
#include "q6isp/drivers/STROBE/wire/flash_table_rows.h"

namespace q6isp::strobe {

inline constexpr size_t kColorRowsMax = 70;
inline constexpr size_t kLumaRowsMax = 50;

/// The usable rows of one column of the colour table, and what they give.
struct sColumnBounds {
  uint32_t first = 0;
  uint32_t last = 0;
  uint16_t maxWord = 0;      ///< The word of the table's last row that has one.
  float referenceShare = 0;  ///< Warm / (cool + warm) of the reference row, capped.
};

class CFlashColor {
 public:
  /// `shareCap` bounds both reference warm shares.
  CFlashColor(const sChipScales& scales, float shareCap) : scales_(scales), shareCap_(shareCap) {}

  /// Installs a colour table used over [cctMin, cctMax]. False, keeping the table, for fewer than
  /// two rows, more than the copy holds, or rows whose step is not positive.
  [[nodiscard]] bool ColorTableSet(uint16_t cctMin, uint16_t cctMax, uint16_t rows,
                                   const void* table);
  /// False, keeping the table, for no row, more than the copy holds or a warm reference of 0.
  [[nodiscard]] bool LumaTableSet(uint16_t warmReference, uint16_t rows, const void* table);

  /// The row of a temperature, half a step rounding up; not clamped, 0 for a zero step.
  int32_t RowOf(uint32_t cct) const;
  const sColorRow& Row(uint32_t index) const { return color_[index]; }
  uint32_t RowCount() const { return colorCount_; }
  const sColumnBounds& FlashColumn() const { return flash_; }
  const sColumnBounds& PreColumn() const { return pre_; }
  /// The cool current of the maximum flash word, mA: the luminance conversions' reference.
  uint32_t ReferenceMa() const { return referenceMa_; }
  uint16_t WarmReference() const { return warmReference_; }

  /// The automatic mapping: the pre-flash and flash words of a temperature and blend level.
  void Map(uint32_t cct, uint32_t level, uint16_t* pre, uint16_t* str) const;

  /// Each LED's luminance of a word, the warm one against the warm reference.
  void Luminance(eCodeKind kind, uint32_t word, uint32_t out[2]) const;
  /// The word of two luminances.
  uint16_t WordOfLuminance(eCodeKind kind, const uint32_t in[2]) const;

  /// Warm current / (cool + warm) of a word on a scale; 0 for no current.
  float WarmShare(eCodeKind kind, uint32_t word) const;
  const sChipScales& Scales() const { return scales_; }

 private:
  void DeriveColumn(sColumnBounds& column, uint16_t sColorRow::* word, uint16_t sColorRow::* b,
                    eCodeKind kind) const;
  uint16_t MapColumn(const sColumnBounds& column, uint16_t sColorRow::* word, eCodeKind kind,
                     int32_t row, float weight) const;
  uint32_t LuminanceOf(uint32_t normalised, uint16_t sLumaRow::* column) const;
  uint32_t NormalisedOf(uint32_t luminance, uint16_t sLumaRow::* column) const;

  const sChipScales& scales_;
  const float shareCap_;
  sColorRow color_[kColorRowsMax] = {};
  sLumaRow luma_[kLumaRowsMax] = {};
  uint32_t colorCount_ = 0;
  uint32_t lumaCount_ = 0;
  uint16_t cctMin_ = 0;
  uint16_t cctMax_ = 0;
  uint16_t cctStep_ = 0;
  uint16_t cctLast_ = 0;
  uint16_t warmReference_ = 0;
  sColumnBounds flash_;
  sColumnBounds pre_;
  uint32_t referenceMa_ = 0;
};

/// The colour-blend weight of a level: (0, 1.0), (1, 0.5), (2, 0.25), (5, 0.0), linear between,
/// held beyond.
float BlendWeight(float level);

/// The module's LED calibration bytes, decoded into the strobe base's record form.
struct sLEDCalibrationBytes {
  const uint8_t* bytes;
  size_t length;
  uint32_t platform;
  bool exactChecksum;  ///< Else platforms 80-83 allow a difference of one.
};
/// Updates `version`, `valid` and, when valid, `values` of the record; short data (under 10
/// bytes, 12 from version 2) is invalid and keeps the values.
void DecodeLEDCalibration(const sLEDCalibrationBytes& in, uint8_t& version, uint8_t& valid,
                          float values[4]);

}  // namespace q6isp::strobe
