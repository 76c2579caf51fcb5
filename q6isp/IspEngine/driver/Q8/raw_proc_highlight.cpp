// Highlight recovery (HR), purple-fringe correction (HRD) and the RVF unit of the raw processing
// driver.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/driver/Q8/CISPRawProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/back_end_defaults.h"
#include "q6isp/IspEngine/driver/Q8/frame_noise_inputs.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"

namespace {

namespace hr {
// kClipLevels and kClipZeros each start a run of four consecutive words and kBlendWeights a run of
// three; HRParamSet steps through them by 4.
constexpr uint32_t kControl = 0x44638, kClipLevels = 0x44644, kClipZeros = 0x44654,
                   kGridCells = 0x44664, kGridStepX = 0x44668, kGridStepY = 0x4466C,
                   kWord0 = 0x44670, kWord1 = 0x44674, kLogScale = 0x44678, kScaledMax = 0x4467C,
                   kRatio = 0x44688, kBlendWeights = 0x446AC, kGainB = 0x446B8,
                   kGainRatio = 0x446BC, kShiftA = 0x446C8, kShiftB = 0x446CC;
// These are table numbers for WriteTable, a separate numbering from the register offsets above.
constexpr uint32_t kMixClipTable = 0x43, kInBlendTable = 0x44, kHighPassBlendTable = 0x45,
                   kRecoveryTable = 0x46, kSoftClipTable = 0x47, kBandPassTable = 0x48;
constexpr uint32_t kStrongLimit = 0x9E, kWeakLimit = 0xBE;
// Equal thirds in units of 1/16384: 5461 + 5462 + 5461 = 16384. The middle weight takes the
// rounding remainder so that the sum stays exact.
constexpr uint16_t kBlendWeight[3] = {0x1555, 0x1556, 0x1555};
/// round(1 / (ln 2 x 0.05)).
constexpr uint32_t kLogScaleValue = 29;
}  // namespace hr

namespace hrd {
// kNoiseTable is a table number, the rest are offsets. The runs abut, so a loop bound one too
// large spills into the next group: 100 kernel words end at kGains, 24 taps at kFixedWeights, and
// eight words of kCoefficientsA at kCoefficientsB.
constexpr uint32_t kControl = 0x442B4, kKernels = 0x442C0, kNoiseTable = 0x42, kGains = 0x44450,
                   kLimitsA = 0x4445C, kLimitsB = 0x44460, kFixedTaps = 0x4446C,
                   kFixedWeights = 0x444CC, kCoefficientsA = 0x444D0, kCoefficientsB = 0x444F0,
                   kFixedLimits = 0x44510, kFixedMode = 0x44528;
/// Control bits 1-5 and 11-18; with fixed kernels bits 1-19.
constexpr uint32_t kModeBits = 0x7F83E, kFixedModeBits = 0xFFFFE;
// Six groups of four taps, each group summing to 64.
constexpr uint16_t kFixedTapValues[24] = {32, 32, 0, 0, 16, 16, 16, 16, 32, 32, 0, 0,
                                          32, 32, 0, 0, 16, 16, 16, 16, 32, 32, 0, 0};

/// Four 5 x 5 kernels, each summing to 64.
constexpr auto kDefaultKernels = [] {
  // Each kernel is the product of the weights 7/8 and 1/8 in both directions at a spacing of two
  // samples: 49 + 7 + 7 + 1 = 64. The centre has 49 in all four; they differ in the corner they
  // lean to, in the order upper left, upper right, lower left, lower right. Entries not set stay
  // 0.
  std::array<std::array<uint8_t, 25>, 4> k{};
  auto set = [&](int kernel, int r, int c, uint8_t v) { k[kernel][5 * r + c] = v; };
  set(0, 0, 0, 1), set(0, 0, 2, 7), set(0, 2, 0, 7), set(0, 2, 2, 49);
  set(1, 0, 2, 7), set(1, 0, 4, 1), set(1, 2, 2, 49), set(1, 2, 4, 7);
  set(2, 2, 0, 7), set(2, 2, 2, 49), set(2, 4, 0, 1), set(2, 4, 2, 7);
  set(3, 2, 2, 49), set(3, 2, 4, 7), set(3, 4, 2, 7), set(3, 4, 4, 1);
  return k;
}();
}  // namespace hrd

namespace rvf {
constexpr uint32_t kControl = 0x44284, kFirst = 0x44288, kSecond = 0x4429C;
// Two three-bit fields, bits 4-6 and 8-10.
constexpr uint32_t kFields = 0x770;
}  // namespace rvf

// The highlight-recovery tables that HRBlockInit writes besides the soft clip and the band-pass
// table (back_end_defaults).
constexpr std::array<uint16_t, 65> HRMixClipLut = {203};
// Entries 0-77 are 4096 and the 51 tail values then fall to 0 at entry 128, so the two loops
// together must cover exactly 78 + 51 = 129 entries.
constexpr auto HRInBlend = [] {
  constexpr uint16_t kTail[51] = {4092, 4081, 4064, 4041, 4012, 3976, 3934, 3886, 3832, 3771, 3704,
                                  3631, 3552, 3466, 3374, 3276, 3171, 3061, 2944, 2821, 2691, 2556,
                                  2414, 2266, 2111, 1953, 1800, 1653, 1513, 1378, 1250, 1128, 1013,
                                  903,  800,  703,  613,  528,  450,  378,  313,  253,  200,  153,
                                  113,  78,   50,   28,   13,   3,    0};
  std::array<uint16_t, 129> table{};
  for (unsigned i = 0; i < 78; ++i) table[i] = 4096;
  for (unsigned i = 0; i < 51; ++i) table[78 + i] = kTail[i];
  return table;
}();
constexpr std::array<uint16_t, 17> HRRcv = {0, 0,  0,   0,    0,    0,    0,    0,   0,
                                            0, 32, 392, 1152, 2296, 3296, 3896, 4096};
// Sixteen values are listed; the remaining 113 entries are zero-initialised, which continues the
// fall from 40 to 0.
constexpr std::array<uint16_t, 129> HRHPPPInBlend = {4096, 4096, 4090, 4019, 3868, 3639, 3331, 2944,
                                                     2478, 1936, 1422, 988,  632,  356,  158,  40};

constexpr uint32_t kLow16 = 0xFFFF;

// Rounds to the nearest integer, halves away from zero, before the cast; 8191.5 becomes 8192.
uint16_t RoundToU16(float value) { return base::SaturateCast<uint16_t>(std::round(value)); }

}  // namespace

