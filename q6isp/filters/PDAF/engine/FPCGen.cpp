// The focus-pixel replacement record: control word, noise thresholds, the four 5 × 5
// interpolation kernels with their colour-class sums restored, the gain-dependent blend and limit,
// and the area list of the focus pixels inside the window.
#include <algorithm>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/filters/PDAF/engine/block_rules.h"

namespace PDAF::ISP {

namespace {

using base::Bit;
using base::Field;
using rules::Clamp01;

namespace control {
constexpr Bit kZero{0}, kOn1{1}, kOn2{2}, kOne{3}, kBinned{4}, kFine5{5}, kFine6{6}, kOn9{9};
constexpr Field kFive{.shift = 10, .width = 3};
constexpr Field kMaskA{.shift = 13, .width = 4}, kMaskB{.shift = 17, .width = 4};
constexpr Bit kOne21{21}, kBinned22{22};
}  // namespace control

constexpr Field kThreshold{.shift = 0, .width = 16};
constexpr Field kCoefficient{.shift = 0, .width = 12};
constexpr Field kBlend{.shift = 0, .width = 14}, kBlendHigh{.shift = 16, .width = 14};
constexpr Field kUnusedLow{.shift = 0, .width = 11};
constexpr Field kLimit{.shift = 0, .width = 6};
constexpr Field kTailByte{.shift = 0, .width = 8};

using Kernel = int32_t[5][5];

constexpr Kernel kBase = {{-64, 0, 128, 0, -64},
                          {0, 0, 0, 0, 0},
                          {128, 0, 0, 0, 128},
                          {0, 0, 0, 0, 0},
                          {-64, 0, 128, 0, -64}};
constexpr Kernel kUnbinnedPattern = {{11, -31, 11, -31, 11},
                                     {-31, 42, 62, 42, -31},
                                     {11, 62, 0, 62, 11},
                                     {-31, 42, 62, 42, -31},
                                     {11, -31, 11, -31, 11}};
constexpr Kernel kBinnedNarrow = {{6, -46, 33, -15, 6},
                                  {-15, 19, 30, 6, -15},
                                  {33, 92, 0, 30, 33},
                                  {-46, 56, 92, 19, -46},
                                  {6, -46, 33, -15, 6}};
constexpr Kernel kWideUnbinned = {{-64, 0, 128, 0, -64},
                                  {-15, 0, 30, 0, -15},
                                  {128, 0, 0, 0, 128},
                                  {-15, 0, 30, 0, -15},
                                  {-64, 0, 128, 0, -64}};
/// The pattern tables: Ka for one-pixel focus pixels, Kb for wider ones, Kc for kernel 3.
constexpr const Kernel* kKa[2] = {&kUnbinnedPattern, &kBinnedNarrow};
constexpr const Kernel* kKb[2] = {&kUnbinnedPattern, &kBase};
constexpr const Kernel* kKc[2] = {&kWideUnbinned, &kBase};

/// The two 4-bit masks of the control word for 2 × 2 binning, by colour-filter phase.
constexpr uint32_t kBinned2Masks[4][2] = {{11, 7}, {14, 13}, {13, 14}, {7, 11}};

bool Even(int i) { return i % 2 == 0; }

/// The blend of a pattern table, scaled by position gains, with the base table.
void BlendKernel(const Kernel& pattern, const int64_t (&gains)[2][2], int64_t w, Kernel& out) {
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      const int64_t g = gains[r % 2][c % 2];
      const int64_t v =
          rules::Round12(rules::Round12(g * pattern[r][c]) * w + int64_t{kBase[r][c]} * (4096 - w));
      out[r][c] = static_cast<int32_t>(std::clamp<int64_t>(v, -2048, 2047));
    }
  }
}

/// The cells of one colour class of a 5 × 5 kernel.
using ClassTest = bool (*)(int r, int c);

int32_t ClassSum(const Kernel& k, ClassTest in) {
  int32_t sum = 0;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (in(r, c)) sum += k[r][c];
    }
  }
  return sum;
}

struct Cell {
  int r;
  int c;
};

/// Brings a class to sum `target`: an odd excess is first made even by one step at `odd`, then
/// half of it is taken from each of `first` and `second`.
void Restore(Kernel& k, ClassTest in, int32_t target, Cell odd, Cell first, Cell second) {
  int32_t s = ClassSum(k, in) - target;
  if (s % 2 != 0) {
    const int32_t step = s < 1 ? 1 : -1;
    k[odd.r][odd.c] += step;
    s += step;
  }
  k[first.r][first.c] -= s / 2;
  k[second.r][second.c] -= s / 2;
}

