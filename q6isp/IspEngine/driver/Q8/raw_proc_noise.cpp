// The raw noise filter (RNF), the multi-band noise reduction (MBNR) and the SBS unit of the raw
// processing driver. RNFProcess computes the kernels, noise tables and the RNF register image
// into the driver; RNFApply writes them with the radial gain curves of the later blocks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/driver/Q8/CISPRawProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/frame_noise_inputs.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

namespace rnf {
// kGroupA to kGroupD and kWeights are runs of 14 words that follow one another without gaps up to
// kLevels.
constexpr uint32_t kControl = 0x44034, kBypassThresholds = 0x44040, kOpticalCentre = 0x44050,
                   kBinning = 0x4405C, kKernelLevels = 0x440A4, kCentresA = 0x440D4,
                   kZeros = 0x440F4, kCentresB = 0x44114, kGains = 0x4413C, kLevels = 0x44264,
                   kGainSlope = 0x44268, kSelect = 0x4426C, kParamsA = 0x44270, kParamsB = 0x44274,
                   kParamsC = 0x44278, kParamsD = 0x4427C, kGroupA = 0x4414C, kGroupB = 0x44184,
                   kGroupC = 0x441BC, kGroupD = 0x441F4, kWeights = 0x4422C;
constexpr uint32_t kRadialTable = 0x40, kNoiseTable = 0x41;
/// The tables that take the scaled radial curve, in the order they are written.
constexpr uint32_t kScaledRadialTables[] = {0x4A, 0x51, 0x64, 0x6A, 0x68};
// The value of 1.0 in the radial gain curves, which have 12 fraction bits.
constexpr uint32_t kOne = 0x1000;
/// 1.25 in 16.16.
constexpr double kLevelScale = 81920;
}  // namespace rnf

namespace mbnr {
constexpr uint32_t kControl = 0x4CBD0, kGate = 0x4CBD8, kGateZero = 0x4CBDC,
                   kNFCoefficients = 0x4CBE0, kOpticalCentre = 0x4CC10, kBinning = 0x4CC14,
                   kInvStdTable = 0x50;
}  // namespace mbnr

namespace sbs {
constexpr uint32_t kBypassA = 0x4CBA8, kControl = 0x4CC68, kThirds = 0x4CC6C, kThird1024 = 0x4CC70,
                   kSteps = 0x4CC74, kTablePort = 0x4CC84, kNormTable = 0x52;
constexpr uint32_t kNormalisation[35] = {65536, 17476, 10082, 7085, 5461, 10486, 7282, 5578, 4520,
                                         5699,  4599,  3855,  3913, 3361, 2979,  7490, 5699, 4599,
                                         3855,  4681,  3913,  3361, 3404, 2979,  2675, 3972, 3404,
                                         2979,  3013,  2675,  2427, 2703, 2427,  2222, 2048};
}  // namespace sbs

// The low half holds the horizontal value and the high half the vertical one: Binning(1, 0) is
// 0x003F'007F.
constexpr uint32_t Binning(uint8_t h, uint8_t v) {
  return (h != 0 ? 0x7Fu : 0x3Fu) | (v != 0 ? 0x7Fu : 0x3Fu) << 16;
}

/// The level factor through (1, 1.0), (8, 0.75), (64, 0.5), (512, 0.25), (4096, 0.25); beyond
/// the ends the first or last segment continues.
float LevelFactor(float x) {
  static constexpr float kX[] = {1, 8, 64, 512, 4096}, kY[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.25f};
  // Segment 3 is the default, so any x above 512 lands on the flat 0.25 stretch. Below 1 the first
  // segment is extended and the factor rises slightly above 1.0. Within it, x = 4.5 gives t = 0.5
  // and a factor of 0.875.
  unsigned segment = 3;
  for (unsigned s = 0; s < 3; ++s) {
    if (kX[s + 1] >= x) {
      segment = s;
      break;
    }
  }
  const float t = (x - kX[segment]) / (kX[segment + 1] - kX[segment]);
  return kY[segment] + t * (kY[segment + 1] - kY[segment]);
}

