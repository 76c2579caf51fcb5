/*
 * Computes reference code words, gains and white points for a dual-colour flash from a chip's
 * current lines and tables. A code word holds the cool LED's code in its high byte and the warm
 * LED's in its low byte; the functions decode it to whole milliamps, work on currents or
 * luminances, and encode the result again. The temperature mapping blends warm shares at a fixed
 * total current, while the gain functions go through luminances normalised to one reference
 * current. No state is kept between calls.
 */
#include "rig/devices/camera/strobes/flash_color_reference.h"

#include <algorithm>
#include <cmath>

#include "q6isp/drivers/STROBE/wire/lm3566_tables.h"
#include "q6isp/drivers/STROBE/wire/lm3567_tables.h"

namespace rig::camera {
namespace {

using q6isp::strobe::sColorRow;
using q6isp::strobe::sLumaRow;

// Rounds to the nearest milliamp by adding a half and truncating. With a step of 11.725 and a base
// of 10.9, code 10 gives 128.15 and so 128.
uint32_t Ma(float step, float base, uint32_t code) {
  return static_cast<uint32_t>(static_cast<float>(code) * step + base + 0.5f);
}
uint32_t Hi(uint32_t word) { return (word >> 8) & 0xFF; }
uint32_t Lo(uint32_t word) { return word & 0xFF; }

/// One register kind of a chip.
struct Line {
  float step, base;
};
Line FlashLine(const FlashChipReference& c) { return {c.flash_step, c.flash_base}; }
Line TorchLine(const FlashChipReference& c) { return {c.torch_step, c.torch_base}; }

// The inverse of Ma: 128 mA on that same line gives 117.1 / 11.725 = 9.99 and so code 10. Currents
// below the base become code 0, which keeps the cast from seeing a negative value.
uint32_t CodeOf(Line line, float ma) {
  float above = ma - line.base;
  if (above < 0.0f) above = 0.0f;
  return static_cast<uint32_t>(above / line.step + 0.5f);
}

// The warm LED's part of the total current, 0 when both currents round to zero.
float Share(Line line, uint32_t word) {
  const uint32_t c = Ma(line.step, line.base, Hi(word));
  const uint32_t w = Ma(line.step, line.base, Lo(word));
  return c + w == 0 ? 0.0f : static_cast<float>(w) / static_cast<float>(c + w);
}

struct Column {
  size_t first, last;
  uint16_t top;
  float reference;
};

// Finds the usable rows of the flash or pre-flash column. A zero word marks a row as unusable;
// first and last also respect the chip's temperature limits, but top is the last nonzero word
// whatever its temperature. The scans expect rows in rising order of temperature.
Column ColumnOf(const FlashChipReference& c, bool flash) {
  const auto word = [&](size_t i) { return flash ? c.colors[i].flashWord : c.colors[i].preWord; };
  const auto b = [&](size_t i) { return flash ? c.colors[i].flashB : c.colors[i].preB; };
  const size_t n = c.colors.size();
  Column col{n - 1, 0, 0, 0.0f};
  for (size_t i = 0; i < n; ++i) {
    if (word(i) != 0 && c.colors[i].cct >= c.cct_min) {
      col.first = i;
      break;
    }
  }
  for (size_t i = n; i > 0; --i) {
    if (word(i - 1) != 0 && c.colors[i - 1].cct <= c.cct_max) {
      col.last = i - 1;
      break;
    }
  }
  for (size_t i = n; i > 0; --i) {
    if (word(i - 1) != 0) {
      col.top = word(i - 1);
      break;
    }
  }
  size_t pick = col.first;
  float nearest = 1e30f;
  // Looks for the B value nearest 19.0 after division by 1000. The last row is left out, a tie
  // keeps the earlier row, and a range of one row keeps the first.
  for (size_t i = col.first; i < col.last; ++i) {
    const float d = std::fabs(static_cast<float>(b(i)) / 1000.0f - 19.0f);
    if (d < nearest) {
      nearest = d;
      pick = i;
    }
  }
  col.reference = std::min(Share(flash ? FlashLine(c) : TorchLine(c), word(pick)), c.share_cap);
  return col;
}

float Weight(float level) {
  // (0, 1), (1, 0.5), (2, 0.25), (5, 0).
  if (level <= 1.0f) return 1.0f - 0.5f * level;
  if (level <= 2.0f) return 0.5f - 0.25f * (level - 1.0f);
  // Level 3 gives 0.25 - 0.25 / 3, about 0.167.
  if (level <= 5.0f) return 0.25f - 0.25f * (level - 2.0f) / 3.0f;
  return 0.0f;
}

// Redistributes a row's total current between the LEDs without changing the total before encoding.
// With 100 mA each, a reference share of 0.3 and a weight of 0.5, the mixed share is 0.4, so warm
// gets 80 mA and cool 120 mA.
uint16_t MapColumn(const FlashChipReference& c, bool flash, int32_t index, float weight) {
  const Column col = ColumnOf(c, flash);
  const Line line = flash ? FlashLine(c) : TorchLine(c);
  const auto row = static_cast<size_t>(
      std::clamp<int32_t>(index, static_cast<int32_t>(col.first), static_cast<int32_t>(col.last)));
  const uint16_t word = flash ? c.colors[row].flashWord : c.colors[row].preWord;
  const uint32_t ic = Ma(line.step, line.base, Hi(word));
  const uint32_t iw = Ma(line.step, line.base, Lo(word));
  const auto total = static_cast<float>(ic + iw);
  const float own = ic + iw == 0 ? 0.0f : static_cast<float>(iw) / total;
  const uint16_t last = flash ? c.colors[col.last].flashWord : c.colors[col.last].preWord;
  // The last usable row's share is the lower bound, so blending can't make the light cooler than
  // that row.
  const float floor_share = Share(line, last);
  const float mixed = std::max(col.reference * weight + own * (1.0f - weight), floor_share);
  const auto warm = static_cast<float>(static_cast<uint32_t>(mixed * total + 0.5f));
  // Cool is what warm leaves of the total, so that rounding warm doesn't alter the sum.
  const auto cool = static_cast<float>(static_cast<uint32_t>(total - warm));
  return static_cast<uint16_t>(CodeOf(line, warm) | CodeOf(line, cool) << 8);
}

// The cool current of the top flash word. Torch and flash words are both normalised by it, which
// makes their luminances comparable.
uint32_t Reference(const FlashChipReference& c) {
  return Ma(c.flash_step, c.flash_base, Hi(ColumnOf(c, true).top));
}

// Linear interpolation with an 8-bit fraction, in either direction through the table as the two
// column pointers choose. Between (100, 50) and (200, 150), x = 125 gives t = 64 and a result of
// 75. The table needs at least two rows.
uint32_t Interpolate(std::span<const sLumaRow> rows, uint32_t x, uint16_t sLumaRow::* from,
                     uint16_t sLumaRow::* to) {
  // From 1000 up the value passes through unchanged, so the table's end is never extrapolated.
  if (x >= 1000) return x;
  size_t i = 0;
  while (i + 2 < rows.size() && rows[i + 1].*from < x) ++i;
  const sLumaRow& a = rows[i];
  const sLumaRow& b = rows[i + 1];
  // Two rows with the same key would otherwise divide by zero.
  const int64_t gap = std::max<int64_t>(int64_t{b.*from} - int64_t{a.*from}, 1);
  const int64_t t = (int64_t{x} - int64_t{a.*from}) * 256 / gap;
  return static_cast<uint32_t>((t * b.*to + (256 - t) * a.*to + 128) >> 8);
}

void Luminances(const FlashChipReference& c, Line line, uint32_t word, uint32_t out[2]) {
  const uint32_t r = Reference(c);
  const auto norm = [&](uint32_t code) {
    // Current in thousandths of the reference, rounded to nearest; a zero reference gives 0.
    return r == 0 ? 0u : (Ma(line.step, line.base, code) * 1000 + r / 2) / r;
  };
  out[0] = Interpolate(c.lumas, norm(Hi(word)), &sLumaRow::current, &sLumaRow::cool);
  const uint32_t warm = Interpolate(c.lumas, norm(Lo(word)), &sLumaRow::current, &sLumaRow::warm);
  out[1] = (warm * c.warm_reference + 500) / 1000;
}

// Undoes Luminances: takes out the warm scaling, looks up the normalised current by luminance,
// then turns it into milliamps and a code. The warm reference must not be zero.
uint16_t WordOf(const FlashChipReference& c, Line line, const uint32_t in[2]) {
  const uint32_t r = Reference(c);
  const uint32_t warm_l = (in[1] * 1000 + c.warm_reference / 2) / c.warm_reference;
  const auto code = [&](uint32_t l, uint16_t sLumaRow::* column) {
    const uint32_t n = Interpolate(c.lumas, l, column, &sLumaRow::current);
    const auto ma = static_cast<uint16_t>(((n & 0xFFFF) * r + 500) / 1000);
    return CodeOf(line, static_cast<float>(ma));
  };
  return static_cast<uint16_t>(code(warm_l, &sLumaRow::warm) | code(in[0], &sLumaRow::cool) << 8);
}

}  // namespace

FlashChipReference Lm3566Reference() {
  namespace t = q6isp::strobe::lm3566;
  // These values are positional, so their order has to follow the fields of FlashChipReference.
  return {11.725f,
          10.9f,
          1.4f,
          0.977f,
          0.35f,
          false,
          t::kColorTable,
          t::kColorCctMin,
          t::kColorCctMax,
          t::kLumaTable,
          t::kLumaWarmReference};
}

FlashChipReference Lm3567Reference() {
  namespace t = q6isp::strobe::lm3567;
  return {7.8f,
          7.325f,
          1.41f,
          0.525f,
          0.1f,
          true,
          t::kColorTable,
          t::kColorCctMin,
          t::kColorCctMax,
          t::kLumaTable,
          t::kLumaWarmReference};
}

FlashWords MapTemperature(const FlashChipReference& chip, int32_t cct, uint32_t level) {
  // The spacing of the first two rows stands for the whole table, which must therefore be even.
  // Half a step rounds to the nearest row: from 2000 in steps of 100, 2160 gives 210 / 100 = 2.
  // MapColumn clamps an index outside the table.
  const int32_t step = chip.colors[1].cct - chip.colors[0].cct;
  const int32_t index = step == 0 ? 0 : (cct - chip.colors[0].cct + step / 2) / step;
  const float weight = Weight(static_cast<float>(level));
  return {MapColumn(chip, false, index, weight), MapColumn(chip, true, index, weight)};
}

uint32_t GainLookup(const FlashChipReference& chip, uint32_t pre, uint32_t str, uint32_t main_max,
                    uint32_t main_scale) {
  uint32_t p[2];
  uint32_t s[2];
  Luminances(chip, TorchLine(chip), pre, p);
  // This chip's flash currents are scaled before the luminance lookup; a maximum of 163840 with a
  // scale of 65536 leaves them as they are.
  if (chip.lm3567) {
    const float f =
        static_cast<float>(main_max) / 163840.0f * static_cast<float>(main_scale) / 65536.0f;
    const auto scaled = [&](uint32_t code) {
      const auto ma = static_cast<float>(static_cast<uint32_t>(
          f * static_cast<float>(Ma(chip.flash_step, chip.flash_base, code)) + 0.5f));
      return CodeOf(FlashLine(chip), ma);
    };
    str = scaled(Hi(str)) << 8 | scaled(Lo(str));
  }
  Luminances(chip, FlashLine(chip), str, s);
  const uint32_t sum = p[0] + p[1];
  // The ratio has 8 fraction bits, so equal luminances give 256. A dark pre-flash gives 0 instead
  // of a division by zero.
  const auto g = static_cast<uint16_t>(sum == 0 ? 0 : (s[0] + s[1]) * 256 / sum);
  if (chip.lm3567) return g;
  // Here the maximum and scale act on the finished gain instead: 62210 and 65536 return g itself.
  return static_cast<uint32_t>(static_cast<float>(main_max) / 62210.0f * static_cast<float>(g) *
                               static_cast<float>(main_scale) / 65536.0f);
}

uint16_t AdjustedFlash(const FlashChipReference& chip, uint16_t gain, uint32_t str) {
  uint32_t l[2];
  Luminances(chip, FlashLine(chip), str, l);
  // Gain 256 is unity and the 128 rounds: a luminance of 100 at gain 384 becomes 150.
  l[0] = (l[0] * gain + 128) >> 8;
  l[1] = (l[1] * gain + 128) >> 8;
  return WordOf(chip, FlashLine(chip), l);
}

void WhitePoint(const FlashChipReference& chip, uint32_t str, float* level, float* share) {
  const uint32_t ic = Ma(chip.flash_step, chip.flash_base, Hi(str));
  const uint32_t iw = Ma(chip.flash_step, chip.flash_base, Lo(str));
  const uint16_t top = ColumnOf(chip, true).top;
  const uint32_t tmax =
      Ma(chip.flash_step, chip.flash_base, Hi(top)) + Ma(chip.flash_step, chip.flash_base, Lo(top));
  // The level reaches 1 at half the top word's total current: with a maximum of 2000 mA, 500 mA
  // gives 0.5 and 1000 mA or more gives 1.
  const auto t = static_cast<float>(ic + iw);
  *level = tmax == 0 ? 0.0f : std::clamp(2.0f * t / static_cast<float>(tmax), 0.0f, 1.0f);
  *share = ic + iw == 0 ? 0.0f : static_cast<float>(iw) / t;
}

}  // namespace rig::camera
