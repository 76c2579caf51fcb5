// The colour-processing steps that compute what they write: the luma sharpening (YSH) defaults and
// its per-frame programming from the frame's gain, the local contrast (LCE) programming, the SBM
// constants and the blend-weight white curve. Arithmetic is in single precision as stated per
// step; every float-to-integer conversion saturates.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPCLRProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"
#include "q6isp/IspEngine/driver/Q8/clr_proc_registers.h"

using namespace clr_reg;

namespace {

constexpr uint32_t kYSHLevelConfig = 0x6C1D4, kYSHGainConfig = 0x6C1E0,
                   kYSHTransferConfig = 0x6C1C8;
constexpr uint32_t kYSHKernel = 0x6C144;
constexpr unsigned kKernelWords = 25, kKernelCentre = 12;
constexpr uint32_t kSBMWeights = 0x6C03C, kSBMReciprocalControl = 0x6C04C;
constexpr uint32_t kLCEKernel = 0x68560, kLCEMode = 0x685C4, kLCEConfig2 = 0x685C8,
                   kLCEGain = 0x685CC;

constexpr std::array<uint16_t, 65> kYSHLevelDefault = [] {
  std::array<uint16_t, 65> level{};
  for (unsigned i = 0; i < level.size(); ++i) level[i] = i <= 28 ? 4096 : 410;
  level[29] = 3174;
  level[30] = 2253;
  level[31] = 1331;
  return level;
}();

constexpr std::array<uint16_t, 65> kYSHLumaGain = [] {
  constexpr uint16_t kFall[] = {4088, 4064, 4026, 3975, 3912, 3840, 3759, 3671,
                                3578, 3480, 3379, 3277, 3175, 3074, 2976, 2882,
                                2794, 2714, 2641, 2579, 2528, 2490, 2466};
  std::array<uint16_t, 65> gain{};
  for (unsigned i = 0; i < gain.size(); ++i) gain[i] = i <= 24 ? 4096 : 2458;
  for (unsigned i = 0; i < std::size(kFall); ++i) gain[25 + i] = kFall[i];
  return gain;
}();

/// The transfer curve, odd about entry 64: C[64 - n] = -C[64 + n].
constexpr std::array<int16_t, 129> kYSHTransfer = [] {
  constexpr int16_t kUpper[] = {
      256,   567,   917,   1292,  1682,  2074,  2456,  2816,  3161,  3506,  3849,  4193,  4535,
      4877,  5218,  5559,  5899,  6238,  6576,  6913,  7249,  7585,  7919,  8253,  8585,  8917,
      9247,  9577,  9905,  10232, 10558, 10883, 11207, 11529, 11850, 12170, 12489, 12806, 13121,
      13436, 13749, 14060, 14370, 14678, 14985, 15290, 15594, 15896, 16196, 16494, 16791, 17086,
      17380, 17671, 17961, 18249, 18534, 18818, 19100, 19380, 19658, 19934, 20208, 20480};
  static_assert(std::size(kUpper) == 64);
  std::array<int16_t, 129> curve{};
  for (unsigned n = 1; n <= 64; ++n) {
    curve[64 + n] = kUpper[n - 1];
    curve[64 - n] = static_cast<int16_t>(-kUpper[n - 1]);
  }
  return curve;
}();

constexpr uint32_t kSBMReciprocals[] = {65536, 17476, 10082, 7085, 5461, 10486, 7282, 5578, 4520,
                                        5699,  4599,  3855,  3913, 3361, 2979,  7490, 5699, 4599,
                                        3855,  4681,  3913,  3361, 3404, 2979,  2675, 3972, 3404,
                                        2979,  3013,  2675,  2427, 2703, 2427,  2222, 2048};
static_assert(std::size(kSBMReciprocals) == 35);

struct BreakPoints {
  std::span<const float> x;
  std::span<const float> y;
};
constexpr float kTableAX[] = {1, 2, 4, 16, 31, 64}, kTableAY[] = {1, 1, 0.6f, 0.2f, 0.075f, 0.075f};
constexpr float kTableBX[] = {1, 8, 64, 512, 4096}, kTableBY[] = {1, 0.75f, 0.5f, 0.25f, 0.25f};
constexpr BreakPoints kTableA{kTableAX, kTableAY}, kTableB{kTableBX, kTableBY};

/// Linear between break points; the end segments extend beyond the first and the last.
float Interpolate(float x, const BreakPoints& table) {
  const size_t n = table.x.size();
  size_t k = n - 1;
  for (size_t i = 1; i < n; ++i) {
    if (table.x[i] >= x) {
      k = i;
      break;
    }
  }
  const size_t j = k - 1;
  return table.y[j] + (table.y[k] - table.y[j]) * (x - table.x[j]) / (table.x[k] - table.x[j]);
}

/// The 5 x 5 kernel's weight at distance class D = (dx^2 + dy^2) / 2.
struct KernelWeights {
  int32_t half, one, two, twoAndHalf, four;
};

KernelWeights SpatialWeights(float r) {
  const float sigma = r < 0.5f ? 0.425f : 0.85f * r;
  const float sigmaSquared = sigma * sigma;
  const float distances[] = {0.5f, 1.0f, 2.0f, 2.5f, 4.0f};
  float e[5];
  float m = 0.0f;
  for (unsigned i = 0; i < 5; ++i) {
    e[i] = std::exp(-distances[i] / sigmaSquared);
    m = std::max(m, e[i]);
  }
  const auto weight = [m](float value) {
    return base::SaturateCast<int32_t>(std::round(value * 64.0f / m));
  };
  return {weight(e[0]), weight(e[1]), weight(e[2]), weight(e[3]), weight(e[4])};
}

/// The level words: a numerator from the noise value N (with N scaling), over a divisor that
/// grows with the spread r from 0.01 at r = 0.5 to 1 at r = 1.
uint32_t SharpeningLevel(float r, float n, bool nScaling) {
  const float numerator =
      nScaling ? std::round(static_cast<float>(256.0 / (std::sqrt(n) * 1.875))) : 256.0f;
  const float d = r <= 0.5f ? 0.01f : r >= 1.0f ? 1.0f : (r - 0.5f) * 0.99f * 2.0f + 0.01f;
  return base::SaturateCast<uint16_t>(std::round(numerator / d) + 0.5f);
}

/// The 5 x 5 kernel words, row-major: 0x100 with the weight of distance class
/// D = (dx^2 + dy^2) / 2 in the low byte; the centre weighs 0.
std::array<uint32_t, kKernelWords> SpatialKernel(float r) {
  const KernelWeights w = SpatialWeights(r);
  const int32_t weights[kKernelWords] = {
      w.four,       w.twoAndHalf, w.two,  w.twoAndHalf, w.four,        //
      w.twoAndHalf, w.one,        w.half, w.one,        w.twoAndHalf,  //
      w.two,        w.half,       0,      w.half,       w.two,         //
      w.twoAndHalf, w.one,        w.half, w.one,        w.twoAndHalf,  //
      w.four,       w.twoAndHalf, w.two,  w.twoAndHalf, w.four};
  static_assert(kKernelCentre == 12);
  std::array<uint32_t, kKernelWords> words;
  for (unsigned k = 0; k < kKernelWords; ++k) {
    words[k] = 0x100 | (static_cast<uint32_t>(weights[k]) & 0xFF);
  }
  return words;
}

/// The transfer curve scaled by the curve gain, each entry clamped to [-65536, 65535].
std::array<uint32_t, kYSHTransfer.size()> TransferCurve(float gain) {
  std::array<uint32_t, kYSHTransfer.size()> curve;
  for (unsigned i = 0; i < curve.size(); ++i) {
    const float v =
        std::clamp(std::round(gain * static_cast<float>(kYSHTransfer[i])), -65536.0f, 65535.0f);
    curve[i] = static_cast<uint32_t>(base::SaturateCast<int32_t>(v));
  }
  return curve;
}

/// The LCE gain: the 16-bit field of the mode word and K, bits 16-25 of the gain word.
struct ContrastGain {
  uint32_t field;
  uint32_t k;
};

/// From the frame's gain g: (g - 1) in 6.10 fixed point, 0x2000 above 8; K = 16.
ContrastGain GainFromFields(float g) {
  const float v = std::max(g - 1.0f, 0.0f);
  const uint32_t field =
      v > 8.0f ? 0x2000 : base::SaturateCast<uint32_t>(v * 1024.0f + 0.5f) & 0xFFFF;
  return {field, 16};
}

/// From table B at the frame's gain and the strength; the field stays 0.
ContrastGain GainFromTable(float g, uint8_t strength) {
  const float y = Interpolate(g, kTableB);
  const int32_t k = base::SaturateCast<int32_t>(
      static_cast<float>(strength) * 0.0078125f * y * 0.25f * 64.0f + 0.5f);
  return {0, static_cast<uint32_t>(k) & 0x3FF};
}

constexpr std::array<uint32_t, 65> kLCEGainCurve = [] {
  std::array<uint32_t, 65> curve{};
  curve.fill(1);
  return curve;
}();

}  // namespace