void Store(const Kernel& k, uint32_t* words) {
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) words[5 * r + c] = kCoefficient.with(words[5 * r + c], k[r][c]);
  }
}

void StoreIdentity(uint32_t* words) {
  Kernel identity{};
  identity[2][2] = 256;
  Store(identity, words);
}

/// Kernel 1 and, transposed, kernel 4.
void Kernel1(FPC& record, const FPC::Input& in, bool binned, int32_t fpw, int64_t w) {
  const int64_t g = in.wbGainG;
  const int64_t gains[2][2] = {{4096, base::DivideOrZero(4096 * int64_t{in.wbGainR}, g)},
                               {base::DivideOrZero(4096 * int64_t{in.wbGainB}, g), 4096}};
  Kernel k;
  BlendKernel(fpw == 1 ? *kKa[binned] : *kKb[binned], gains, w, k);
  Restore(k, [](int r, int c) { return Even(r) && !Even(c); }, 0, {2, 1}, {2, 1}, {2, 3});
  Restore(k, [](int r, int c) { return !Even(r) && Even(c); }, 0, {3, 2}, {1, 2}, {3, 2});
  k[2][2] += 256 - ClassSum(k, [](int r, int c) { return Even(r) == Even(c); });
  Store(k, record.kernel1);
  Kernel transposed;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) transposed[r][c] = k[c][r];
  }
  Store(transposed, record.kernel4);
}

void Kernel3(FPC& record, const FPC::Input& in, bool binned, int64_t w) {
  const int64_t b = in.wbGainB;
  const int64_t cross = base::DivideOrZero(4096 * int64_t{in.wbGainG}, b);
  const int64_t gains[2][2] = {{4096, cross},
                               {cross, base::DivideOrZero(4096 * int64_t{in.wbGainR}, b)}};
  Kernel k;
  BlendKernel(*kKc[binned], gains, w, k);
  Restore(k, [](int r, int c) { return Even(r) && Even(c); }, 256, {0, 2}, {0, 2}, {4, 2});
  const ClassTest mixed = [](int r, int c) { return Even(r) != Even(c); };
  const Cell oddStep = ClassSum(k, mixed) < 1 ? Cell{3, 2} : Cell{1, 2};
  Restore(k, mixed, 0, oddStep, {1, 2}, {3, 2});
  Restore(k, [](int r, int c) { return !Even(r) && !Even(c); }, 0, {1, 1}, {1, 1}, {3, 3});
  Store(k, record.kernel3);
}

uint32_t ControlWord(uint32_t word, const FPC::Input& in, bool binned, int32_t fpw) {
  const bool on = in.enable != 0;
  word = control::kZero.with(word, false);
  word = control::kOn1.with(word, on);
  word = control::kOn2.with(word, on);
  word = control::kOn9.with(word, on);
  word = control::kOne.with(word, true);
  word = control::kBinned.with(word, binned);
  word = control::kFine5.with(word, !binned && fpw < 2);
  word = control::kFine6.with(word, !binned && fpw < 2);
  word = control::kFive.with(word, 5u);
  uint32_t a = 15, b = 15;
  if (in.binX == 1 && in.binY == 1) {
    a = b = 0;
  } else if (in.binX == 2 && in.binY == 2) {
    a = kBinned2Masks[in.cfaPhase & 3][0];
    b = kBinned2Masks[in.cfaPhase & 3][1];
  }
  word = control::kMaskA.with(word, a);
  word = control::kMaskB.with(word, b);
  word = control::kOne21.with(word, true);
  word = control::kBinned22.with(word, binned);
  return word;
}

void Thresholds(FPC& record, float gain, const NoiseTable& noise) {
  const float r = Clamp01((gain - 1.0F) / 4.0F);
  const float floor = r + (1.0F - r) * 65535.0F;
  for (int j = 0; j < 33; ++j) {
    const float t =
        std::clamp(std::max(2.5F * static_cast<float>(noise[2 * j]) + 0.5F, floor), 0.0F, 65535.0F);
    record.thresholds[j] = kThreshold.with(record.thresholds[j], base::SaturateCast<uint32_t>(t));
  }
}

