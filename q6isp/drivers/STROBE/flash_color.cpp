/*
 * Turns a scene's colour temperature into flash and pre-flash code words, converts code words to
 * LED luminances and back, and decodes a module's LED calibration bytes. Installing a colour table
 * copies it and derives for each column the usable rows, the last non-zero word and a reference
 * warm share, which later mappings read. A mapping picks a row, keeps that row's total current and
 * moves its warm share toward the reference by a weight from the blend curve. The luminance
 * conversions need both tables: currents are scaled against the colour table's reference current,
 * then interpolated in the luminance table.
 */
#include "q6isp/drivers/STROBE/flash_color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

namespace q6isp::strobe {

namespace {

/// The blend curve's points (level, weight).
struct sBlendPoint {
  float level;
  float weight;
};
// Levels must rise strictly, because BlendWeight divides by the gap between neighbours.
constexpr sBlendPoint kBlend[] = {{0.0f, 1.0f}, {1.0f, 0.5f}, {2.0f, 0.25f}, {5.0f, 0.0f}};

/// The code of a current on a line: the integer part of (I − offset) / slope + 0.5, 0 below the
/// offset.
uint32_t CodeOfCurrent(const sCodeScale& scale, float milliamps) {
  const float above = std::max(milliamps - scale.offset, 0.0f);
  return static_cast<uint32_t>(above / scale.slope + 0.5f);
}

/// The 8-bit interpolation of the luminance conversions: t in 1/256 of the way from a to b.
int64_t Blend256(int64_t t, int64_t a, int64_t b) { return (t * b + (256 - t) * a + 128) >> 8; }

}  // namespace

float BlendWeight(float level) {
  if (level <= kBlend[0].level) return kBlend[0].weight;
  for (size_t i = 1; i < std::size(kBlend); ++i) {
    if (level <= kBlend[i].level) {
      const sBlendPoint& a = kBlend[i - 1];
      const sBlendPoint& b = kBlend[i];
      // Level 3 lies between (2, 0.25) and (5, 0): 0.25 - 0.25 × 1 / 3 is about 0.167.
      return a.weight + (b.weight - a.weight) * (level - a.level) / (b.level - a.level);
    }
  }
  return kBlend[std::size(kBlend) - 1].weight;
}

bool CFlashColor::ColorTableSet(uint16_t cctMin, uint16_t cctMax, uint16_t rows,
                                const void* table) {
  // The checks come before any write, so a refusal also keeps the derived values. The step is
  // taken from the first two rows, hence the minimum of two.
  if (table == nullptr || rows < 2 || rows > kColorRowsMax) return false;
  std::memcpy(color_, table, rows * sizeof(sColorRow));
  colorCount_ = rows;
  cctMin_ = cctMin;
  cctMax_ = cctMax;
  cctStep_ = static_cast<uint16_t>(color_[1].cct - color_[0].cct);
  cctLast_ = color_[rows - 1].cct;
  // DeriveColumn reads the rows, their count and the temperature limits, so all of these must be
  // stored first. The reference current below in turn needs the new flash_.maxWord.
  DeriveColumn(flash_, &sColorRow::flashWord, &sColorRow::flashB, eCodeKind::kFlash);
  DeriveColumn(pre_, &sColorRow::preWord, &sColorRow::preB, eCodeKind::kTorch);
  referenceMa_ = CurrentOfCode(scales_.flash, CoolCode(flash_.maxWord));
  return true;
}

bool CFlashColor::LumaTableSet(uint16_t warmReference, uint16_t rows, const void* table) {
  if (table == nullptr || rows == 0 || rows > kLumaRowsMax || warmReference == 0) return false;
  std::memcpy(luma_, table, rows * sizeof(sLumaRow));
  lumaCount_ = rows;
  warmReference_ = warmReference;
  return true;
}

void CFlashColor::DeriveColumn(sColumnBounds& column, uint16_t sColorRow::* word,
                               uint16_t sColorRow::* b, eCodeKind kind) const {
  const uint32_t last = colorCount_ - 1;
  column.first = last;
  for (uint32_t i = 0; i <= last; ++i) {
    // A zero word means the row has no setting in this column, so it cannot bound the range even
    // when its temperature fits.
    if (color_[i].*word != 0 && color_[i].cct >= cctMin_) {
      column.first = i;
      break;
    }
  }
  column.last = 0;
  for (uint32_t i = last + 1; i-- > 0;) {
    if (color_[i].*word != 0 && color_[i].cct <= cctMax_) {
      column.last = i;
      break;
    }
  }
  column.maxWord = 0;
  // This search ignores the temperature limits, so the maximum may come from a row above cctMax_.
  for (uint32_t i = last + 1; i-- > 0;) {
    if (color_[i].*word != 0) {
      column.maxWord = color_[i].*word;
      break;
    }
  }
  // The reference: the row whose colour value B is closest to 19.0, the earlier on a tie.
  uint32_t reference = column.first;
  float best = INFINITY;
  // The last usable row is not a candidate. When it is also the first, the loop does not run and
  // that row is the reference.
  for (uint32_t i = column.first; i < column.last; ++i) {
    const float distance = std::fabs(static_cast<float>(color_[i].*b) / 1000.0f - 19.0f);
    if (distance < best) {
      best = distance;
      reference = i;
    }
  }
  column.referenceShare = std::min(WarmShare(kind, color_[reference].*word), shareCap_);
}

int32_t CFlashColor::RowOf(uint32_t cct) const {
  if (cctStep_ == 0) return 0;
  const int32_t offset = static_cast<int32_t>(cct) - static_cast<int32_t>(color_[0].cct);
  // With a first row at 2000 and a step of 100, 2049 gives row 0 and 2050 gives row 1.
  // Temperatures well below the first row give a negative row, so callers clamp before indexing.
  // The rows are taken to be evenly spaced.
  return (offset + cctStep_ / 2) / static_cast<int32_t>(cctStep_);
}

float CFlashColor::WarmShare(eCodeKind kind, uint32_t word) const {
  const sCodeScale& scale = scales_.Of(kind);
  // Code 0 still counts as the line's offset: word 0 on the LM3566 flash line is 11 + 11 mA, a
  // share of 0.5.
  const uint32_t cool = CurrentOfCode(scale, CoolCode(word));
  const uint32_t warm = CurrentOfCode(scale, WarmCode(word));
  const uint32_t total = cool + warm;
  return total == 0 ? 0.0f : static_cast<float>(warm) / static_cast<float>(total);
}

uint16_t CFlashColor::MapColumn(const sColumnBounds& column, uint16_t sColorRow::* word,
                                eCodeKind kind, int32_t row, float weight) const {
  const sCodeScale& scale = scales_.Of(kind);
  const auto clamped = static_cast<uint32_t>(std::clamp<int32_t>(
      row, static_cast<int32_t>(column.first), static_cast<int32_t>(column.last)));
  const uint16_t rowWord = color_[clamped].*word;
  const uint32_t cool = CurrentOfCode(scale, CoolCode(rowWord));
  const uint32_t warm = CurrentOfCode(scale, WarmCode(rowWord));
  const auto total = static_cast<float>(cool + warm);
  const float own = total == 0.0f ? 0.0f : static_cast<float>(warm) / total;
  // The warm share of the last usable row is the lower limit, so blending toward the reference
  // cannot make the mix cooler than that row.
  const float floor = WarmShare(kind, color_[column.last].*word);
  // With a reference share of 0.3, an own share of 0.5 and weight 0.5 the share is 0.4. A 1000 mA
  // row then splits into 400 mA warm and 600 mA cool, on the LM3566 flash line codes 33 and 50.
  float share = column.referenceShare * weight + own * (1.0f - weight);
  if (share < floor) share = floor;
  const auto warmMa = static_cast<float>(static_cast<uint32_t>(share * total + 0.5f));
  // Cool is the remainder rather than a second rounded product, so the two currents still add up
  // to the row's total.
  const auto coolMa = static_cast<float>(static_cast<uint32_t>(total - warmMa));
  return static_cast<uint16_t>(CodeOfCurrent(scale, warmMa) | CodeOfCurrent(scale, coolMa) << 8);
}

void CFlashColor::Map(uint32_t cct, uint32_t level, uint16_t* pre, uint16_t* str) const {
  const int32_t row = RowOf(cct);
  const float weight = BlendWeight(static_cast<float>(level));
  if (str != nullptr) {
    *str = MapColumn(flash_, &sColorRow::flashWord, eCodeKind::kFlash, row, weight);
  }
  if (pre != nullptr) *pre = MapColumn(pre_, &sColorRow::preWord, eCodeKind::kTorch, row, weight);
}

uint32_t CFlashColor::LuminanceOf(uint32_t normalised, uint16_t sLumaRow::* column) const {
  // Inputs are thousandths of the reference current. Full scale and above bypass the table, as
  // does any input while no table is installed.
  if (normalised >= 1000 || lumaCount_ == 0) return normalised;
  uint32_t i = 0;
  while (i + 2 < lumaCount_ && luma_[i + 1].current < normalised) ++i;
  const sLumaRow& a = luma_[i];
  const sLumaRow& b = luma_[std::min(i + 1, lumaCount_ - 1)];
  // The minimum of 1 prevents a division by zero for equal neighbours and for a one-row table,
  // where a and b are the same row and its value is returned.
  const int64_t span = std::max<int64_t>(int64_t{b.current} - a.current, 1);
  // Between currents 100 and 200, an input of 150 gives t = 128, halfway. Inputs outside the
  // table's rows extend the nearest segment, with t below 0 or above 256.
  const int64_t t = ((int64_t{normalised} - a.current) * 256) / span;
  return static_cast<uint32_t>(Blend256(t, a.*column, b.*column));
}

uint32_t CFlashColor::NormalisedOf(uint32_t luminance, uint16_t sLumaRow::* column) const {
  if (luminance >= 1000 || lumaCount_ == 0) return luminance;
  // The inverse lookup searches the luminance column, so that column must rise from row to row
  // just as the currents do.
  uint32_t i = 0;
  while (i + 2 < lumaCount_ && luma_[i + 1].*column < luminance) ++i;
  const sLumaRow& a = luma_[i];
  const sLumaRow& b = luma_[std::min(i + 1, lumaCount_ - 1)];
  const int64_t span = std::max<int64_t>(int64_t{b.*column} - a.*column, 1);
  const int64_t t = ((int64_t{luminance} - a.*column) * 256) / span;
  return static_cast<uint32_t>(Blend256(t, a.current, b.current));
}

void CFlashColor::Luminance(eCodeKind kind, uint32_t word, uint32_t out[2]) const {
  const sCodeScale& scale = scales_.Of(kind);
  // The reference is a flash current for both kinds, which makes torch and flash luminances
  // directly comparable.
  const uint32_t r = referenceMa_;
  const auto normalised = [r](uint32_t milliamps) {
    return r == 0 ? 0u : (milliamps * 1000 + r / 2) / r;
  };
  const uint32_t cool = normalised(CurrentOfCode(scale, CoolCode(word)));
  const uint32_t warm = normalised(CurrentOfCode(scale, WarmCode(word)));
  out[0] = LuminanceOf(cool, &sLumaRow::cool);
  out[1] = (LuminanceOf(warm, &sLumaRow::warm) * warmReference_ + 500) / 1000;
}

uint16_t CFlashColor::WordOfLuminance(eCodeKind kind, const uint32_t in[2]) const {
  const sCodeScale& scale = scales_.Of(kind);
  // Undoes Luminance in reverse order: the warm reference first, then the table, then the current
  // scale. With a warm reference of 800, a warm luminance of 400 becomes 500 again.
  const uint32_t warmLuminance =
      warmReference_ == 0 ? 0 : (in[1] * 1000 + warmReference_ / 2) / warmReference_;
  const auto code = [&](uint32_t normalised) {
    const auto milliamps =
        static_cast<uint16_t>(((normalised & 0xFFFF) * referenceMa_ + 500) / 1000);
    return CodeOfCurrent(scale, static_cast<float>(milliamps));
  };
  const uint32_t cool = code(NormalisedOf(in[0], &sLumaRow::cool));
  const uint32_t warm = code(NormalisedOf(warmLuminance, &sLumaRow::warm));
  return static_cast<uint16_t>(warm | cool << 8);
}

void DecodeLEDCalibration(const sLEDCalibrationBytes& in, uint8_t& version, uint8_t& valid,
                          float values[4]) {
  if (in.bytes == nullptr || in.length == 0) {
    valid = 0;
    return;
  }
  const uint8_t head = in.bytes[0];
  // The version is updated even when the valid bit, bit 7, is clear; only empty input leaves it as
  // it was.
  version = head & 0x3F;
  if ((head & 0x80) == 0) {
    valid = 0;
    return;
  }
  // The words end at byte 10, the checksum of version 2 and up at byte 12: shorter data is not a
  // calibration.
  const size_t needed = version >= 2 ? 12 : 10;
  if (in.length < needed) {
    valid = 0;
    return;
  }
  // The words are little-endian and assembled bytewise, so the data needs no alignment.
  const auto word = [&](size_t offset) {
    return static_cast<uint16_t>(in.bytes[offset] | in.bytes[offset + 1] << 8);
  };
  const uint16_t words[4] = {word(2), word(4), word(6), word(8)};
  struct sRange {
    uint16_t low, high;
  };
  const auto ranges = [&]() -> std::array<sRange, 4> {
    switch (in.platform) {
      case 194:
      case 195:
        return {{{0x2000, 0x4000}, {0x0666, 0x2000}, {0x1333, 0x2CCD}, {0x1333, 0x2CCD}}};
      case 162:
        return {{{0x4619, 0x51AD}, {0x0503, 0x0C2F}, {0x1A99, 0x1EAD}, {0x1515, 0x1F95}}};
      default:
        return {{{0x1000, 0x6000}, {0x0400, 0x2000}, {0x0800, 0x4000}, {0x0800, 0x4000}}};
    }
  }();
  bool ok = true;
  // Both limits are inclusive, and a single word outside its range rejects the whole calibration.
  for (size_t i = 0; i < 4; ++i) ok = ok && words[i] >= ranges[i].low && words[i] <= ranges[i].high;
  if (ok && version >= 2) {
    uint32_t sum = uint32_t{words[0]} + words[1] + words[2] + words[3];
    if (sum > 0x10000) sum -= 0x10000;
    const uint16_t checksum = word(10);
    const bool loose = !in.exactChecksum && in.platform >= 80 && in.platform <= 83;
    const uint32_t difference = sum > checksum ? sum - checksum : checksum - sum;
    ok = loose ? difference <= 1 : difference == 0;
  }
  valid = ok ? 1 : 0;
  if (!ok) return;
  // The words have 14 fraction bits, so 0x4000 is 1.0 and 0x2000 is 0.5. The record's order
  // differs from the bytes': the third and fourth words come first.
  values[0] = static_cast<float>(words[2]) / 16384.0f;
  values[1] = static_cast<float>(words[3]) / 16384.0f;
  values[2] = static_cast<float>(words[0]) / 16384.0f;
  values[3] = static_cast<float>(words[1]) / 16384.0f;
}

}  // namespace q6isp::strobe

// Both tables and what they derive stay within 1.3 KiB a flash driver.
static_assert(sizeof(q6isp::strobe::CFlashColor) <= 1400);