/// Algorithm control's process-wide coefficient calculator, of this generation's class; created
/// on first use.
AlgoMiscQ8& Calculator() {
  // The cast is unchecked, so the instance must be an AlgoMiscQ8. SetPictureSize uses the same
  // shared instance.
  if (AlgoMisc::mpInstance == nullptr) AlgoMisc::CreateInstance();
  return *static_cast<AlgoMiscQ8*>(AlgoMisc::mpInstance);
}

}  // namespace

void CISPRawProcDrvQ8::RNFBypass(bool bypass) { regs_.SetBit(rnf::kControl, 0, bypass); }

bool CISPRawProcDrvQ8::IsRNFBypass() { return regs_.Bit(rnf::kControl, 0); }

void CISPRawProcDrvQ8::RNFConfig(bool a, bool b, bool c, bool d) {
  // The four flags take bits 1-4, bits 6 and 7 are always set and bit 5 is cleared; bit 0 is left
  // to RNFBypass. Flags a and c alone give 0xCA.
  const uint32_t flags = uint32_t{a} << 1 | uint32_t{b} << 2 | uint32_t{c} << 3 | uint32_t{d} << 4;
  regs_.Merge(rnf::kControl, 0xFE, flags | 3u << 6);
}

void CISPRawProcDrvQ8::RNFBypassThresholdSet(uint16_t t1, uint16_t t2, uint16_t t3, uint16_t t4) {
  // The registers take the thresholds with each pair swapped.
  const uint16_t order[] = {t2, t1, t4, t3};
  for (unsigned k = 0; k < 4; ++k) regs_.Merge(rnf::kBypassThresholds + 4 * k, 0xFFFF, order[k]);
}

void CISPRawProcDrvQ8::RNFBinningModeSet(uint8_t h, uint8_t v) {
  regs_.Write(rnf::kBinning, Binning(h, v));
}

void CISPRawProcDrvQ8::MBNRBinningModeSet(uint8_t h, uint8_t v) {
  regs_.Write(mbnr::kBinning, Binning(h, v));
}