void WriteAreaList(FPC& record, const Sensor& sensor, const FPC::Input& in) {
  FocusLayout kept{};
  int64_t pixels = 0;
  if (in.areaList != 0 && sensor.descr != nullptr) {
    const FocusLayout& layout = sensor.descr->focusLayout;
    for (int32_t k = 0; k < std::min(layout.count, FocusLayout::kMaxAreas); ++k) {
      const Grid cropped =
          Grid::Crop(layout.areas[k].grid, in.x, in.y, in.x + in.width, in.y + in.height);
      const Grid binned = Grid::Bin(cropped, in.binX, in.binY);
      if (binned.countX == 0 || binned.countY == 0) continue;
      kept.areas[kept.count++] = {layout.areas[k].phase, binned};
      pixels += int64_t{binned.countX} * binned.countY;
    }
    FocusLayout::Sort(kept);
  }
  record.pixelCount = static_cast<uint32_t>(4 * pixels);
  record.areaList = {};
  record.geometry = {};
  const auto outputWidth = static_cast<uint16_t>(base::DivideOrZero(in.width, in.binX));
  const auto outputHeight = static_cast<uint16_t>(base::DivideOrZero(in.height, in.binY));
  record.areaList.outputWidth = outputWidth;
  record.areaList.outputHeight = outputHeight;
  if (record.pixelCount != 0) {
    record.areaList.listWidth = outputWidth;
    record.areaList.listHeight = outputHeight;
    for (int32_t k = 0; k < kept.count; ++k) {
      const FocusLayout::Area& a = kept.areas[k];
      record.areaList.areas[k] = {
          static_cast<uint16_t>(a.phase),        static_cast<uint16_t>(a.grid.originX),
          static_cast<uint16_t>(a.grid.originY), static_cast<uint16_t>(a.grid.countX),
          static_cast<uint16_t>(a.grid.countY),  static_cast<uint16_t>(a.grid.stepX),
          static_cast<uint16_t>(a.grid.stepY)};
    }
  }
  record.geometry = {static_cast<uint16_t>(in.x),     static_cast<uint16_t>(in.y),
                     static_cast<uint16_t>(in.width), static_cast<uint16_t>(in.height),
                     static_cast<uint16_t>(in.binX),  static_cast<uint16_t>(in.binY)};
}

}  // namespace

void FPC::Gen(const Sensor& sensor, const Input& in, const NoiseTable& noise) {
  const bool binned = rules::Binned(in.binX, in.binY);
  const int32_t fpw = rules::FocusPixelWidth(sensor);
  const auto gain = static_cast<float>(in.gain);
  control = ControlWord(control, in, binned, fpw);
  Thresholds(*this, gain, noise);

  // Blend of pattern and base by gain, held back as the gain factors' product grows.
  const double factors = static_cast<double>(in.gainFactor3) * in.gainFactor2 * in.gainFactor1;
  const auto p = static_cast<float>(factors / 16'777'216.0);
  const float fb = Clamp01((16.0F - p) / 8.0F);
  const int64_t w = rules::Round(4096.0F * Clamp01((gain - 10.0F) / 10.0F) * fb);
  Kernel1(*this, in, binned, fpw, w);
  StoreIdentity(kernel2);
  if (fpw == 1) {
    StoreIdentity(kernel3);
  } else {
    Kernel3(*this, in, binned, w);
  }

  const float f = Clamp01((gain - 5.0F) / 5.0F);
  const int32_t mix = rules::Round(8191.0F * (f * fb / 4.0F - (1.0F - f * fb)));
  blend = kBlend.with(blend, std::clamp(mix, -8192, 8191));
  blend = kBlendHigh.with(blend, 0u);
  unused = kUnusedLow.with(unused, 0u);

  uint32_t clip = 0;
  const bool clipped = in.forceClip != 0 || sensor.descr == nullptr || sensor.descr->id <= 5;
  if (clipped) {
    const float r = std::min(gain / 100.0F, 1.0F);
    clip = static_cast<uint32_t>(std::clamp(rules::Round(25.0F * r + 5.0F * (1.0F - r)), 0, 63));
  }
  limit = kLimit.with(limit, clip);
  for (uint32_t& word : tail) word = kTailByte.with(word, 0u);

  WriteAreaList(*this, sensor, in);
}

void FPC::GenBypass() {
  control = base::Bit{1}.with(control, false);
  control = base::Bit{2}.with(control, false);
  pixelCount = 0;
}

}  // namespace PDAF::ISP