void CISPCLRProcDrvQ8::YSHInit() {
  ShadowRegisters regs = Registers();
  regs.Write(kYSHMode, 0x000B'0000);
  regs.Write(kYSHMode2, 0);
  regs.WriteTable(kTableYSHLevel, kYSHLevelDefault.data(), kYSHLevelDefault.size());
  regs.Merge(kYSHLevelConfig, 0x3, 1);
  for (unsigned i = 0; i < kYSHLevelWords; ++i) regs.Write(kYSHLevels + 4 * i, 256);
}

void CISPCLRProcDrvQ8::SBMConfig(uint16_t, uint16_t, uint32_t, uint32_t, bool, bool) {
  ShadowRegisters regs = Registers();
  regs.Touch(kSBMControl);
  constexpr uint32_t kWeights[] = {1, 12, 22, 32};
  for (unsigned i = 0; i < std::size(kWeights); ++i) regs.Write(kSBMWeights + 4 * i, kWeights[i]);
  regs.Merge(kSBMReciprocalControl, 0x3F, 0);
  regs.WriteTable(kTableSBMReciprocal, kSBMReciprocals, std::size(kSBMReciprocals));
}

void CISPCLRProcDrvQ8::BlendWeightWhiteLUTSet() {
  for (unsigned i = 0; i < kBlendWeightEntries; ++i) {
    const float base = static_cast<float>(128 - static_cast<int>(i)) * 0.0078125f;
    blendWeightWhite_[i] = base::SaturateCast<int32_t>(std::pow(base, 1.4f) * 32768.0f);
  }
}

void CISPCLRProcDrvQ8::YSHProcess(q6isp::sMetaData*, uint8_t strength, uint32_t gainWord, uint32_t,
                                  uint16_t, uint32_t, uint32_t, bool, bool, uint16_t spreadWord,
                                  bool, float n, float, bool nScaling, bool, bool tableA) {
  ShadowRegisters regs = Registers();
  const float r = static_cast<float>(spreadWord) / 256.0f;
  const uint32_t level = SharpeningLevel(r, n, nScaling);
  for (unsigned i = 0; i < kYSHLevelWords; ++i) regs.Write(kYSHLevels + 4 * i, level);
  regs.WriteTable(kTableYSHLumaGain, kYSHLumaGain.data(), kYSHLumaGain.size());
  regs.Merge(kYSHGainConfig, 0x3, 0);

  const float y = Interpolate(static_cast<float>(gainWord) / 256.0f, tableA ? kTableA : kTableB);
  // Bits 2-4 set, bit 6 with table B; the bypass (bit 0) and bits 1, 6 and 7 cleared first.
  uint32_t control = regs.Read(kYSHControl) & ~0xDFu;
  control |= 1u << 2 | 1u << 3 | 1u << 4 | (tableA ? 0u : 1u << 6);
  regs.Write(kYSHControl, control);
  regs.Write(kYSHMode, 0x000B'0000);

  const std::array<uint32_t, kKernelWords> kernel = SpatialKernel(r);
  for (unsigned k = 0; k < kKernelWords; ++k) regs.Write(kYSHKernel + 4 * k, kernel[k]);

  const float gain =
      ((r - 0.25f) * 0.6f / 0.75f + 0.4f) * y * static_cast<float>(strength) * 0.0078125f;
  const std::array<uint32_t, kYSHTransfer.size()> transfer = TransferCurve(gain);
  regs.WriteTable(kTableYSHTransfer, transfer.data(), transfer.size());
  regs.Merge(kYSHTransferConfig, 0x3, 0x3);
}

void CISPCLRProcDrvQ8::LCEProcess(uint8_t strength, uint16_t a, uint16_t b, uint16_t c, float,
                                  float, bool, bool mode, bool gainFields) {
  ShadowRegisters regs = Registers();
  const float g = (static_cast<float>(a) / 256.0f) * (static_cast<float>(b) / 256.0f) *
                  (static_cast<float>(c) / 256.0f);
  regs.Merge(kLCEControl, 0x7, 0);
  for (unsigned k = 0; k < kKernelWords; ++k) {
    regs.Write(kLCEKernel + 4 * k, k == kKernelCentre ? 0 : 64);
  }
  const ContrastGain contrast = gainFields ? GainFromFields(g) : GainFromTable(g, strength);
  regs.Write(kLCEMode,
             (regs.Read(kLCEMode) & ~0xF'FFFFu) | (mode ? 0xBu : 0x6u) << 16 | contrast.field);
  regs.Merge(kLCEConfig2, 0x7FFF, 0);
  regs.Write(kLCEGain, (regs.Read(kLCEGain) & ~0x03FF'03FFu) | contrast.k << 16);
  regs.WriteTable(kTableLCEGain, kLCEGainCurve.data(), kLCEGainCurve.size());
}