void CISPRawProcDrvQ8::RNFOptCenterSet(uint16_t x, uint16_t y) {
  regs_.Merge(rnf::kOpticalCentre, 0x3FFF'3FFF, (x & 0x3FFFu) | (y & 0x3FFFu) << 16);
}

void CISPRawProcDrvQ8::MBNROptCenterSet(uint16_t x, uint16_t y) {
  regs_.Merge(mbnr::kOpticalCentre, 0x3FFF'3FFF, (x & 0x3FFFu) | (y & 0x3FFFu) << 16);
}

// Also resets the binning word to its unbinned value in both directions, so RNFBinningModeSet has
// to come after this call for its setting to last.
void CISPRawProcDrvQ8::RNFRadiusScaleSet(uint16_t scale) {
  regs_.Merge(rnf::kControl, 0x700, uint32_t{scale} << 8);
  regs_.Write(rnf::kBinning, 0x003F'003F);
}

// Writes the table directly and leaves radialGains_ alone; the next RNFApply overwrites it with
// the inverse curve computed from radialGains_.
void CISPRawProcDrvQ8::RNFRadialGainsSet(const uint16_t* gains) {
  regs_.WriteTable(rnf::kRadialTable, gains, kRadialGains);
}

// Keeps the base curve in the driver without touching the registers. WriteRadialCurves scales it,
// so it must be set before RNFApply.
void CISPRawProcDrvQ8::RNFRadialGainsInit(const uint16_t* gains) {
  std::copy_n(gains, kRadialGains, radialGains_.begin());
}

// Reads the table back, so after RNFApply it returns the inverse of the scaled curve, not the one
// given to RNFRadialGainsInit.
void CISPRawProcDrvQ8::RNFRadialGainsGet(uint16_t* gains) {
  regs_.ReadTable(rnf::kRadialTable, gains, kRadialGains);
}

void CISPRawProcDrvQ8::GetSTSParam(sRNFSTSParam* out) { *out = sts_; }

// Prepares kernels_, noiseTables_ and sts_ for RNFApply, which must follow to load them. The
// kernel registers are written here already. Strength 0 skips the tuning data and the noise model,
// but the defaults and kernel registers are still produced.
void CISPRawProcDrvQ8::RNFProcess(uint32_t sensorId, bool noiseFlag, uint8_t strength, uint16_t,
                                  uint16_t gain1, uint16_t gain2, uint32_t gain3,
                                  uint16_t exposureWord, uint32_t, const uint16_t* colourGains,
                                  uint32_t, uint32_t noiseWord5, bool modeFlag, bool processingFlag,
                                  uint16_t noiseWord1, bool, bool, uint32_t, bool,
                                  bool fixedScale) {
  // Each gain has 256 as 1.0, so three unit gains give 2^24 >> 16 = 256. Two 16-bit factors and
  // one 32-bit factor just fit the 64-bit product.
  const auto totalGain = static_cast<uint32_t>((uint64_t{gain1} * gain2 * gain3) >> 16);
  if (strength == 0) {
    for (auto& kernel : kernels_) {
      kernel.fill(0);
      // A kernel with nothing but its centre tap passes the sample through, and the zero noise
      // tables go with it.
      kernel[4] = 0x3F;
    }
    for (auto& table : noiseTables_) table.fill(0);
  } else {
    float weight = 1.0f;
    if (CTuningParamService::instance != nullptr) {
      const sRNFSettings* settings =
          CTuningParamService::instance->TuningParamsByID(sensorId)->RNFSettings();
      uint32_t sigma;
      // The first four bytes of the settings hold sigma in 16.16; copying them avoids an unaligned
      // or aliased read.
      std::memcpy(&sigma, settings->bytes, sizeof(sigma));
      const float s = static_cast<float>(sigma) / 65536.0f;
      // The exponent weight is 1 / sigma squared: sigma 2.0 gives 0.25, a wider kernel. Without a
      // tuning service the weight stays 1.0, which equals sigma 1.0.
      weight = 1.0f / (s * s);
    }
    StoreKernels(weight);

    // Plane scales in 20.12; a zero reference gain leaves the scaled planes at 0.
    auto planeScale = [&](uint16_t gain) {
      if (colourGains[1] == 0) return 0u;
      // A colour gain of 1024 against a reference of 256 gives sqrt(4) x 4096 = 8192, or 2.0. The
      // reference plane itself is fixed at 4096.
      return base::SaturateCast<uint32_t>(std::sqrt(static_cast<float>(gain) / colourGains[1]) *
                                          4096.0f);
    };
    const uint32_t scales[3] = {planeScale(colourGains[0]), 4096, planeScale(colourGains[2])};

    // Stays all zero without a noise model, and the noise tables then come out as 0.
    std::array<uint32_t, 33> std{};
    if (CNoiseModel::instance != nullptr) {
      const auto scaledExposure = base::SaturateCast<uint16_t>(
          std::round(static_cast<float>(exposureWord) * gain2 / 256.0f));
      CNoiseModel::instance->GetStdTableByID(sensorId, false, noiseFlag, processingFlag, modeFlag,
                                             false, noiseWord1, gain1, scaledExposure, exposureWord,
                                             static_cast<uint16_t>(noiseWord5),
                                             frame_noise::kRawLevels, 33, std.data(), false);
    }
    // The table scale falls as the total gain rises, unless fixedScale holds it at 1.0.
    const float y = fixedScale ? 1.0f : LevelFactor(static_cast<float>(totalGain) / 256.0f);
    const auto factor = static_cast<uint32_t>(base::SaturateCast<int32_t>(y * rnf::kLevelScale));
    // Strength 128 makes strength x 512 equal to 1.0 in 16.16, so the scale is then the factor
    // itself: 81920 at a level factor of 1.0 and 40960 at 0.5.
    const auto scale = static_cast<uint32_t>((uint64_t{strength} * 512 * factor) >> 16);
    StoreNoiseTables(std.data(), scale, scales);
  }
  StoreSTSDefaults(totalGain);
  WriteRNFKernelRegisters();
}

// Builds a 3 x 3 Gaussian: edges lie at squared distance 1 and get exp(-weight / 2), corners at
// squared distance 2 and get exp(-weight). For weight 1.0 the taps are 63 in the centre, 38 on the
// edges and 23 in the corners. All four levels receive the same kernel.
void CISPRawProcDrvQ8::StoreKernels(float weight) {
  std::array<float, 9> w{};
  const float corner = std::trunc(63.0f * std::exp(-weight));
  const float edge = std::trunc(63.0f * std::exp(-weight / 2.0f));
  for (unsigned i : {0u, 2u, 6u, 8u}) w[i] = corner;
  for (unsigned i : {1u, 3u, 5u, 7u}) w[i] = edge;
  w[4] = 63.0f;
  // The centre tap keeps this at 63 or more, so the division below cannot be by zero.
  const float largest = std::max(0.0f, *std::max_element(w.begin(), w.end()));
  std::array<int32_t, 9> kernel{};
  for (unsigned i = 0; i < 9; ++i)
    kernel[i] = base::SaturateCast<int32_t>(std::trunc(w[i] * 63.0f / largest + 0.499f));
  kernels_.fill(kernel);
}

// Each stage is kept to 32 bits, as the hardware's table expects.
void CISPRawProcDrvQ8::StoreNoiseTables(const uint32_t* std, uint32_t scale,
                                        const uint32_t* planeScales) {
  const uint32_t k0 = planeScales[0], k1 = planeScales[1], k2 = planeScales[2];
  // Tables 0 and 3 take the reference plane's scale, table 1 that of colour gain 0 and table 2
  // that of colour gain 2.
  const uint32_t tableScale[4] = {k1, k0, k2, k1};
  for (unsigned t = 0; t < 4; ++t) {
    for (unsigned i = 0; i < 33; ++i) {
      // The 20.12 scale is applied in 64 bits before the cut to 32; a scale of 4096 leaves the
      // deviation unchanged.
      const auto e = static_cast<uint32_t>((uint64_t{std[i]} * tableScale[t]) >> 12);
      const uint32_t first = (e * scale + 0x8000u) >> 16;
      noiseTables_[t][i] = (first + 0x8000u) >> 16;
    }
  }
}

void CISPRawProcDrvQ8::StoreSTSDefaults(uint32_t totalGain) {
  sRNFSTSParam& s = sts_;
  // Clears the whole structure first, so thrA, thrB, thrC, shiftD, wA and the selectors, which are
  // not assigned below, end up 0.
  s = {};
  std::fill(std::begin(s.gainA), std::end(s.gainA), 0x20);
  std::fill(std::begin(s.gainB), std::end(s.gainB), 0x20);
  s.lvl[0] = 0x33, s.lvl[1] = 0x33, s.lvl[2] = 0x34;
  std::fill(std::begin(s.thrD), std::end(s.thrD), 0x1FFF);
  std::fill(std::begin(s.shiftB), std::end(s.shiftB), 1);
  std::fill(std::begin(s.shiftC), std::end(s.shiftC), 1);
  std::fill(std::begin(s.wB), std::end(s.wB), 0x40);
  std::fill(std::begin(s.wC), std::end(s.wC), 0x40);
  s.p0 = 0x100, s.p1 = 0x100, s.p2 = 0;
  s.p3 = 0x400, s.p4 = 0x100, s.p5 = 0x100;
  s.p6 = 0, s.p7 = 0;
  s.p8 = 0x100, s.p9 = 0x100;
  s.p10 = 0;
  // A gain below 1.0 wraps to a large difference and so takes the value of the largest gains.
  const uint32_t difference = totalGain - 256;
  // Dividing by 24 maps a difference of 0 to 6143 onto 0 to 255, and 6144 continues at 256, so the
  // cap causes no jump.
  const uint32_t u = difference >= 6144 ? 256 : difference / 24;
  // Falls linearly with the gain: 256 at a total gain of 256, 217 at 3328 (u = 128), and 179 from
  // 6400 upwards.
  s.gainSlope = static_cast<uint16_t>((0x100000 - 1229 * u) >> 12);
}

// Reads one centre, one edge and one corner tap of level 0 and repeats them. That is enough
// because both branches of RNFProcess make symmetric kernels that are equal on all four levels; a
// directional or per-level kernel would not be represented here.
void CISPRawProcDrvQ8::WriteRNFKernelRegisters() {
  const std::array<int32_t, 9>& kernel = kernels_[0];
  const auto centre = static_cast<uint32_t>(kernel[4]) & 0x3F;
  const auto edge = static_cast<uint32_t>(kernel[1]) & 0x3F;
  const auto corner = static_cast<uint32_t>(kernel[0]) & 0x3F;
  // Four groups of three words, 12 bytes apart, in the order centre, edge, corner.
  for (unsigned i = 0; i < 4; ++i) {
    regs_.Write(rnf::kKernelLevels + 12 * i, centre);
    regs_.Write(rnf::kKernelLevels + 12 * i + 4, edge);
    regs_.Write(rnf::kKernelLevels + 12 * i + 8, corner);
  }
  for (unsigned i = 0; i < 8; ++i) {
    regs_.Write(rnf::kCentresA + 4 * i, centre);
    regs_.Write(rnf::kZeros + 4 * i, 0);
    regs_.Write(rnf::kCentresB + 4 * i, centre);
  }
  static constexpr uint32_t kFixed[][2] = {
      {0x44088, 0x000A'0000}, {0x44084, 0x1000},      {0x44080, 0},
      {0x4409C, 0x000A'0000}, {0x440A0, 0x000A'0000}, {0x4408C, 0x0008'0000},
      {0x44090, 0x0008'0000}, {0x44094, 0x000A'0000}, {0x44098, 0x000A'0000},
      {0x44060, 0},           {0x44068, 0},           {0x44070, 0},
      {0x44078, 0},           {0x44064, 0x3E00},      {0x4406C, 0x3E00},
      {0x44074, 0x0200'0200}, {0x4407C, 0},
  };
  for (const auto& pair : kFixed) regs_.Write(pair[0], pair[1]);
}

// Loads what RNFProcess left in the driver, so that call and RNFRadialGainsInit have to come
// first. The noise tables are numbered from 1 in the last WriteTable argument, while the kernels
// count from 0.
void CISPRawProcDrvQ8::RNFApply(bool boost, uint8_t strength) {
  for (uint32_t level = 0; level < 4; ++level) {
    RNFCoefficientsSet(level, kernels_[level].data());
    regs_.WriteTable(rnf::kNoiseTable, noiseTables_[level].data(), 33, level + 1);
  }
  WriteRadialCurves(strength);
  WriteSTSParam(boost);
}

// Stretches or flattens the stored radial curve around 1.0 according to strength, gives the result
// to the five later tables, and loads its reciprocal into the noise filter's own radial table. At
// strength 0 both curves are flat at 1.0.
void CISPRawProcDrvQ8::WriteRadialCurves(uint8_t strength) {
  // A 16.16 factor in which strength 128 means 1.25: 160 x 512 = 81920. Strength 64 gives 40960.
  const uint32_t k =
      base::SaturateCast<uint32_t>(std::trunc(strength / 128.0f * 160.0f + 0.5f)) * 512;
  std::array<uint16_t, kRadialGains> scaled{};
  for (unsigned i = 0; i < kRadialGains; ++i) {
    // The distance from 1.0 is scaled separately on each side to keep the unsigned difference
    // positive. With k = 81920, a gain of 6144 becomes 4096 + 2560 = 6656 and a gain of 2048
    // becomes 1536.
    const uint32_t r = radialGains_[i];
    // The products wrap at 32 bits, as the hardware's do.
    const uint32_t out = r > rnf::kOne ? rnf::kOne + (((r - rnf::kOne) * k) >> 16)
                                       : rnf::kOne - (((rnf::kOne - r) * k) >> 16);
    scaled[i] = static_cast<uint16_t>(out);
  }
  for (uint32_t table : rnf::kScaledRadialTables)
    regs_.WriteTable(table, scaled.data(), kRadialGains);
  std::array<uint16_t, kRadialGains> inverse{};
  for (unsigned i = 0; i < kRadialGains; ++i) {
    // Reciprocal with 4096 as 1.0: 6656 gives 2520. A zero entry is replaced by 1.0 to avoid the
    // division, and values of 256 or less would exceed 16 bits without the saturating cast.
    inverse[i] = scaled[i] == 0
                     ? rnf::kOne
                     : base::SaturateCast<uint16_t>(std::trunc(4096.0f / scaled[i] * 4096.0f));
  }
  RNFRadialGainsSet(inverse.data());
}

// Packs sts_ into the registers, cutting each value to its field width so that it cannot spill
// into a neighbour. The boost affects gainA and gainB and nothing else.
void CISPRawProcDrvQ8::WriteSTSParam(bool boost) {
  const sRNFSTSParam& s = sts_;
  const float m = boost ? 1.5f : 1.0f;
  // Rounds to nearest: the default 0x20 becomes 48 with the boost. The mask keeps eight bits, so a
  // boosted value has to be 170 or less to be stored whole.
  auto scaled = [m](uint8_t v) { return static_cast<uint32_t>(std::trunc(m * v + 0.5f)) & 0xFF; };
  for (unsigned j = 0; j < 4; ++j)
    regs_.Write(rnf::kGains + 4 * j, scaled(s.gainA[j]) | scaled(s.gainB[j]) << 16);
  regs_.Write(rnf::kLevels,
              (s.lvl[0] & 0x1FFu) | (s.lvl[1] & 0x1FFu) << 10 | (s.lvl[2] & 0x1FFu) << 20);
  for (unsigned i = 0; i < 14; ++i) regs_.Write(rnf::kGroupA + 4 * i, s.thrA[i] & 0x1FFFu);
  regs_.Write(rnf::kSelect, (s.selA & 0xFu) | (s.selB & 0xFu) << 8);
  // Groups B to D share one word layout, a 13-bit threshold with a three-bit shift above it; group
  // A has thresholds alone. The defaults give 0x2000 in groups B and C and 0x1FFF in group D.
  const struct {
    uint32_t first;
    const uint16_t* threshold;
    const uint8_t* shift;
  } groups[] = {{rnf::kGroupB, s.thrB, s.shiftB},
                {rnf::kGroupC, s.thrC, s.shiftC},
                {rnf::kGroupD, s.thrD, s.shiftD}};
  for (const auto& group : groups) {
    for (unsigned i = 0; i < 14; ++i) {
      regs_.Write(group.first + 4 * i, (group.threshold[i] & 0x1FFFu) | (group.shift[i] & 7u)
                                                                            << 13);
    }
  }
  for (unsigned i = 0; i < 14; ++i) {
    // Fields start at bits 0, 10 and 20. The default weights, 0 for wA and 0x40 for wB and wC,
    // give 0x0401'0000.
    regs_.Write(rnf::kWeights + 4 * i,
                (s.wA[i] & 0x7Fu) | (s.wB[i] & 0xFFu) << 10 | (s.wC[i] & 0x7Fu) << 20);
  }
  // The fields are not in the order of the member numbers: p1 is lowest, then p2, with p0 on top.
  regs_.Write(rnf::kParamsA, (s.p1 & 0x3FFu) | (s.p2 & 0x1FFu) << 10 | (s.p0 & 0x3FFu) << 20);
  regs_.Write(rnf::kParamsB, (s.p3 & 0xFFFu) | (s.p4 & 0x3FFu) << 12 | (s.p5 & 0x3FFu) << 22);
  regs_.Write(rnf::kParamsD, (s.p6 & 0xFFFu) | (s.p7 & 7u) << 13);
  regs_.Write(rnf::kParamsC, (s.p8 & 0x1FFu) | (s.p9 & 0x1FFu) << 10);
  regs_.Write(rnf::kGainSlope, (s.p10 & 0x3FFu) | (s.gainSlope & 0x3FFu) << 16);
}

// Bit 1 of the SBS control register follows the inverse of this bypass. SBSSetup writes the same
// bit from its sbsMode argument, so the later of the two calls decides it.
void CISPRawProcDrvQ8::MBNRBypass(bool bypass) {
  regs_.SetBit(mbnr::kControl, 0, bypass);
  regs_.SetBit(sbs::kControl, 1, !bypass);
}

void CISPRawProcDrvQ8::MBNRSetup(uint16_t mode, bool, bool) {
  // Bits 0-5 are rebuilt, with the mode in bits 3-5, and bit 0 comes out clear. Setup therefore
  // ends a bypass, and MBNRBypass(true) has to follow it to take effect. Mode 2 puts 0x396 into
  // the word.
  regs_.Write(mbnr::kControl, (regs_.Read(mbnr::kControl) & ~0x3Fu) | (mode & 7u) << 3 | 0x386);
}

// Stores the first three values of a as six-bit two's complement, so -1 becomes 0x3F; the second
// array is not used. Call this before MBNRConfig, which reads the first coefficient back from its
// register.
void CISPRawProcDrvQ8::MBNRNFCoeffSet(const int8_t* a, const int8_t*) {
  for (unsigned i = 0; i < 3; ++i)
    regs_.Write(mbnr::kNFCoefficients + 4 * i, static_cast<uint8_t>(a[i]) & 0x3Fu);
}

// Writes the gate and fixed words, turns the frame's noise deviations into the inverse table, and
// finally fills the level words that combine the gate with the first coefficient. table1 and
// table2 are handed on to the calculator.
void CISPRawProcDrvQ8::MBNRConfig(const q6isp::sMetaData* md, uint8_t mbnrMode, uint8_t keepGate,
                                  uint16_t* table1, int16_t* table2, float noiseScale,
                                  float gainDivisor, uint16_t paramLo, uint16_t paramHi,
                                  bool strongGate) {
  // This is the register that MBNRBinningModeSet writes, so the later call wins.
  regs_.Merge(mbnr::kBinning, 0x00FF'00FF, (paramLo & 0xFFu) | (paramHi & 0xFFu) << 16);
  // With keepGate set, the gate register keeps its value, yet the level words further down are
  // still built from this 0 and 7. With keepGate 0, the gate word is 0x0007'0000 for the strong
  // gate and 0x0004'0800 otherwise.
  uint32_t gateBase = 0, gateLevel = 7;
  if (keepGate == 0) {
    if (!strongGate) gateBase = 0x800, gateLevel = 4;
    regs_.Write(mbnr::kGate, gateBase | gateLevel << 16);
  }
  static constexpr uint32_t kFixed[][2] = {
      {0x4CBF4, 0x0001'001A}, {0x4CBF8, 0x0001'001A}, {0x4CBFC, 0x0001'000A},
      {0x4CC00, 0x0001'000A}, {0x4CC04, 0x0001'000A}, {0x4CC08, 0x0002'004C},
      {0x4CC0C, 0x0002'0013}, {mbnr::kGateZero, 0},
  };
  for (const auto& pair : kFixed) regs_.Write(pair[0], pair[1]);

  const frame_noise::Inputs in = frame_noise::Of(*md);
  // A zero divisor gives a digital gain of 0 instead of a division by zero.
  const uint16_t digital =
      gainDivisor != 0.0f ? base::SaturateCast<uint16_t>(in.digitalGain / gainDivisor) : 0;
  std::array<uint32_t, 33> std{};
  if (CNoiseModel::instance != nullptr) {
    CNoiseModel::instance->GetStdTableByID(
        in.sensorId, false, false, in.binned, in.hdr, false, in.configuration, in.analogueGain,
        digital, in.whiteLevelGain, in.hdrRatio, frame_noise::kRawLevels, 33, std.data(), true);
  }
  float deviations[33];
  // Converts from 16.16 to float with the caller's scale: 131072 at a noiseScale of 0.5 becomes
  // 1.0.
  for (unsigned i = 0; i < 33; ++i)
    deviations[i] = static_cast<float>(std[i]) * noiseScale / 65536.0f;
  // Not initialised, so the calculator has to fill all 33 words before the table is written.
  uint32_t words[33];
  Calculator().CalcMBNRinvStdMemValue(deviations, words, mbnrMode, table1, table2);
  regs_.WriteTable(mbnr::kInvStdTable, words, 33);

  // Depends on MBNRNFCoeffSet having run; otherwise whatever the register held goes into the words
  // below.
  const uint32_t nfCoeff0 = regs_.Read(mbnr::kNFCoefficients) & 0x3F;
  const uint32_t gated = gateBase | gateLevel << 16;
  regs_.Write(0x4CC44, 0x1000);
  regs_.Write(0x4CC40, 0);
  // The coefficient sits in bits 24-29 above the gate level and base: 0x3F with the ordinary gate
  // gives 0x3F04'0800.
  for (uint32_t offset : {0x4CC5Cu, 0x4CC60u}) regs_.Write(offset, gated | nfCoeff0 << 24);
  // These three words take a fixed level of 2 in place of gateLevel.
  for (uint32_t offset : {0x4CC48u, 0x4CC4Cu, 0x4CC50u})
    regs_.Write(offset, gateBase | 0x20000 | nfCoeff0 << 24);
  for (uint32_t offset : {0x4CC54u, 0x4CC58u}) regs_.Write(offset, gated);
  // The same eight values in the same layout as WriteRNFKernelRegisters writes from 0x44060 to
  // 0x4407C.
  static constexpr uint32_t kLevelWords[][2] = {
      {0x4CC20, 0},      {0x4CC28, 0},      {0x4CC30, 0},           {0x4CC38, 0},
      {0x4CC24, 0x3E00}, {0x4CC2C, 0x3E00}, {0x4CC34, 0x0200'0200}, {0x4CC3C, 0},
  };
  for (const auto& pair : kLevelWords) regs_.Write(pair[0], pair[1]);
}

// The bypass is held in two registers, and both bits have to change together.
void CISPRawProcDrvQ8::SBSBypass(bool bypass) {
  regs_.SetBit(sbs::kControl, 0, bypass);
  regs_.SetBit(sbs::kBypassA, 0, bypass);
}

void CISPRawProcDrvQ8::SBSSetup(bool, bool, bool sbsMode) {
  // Clears the bypass bit and sets bit 1 from sbsMode in one step; the line after it clears the
  // second bypass bit, so setup leaves the unit running.
  regs_.Merge(sbs::kControl, 3, uint32_t{sbsMode} << 1);
  regs_.SetBit(sbs::kBypassA, 0, false);
  // The low half, 0x555, is 4096 / 3 rounded down and the high half, 0x2AB, is 2048 / 3 rounded
  // up. The 0x155 written below is 1024 / 3 rounded down.
  regs_.Write(sbs::kThirds, 0x02AB'0555);
  static constexpr uint32_t kSteps[] = {1, 12, 22, 32};
  for (unsigned i = 0; i < 4; ++i) regs_.Write(sbs::kSteps + 4 * i, kSteps[i]);
  regs_.Merge(sbs::kThird1024, 0xFFFF, 0x155);
  regs_.Merge(sbs::kTablePort, 0x3F, 0);
  regs_.WriteTable(sbs::kNormTable, sbs::kNormalisation, 35);
}