void CISPRawProcDrvQ8::HRBypass(bool bypass) { regs_.SetBit(hr::kControl, 0, bypass); }

bool CISPRawProcDrvQ8::IsHRBypass() { return regs_.Bit(hr::kControl, 0); }

// Takes nothing from the metadata; the parameters reach the registers through HRParamSet.
void CISPRawProcDrvQ8::HRConfigSet(const sHRMetaData*) { regs_.Touch(hr::kControl); }

// Replaces the table that HRBlockInit loaded. The caller must supply all 17 entries, since no
// length is passed; the next two setters likewise read 129 and 325.
void CISPRawProcDrvQ8::HRrcvLUTSet(const uint16_t* lut) {
  regs_.WriteTable(hr::kRecoveryTable, lut, 17);
}

void CISPRawProcDrvQ8::HRInBlendLUTSet(const uint16_t* lut) {
  regs_.WriteTable(hr::kInBlendTable, lut, 129);
}

void CISPRawProcDrvQ8::HRSoftClipLUTSet(const uint16_t* lut) {
  regs_.WriteTable(hr::kSoftClipTable, lut, 325);
}

// Takes the unit out of bypass and loads its six tables. HRParamSet writes registers but no table,
// so it relies on the contents loaded here or by the LUT setters.
void CISPRawProcDrvQ8::HRBlockInit() {
  HRBypass(false);
  // Entry 0 is 203 and the other 64 are 0.
  regs_.WriteTable(hr::kMixClipTable, HRMixClipLut.data(), HRMixClipLut.size());
  regs_.WriteTable(hr::kInBlendTable, HRInBlend.data(), HRInBlend.size());
  regs_.WriteTable(hr::kRecoveryTable, HRRcv.data(), HRRcv.size());
  regs_.WriteTable(hr::kSoftClipTable, back_end_defaults::HRSoftClip().data(), 325);
  regs_.WriteTable(hr::kHighPassBlendTable, HRHPPPInBlend.data(), HRHPPPInBlend.size());
  regs_.WriteTable(hr::kBandPassTable, back_end_defaults::HRHpbp().data(), 1089);
}

namespace {

/// ((cells - 1) x 2^32) / size, truncated toward zero; 0 for a size of 0 or a negative quotient.
uint32_t GridStep(uint32_t cells, uint32_t size) {
  if (size == 0) return 0;
  // The product needs 64 bits: even 2 cells give 2^32. With 0 cells the numerator is negative,
  // which the next line turns into 0. The result fits 32 bits as long as cells - 1 is below size.
  const int64_t quotient = ((int64_t{cells} - 1) * (int64_t{1} << 32)) / int64_t{size};
  return quotient < 0 ? 0 : static_cast<uint32_t>(quotient);
}

}  // namespace

// The structure is both input and output: enable, width, height and the two hrWord values are
// read, the computed levels, weights and grid values are stored back, and then the registers are
// written from it. With enable 0 just the bypass bit changes and the structure is left as it was.
void CISPRawProcDrvQ8::HRParamSet(sHRout* out, float gainA, const float* wbGains, float gainB,
                                  uint16_t maxLevel, float ratio, uint32_t binX, uint32_t binY) {
  if (out->enable == 0) {
    HRBypass(true);
    return;
  }
  HRBypass(false);
  const uint32_t limit = ratio > 0.99f ? hr::kStrongLimit : hr::kWeakLimit;
  // Sets bit 2, clears bit 1 and places the limit in bits 16-23; bit 0, the bypass bit written
  // just before, lies outside the mask.
  regs_.Merge(hr::kControl, 0x00FF'0006, 1u << 2 | limit << 16);

  // Capping the gain at 1.0 keeps a clip level from exceeding maxLevel. With maxLevel 16383 a gain
  // of 0.5 gives 8192 and a gain of 2.0 gives 16383.
  auto clip = [&](float gain) { return RoundToU16(std::min(gain, 1.0f) * maxLevel); };
  // Gain 1 serves channels 0 and 3, gain 0 channel 1 and gain 2 channel 2, the same channel order
  // as the noise tables of StoreNoiseTables.
  out->clipLevel[0] = clip(wbGains[1]);
  out->clipLevel[1] = clip(wbGains[0]);
  out->clipLevel[2] = clip(wbGains[2]);
  out->clipLevel[3] = clip(wbGains[1]);
  std::copy(std::begin(hr::kBlendWeight), std::end(hr::kBlendWeight), out->blendWeight);
  // gainB divides here and gainA divides in the kGainRatio value, so both must be non-zero.
  out->scaledMax = RoundToU16(maxLevel / gainB);
  // Cells are counted over half the frame size, while the steps below divide by the full size. A
  // width of 4000 with binX 125 gives 2000 / 125 = 16 cells and a step of 15 x 2^32 / 4000 =
  // 16106127.
  out->gridCellsX = static_cast<uint16_t>(base::DivideOrZero(out->width / 2u, binX));
  out->gridCellsY = static_cast<uint16_t>(base::DivideOrZero(out->height / 2u, binY));
  out->gridStepX = GridStep(out->gridCellsX, out->width);
  out->gridStepY = GridStep(out->gridCellsY, out->height);

  regs_.Merge(hr::kShiftA, 0x1F, 6);
  regs_.Merge(hr::kShiftB, 0x1F, 6);
  for (unsigned k = 0; k < 4; ++k) {
    regs_.Merge(hr::kClipLevels + 4 * k, kLow16, out->clipLevel[k]);
    regs_.Merge(hr::kClipZeros + 4 * k, kLow16, 0);
  }
  for (unsigned k = 0; k < 3; ++k)
    regs_.Merge(hr::kBlendWeights + 4 * k, 0x7FFF, out->blendWeight[k]);
  regs_.Merge(hr::kScaledMax, kLow16, out->scaledMax);
  // Both words are taken from the caller's structure as they are, cut to 29 bits; nothing here
  // computes them.
  regs_.Write(hr::kWord0, out->hrWord0 & 0x1FFF'FFFF);
  regs_.Write(hr::kWord1, out->hrWord1 & 0x1FFF'FFFF);
  regs_.Write(hr::kGridStepX, out->gridStepX);
  regs_.Write(hr::kGridStepY, out->gridStepY);
  // The X count has nine bits and the Y count thirteen; the structure keeps the uncut values.
  regs_.Merge(hr::kGridCells, 0x1FFF'01FF,
              (out->gridCellsX & 0x1FFu) | (out->gridCellsY & 0x1FFFu) << 16);
  regs_.Merge(hr::kRatio, 0xFFF, base::SaturateCast<uint32_t>(std::round(ratio * 4096.0f)));
  regs_.Merge(hr::kLogScale, kLow16, hr::kLogScaleValue);
  // Gains are stored with 4096 as 1.0: gainB 2.0 and gainA 4.0 give a ratio of 2048.
  regs_.Merge(hr::kGainRatio, kLow16, RoundToU16(gainB * 4096.0f / gainA));
  regs_.Merge(hr::kGainB, kLow16, base::SaturateCast<uint32_t>(std::round(gainB * 4096.0f)));
}

void CISPRawProcDrvQ8::HRDBypass(bool bypass) { regs_.SetBit(hrd::kControl, 0, bypass); }

// Builds the 33-entry threshold table from the noise model's deviations at levels 0, 32, up to
// 1024, scaled by strength, where 128 is 1.0. Without a noise model the deviations stay 0, and so
// do the thresholds.
void CISPRawProcDrvQ8::HRDProcess(const q6isp::sMetaData* md, uint8_t strength) {
  std::array<uint16_t, 33> levels{};
  for (uint16_t i = 0; i < 33; ++i) levels[i] = static_cast<uint16_t>(32 * i);
  const frame_noise::Inputs in = frame_noise::Of(*md);
  // whiteLevelGain counts 256 as 1.0, so 384 with a digital gain of 512 gives 768. The product is
  // formed in float and cut to 16 bits after scaling.
  const auto scaledDigital = base::SaturateCast<uint16_t>(
      std::round(static_cast<float>(in.whiteLevelGain) * in.digitalGain / 256.0f));
  std::array<uint32_t, 33> std{};
  if (CNoiseModel::instance != nullptr) {
    CNoiseModel::instance->GetStdTableByID(
        in.sensorId, false, false, in.binned, in.hdr, false, in.configuration, in.analogueGain,
        scaledDigital, in.whiteLevelGain, in.hdrRatio, levels.data(), 33, std.data(), true);
  }
  std::array<uint16_t, 33> thresholds{};
  const float gain = strength / 128.0f;
  for (unsigned i = 0; i < 33; ++i) {
    // The share of std[0] acts as a floor under the whole table. At strength 128, with std[0] =
    // 65536 (1.0) and std[i] = 655360 (10.0), the threshold is 0.2 x 10 + 8 x 1 = 10.
    const float t = gain * (0.2f * std[i] + 8.0f * std[0]) / 65536.0f;
    thresholds[i] = RoundToU16(t);
  }
  regs_.WriteTable(hrd::kNoiseTable, thresholds.data(), 33);
}

// Chooses between three kernel sources: coefficient words, the fixed taps, and the 5 x 5 kernels
// of WriteFringeKernels. The control word is read once, altered locally and written last on every
// path, after the data it selects. Its bit 0 is outside both clearing masks, so the bypass state
// survives. The fringe data are used just on the paths that reach WriteFringeKernels.
void CISPRawProcDrvQ8::HRDConfig(const sHRDConfig* config, const sBCFPurpleFringeCoeff* fringe,
                                 eFEFirstPixelType first, bool fixedKernels, bool, bool) {
  regs_.Merge(hrd::kGains, 0x7F7F, 0x4040);
  regs_.Merge(hrd::kLimitsA, 0x0FFF'0FFF, 0x0018'0020);
  regs_.Merge(hrd::kLimitsB, 0x0FFF'0FFF, 0x0001'0001);
  uint32_t control = regs_.Read(hrd::kControl);
  if (!fixedKernels) {
    control = (control & ~hrd::kModeBits) | 0x7F81C;
    // Without fixed taps, kernelMode 0 never uses the 5 x 5 kernels: it writes the coefficient
    // words if enabled and returns with control bit 1 clear.
    if (config->kernelMode == 0) {
      if (config->enable != 0) {
        for (unsigned i = 0; i < 7; ++i) {
          // coeff[1] to coeff[7] go to the first set and coeff[8] to coeff[14] to the second;
          // coeff[0] is not used. The eighth word of each set is cleared after the loop.
          regs_.Write(hrd::kCoefficientsA + 4 * i, config->coeff[1 + i]);
          regs_.Write(hrd::kCoefficientsB + 4 * i, config->coeff[8 + i]);
        }
        regs_.Write(hrd::kCoefficientsA + 28, 0);
        regs_.Write(hrd::kCoefficientsB + 28, 0);
        control = (control & ~hrd::kModeBits) | 0x2201C;
      }
      regs_.Write(hrd::kControl, control);
      return;
    }
  } else {
    for (unsigned i = 0; i < 24; ++i) regs_.Write(hrd::kFixedTaps + 4 * i, hrd::kFixedTapValues[i]);
    regs_.Write(hrd::kFixedWeights, 0x1010'1010);
    for (unsigned i = 0; i < 6; ++i) regs_.Write(hrd::kFixedLimits + 4 * i, 0x6F80);
    control = (control & ~hrd::kFixedModeBits) | 0x7F9BC;
    regs_.Write(hrd::kFixedMode, 0x803);
    // With fixed taps the 5 x 5 kernels are still added when either kernelMode or enable is
    // non-zero.
    if (config->kernelMode == 0 && config->enable == 0) {
      regs_.Write(hrd::kControl, control);
      return;
    }
  }
  // Bit 1 is set exactly on the paths that also load the 5 x 5 kernels; the masks above cleared it
  // for the others.
  control |= 2;
  WriteFringeKernels(*config, *fringe, first, config->kernelMode != 0);
  regs_.Write(hrd::kControl, control);
}

void CISPRawProcDrvQ8::WriteFringeKernels(const sHRDConfig& config,
                                          const sBCFPurpleFringeCoeff& fringe,
                                          eFEFirstPixelType first, bool defaultKernels) {
  // kA flips bit 0 of the index, kB flips bit 1, and 3 - first flips both. First pixel 1 gives the
  // order 1, 0, 3, 2, so the default kernels follow the position of the first pixel. Other values
  // of 4 and up keep the order 0 to 3. The fringe bytes are not reordered.
  static constexpr unsigned kA[4] = {1, 0, 3, 2}, kB[4] = {2, 3, 0, 1};
  unsigned order[4] = {0, 1, 2, 3};
  if (first < 4) {
    order[0] = first;
    order[1] = kA[first];
    order[2] = kB[first];
    order[3] = 3 - first;
  }
  for (unsigned k = 0; k < 4; ++k) {
    for (unsigned i = 0; i < 25; ++i) {
      const uint32_t added = fringe.bytes[25 * k + i];
      uint32_t value;
      if (defaultKernels) {
        value = hrd::kDefaultKernels[order[k]][i] + (config.enable != 0 ? added : 0);
      } else {
        // Index 12 is the centre of the 5 x 5 kernel, so the base here is a pass-through of weight
        // 64 to which the fringe bytes are added.
        value = (i == 12 ? 64u : 0u) + added;
      }
      // The sum is kept modulo 256, which lets a byte act as a negative correction: 64 + 0xF0 is
      // stored as 0x30, or 48.
      regs_.Write(hrd::kKernels + 100 * k + 4 * i, value & 0xFF);
    }
  }
}

void CISPRawProcDrvQ8::RVFBypass(bool bypass) { regs_.SetBit(rvf::kControl, 0, bypass); }

// Disabling sets both control fields to 7 and leaves the bypass bit and coefficients alone.
// Enabling loads two sets of four values, rvf[1] to rvf[4] and rvf[5] to rvf[8], each closed by a
// zero fifth word, and then writes the control word.
void CISPRawProcDrvQ8::RVFConfig(const sRVFConfig* config) {
  if (config->enable == 0) {
    regs_.Merge(rvf::kControl, rvf::kFields, rvf::kFields);
    return;
  }
  for (unsigned i = 0; i < 4; ++i) {
    regs_.Write(rvf::kFirst + 4 * i, config->rvf[1 + i]);
    regs_.Write(rvf::kSecond + 4 * i, config->rvf[5 + i]);
  }
  regs_.Write(rvf::kFirst + 16, 0);
  regs_.Write(rvf::kSecond + 16, 0);
  // Puts 2 in both fields and clears bit 0, so enabling also ends a bypass set by RVFBypass.
  regs_.Write(rvf::kControl, (regs_.Read(rvf::kControl) & ~(rvf::kFields | 1u)) | 0x220);
}
