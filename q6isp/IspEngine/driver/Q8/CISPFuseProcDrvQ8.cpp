// The fusion block: the single- and multi-scale fusion units and the SBS unit, their defaults and
// each HDR frame's long-exposure gains and inverse-noise tables.
#include "q6isp/IspEngine/driver/Q8/CISPFuseProcDrvQ8.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/driver/Q8/frame_noise_inputs.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"

namespace {

// Turns fusion settings and frame metadata into register words, held in a shadow that `regs_`
// writes to. The small setters mask and pack one register group each, and `FuseProcInit` calls a
// row of them with constants and the caller's flags. `FuseProcProcess` then derives the exposure
// ratio and the noise tables of one frame and passes them through the same setters, using
// `Num2RangeData` for the float format. The two control words are shared by several setters, each
// of which changes its own bits and keeps the rest. Bypass, source size, scale count and radial
// gains are set by neither of the two large methods, so the caller sets them separately.
constexpr uint32_t kSourceSize = 0x5C000, kProcessing = 0x5C004;
namespace ms {
constexpr uint32_t kControl = 0x60000, kNcc = 0x60004, kLongGains = 0x6000C, kWeights = 0x60014,
                   kMinDen = 0x6003C, kCsc1Offsets = 0x60044, kCsc1Matrix = 0x60050,
                   kCsc2Offsets = 0x60074, kCsc2Matrix = 0x60080, kInvStdScales = 0x600AC,
                   kInvStdMax = 0x600C0, kPdA = 0x600C4, kPdB = 0x600D8, kNccParams = 0x600EC,
                   kNccModifiers = 0x60100, kRadialCentre = 0x60114;
// These are table selectors for `WriteTable`, not register offsets like the constants above.
constexpr uint32_t kInvStdTable = 0x67, kRadialTable = 0x68;
}  // namespace ms
namespace fuse {
constexpr uint32_t kControl = 0x60128, kNcc = 0x6012C, kLongGains = 0x60134, kWeights = 0x6013C,
                   kMinDen = 0x60144, kOffsets = 0x6014C, kInvStdMax = 0x6015C, kPdA = 0x60160,
                   kPdB = 0x60164, kNccParam = 0x60168, kNccModifier = 0x6016C,
                   kRadialCentre = 0x60170;
constexpr uint32_t kInvStdTable = 0x69, kRadialTable = 0x6A;
}  // namespace fuse
namespace sbs {
constexpr uint32_t kBypass = 0x60184, kThresholds = 0x60188, kThreshold2 = 0x6018C,
                   kCoefficients = 0x60190, kNormTable = 0x6B;
constexpr uint32_t kNormalisation[35] = {32768, 18725, 13107, 10082, 8192, 7944, 6722, 5825, 5140,
                                         4520,  4096,  3745,  3158,  2945, 2427, 6899, 5958, 5243,
                                         4681,  4161,  3799,  3495,  2979, 2789, 2320, 3855, 3542,
                                         3277,  2819,  2648,  2222,  2675, 2521, 2131, 2048};
}  // namespace sbs

// Bits 6-8 of either unit's control word. The masks in `MsFuseConfig` and `FuseConfig` leave these
// bits out, so the radial setup and the configuration can be written in either order.
constexpr base::Field kRadialShift{.shift = 6, .width = 3};
// Applies to the multi-scale control word only; in the single-scale one, bits 9-12 belong to
// `FuseConfig`.
constexpr base::Field kScaleCount{.shift = 9, .width = 3};
// Mantissa 0 with exponent field 32, which is -32 in six-bit two's complement, so zero shares its
// code with the smallest power of two.
constexpr uint32_t kRangeZero = 0x1000;

// Packs the layout of `sFuseProcParamPD`: Pd(2560, 8) is 0x80A00. The mantissa is not masked and
// must stay below 65536, or it would run into the exponent.
constexpr uint32_t Pd(uint32_t mantissa, uint32_t exponent) { return mantissa | exponent << 16; }

/// The default white-balance gains when the frame has a zero gain.
constexpr float kDefaultGains[3] = {1.8581543f, 1.0f, 2.2419434f};
/// RGB to YCbCr.
constexpr double kRgbToYcc[3][3] = {
    {0.299, 0.587, 0.114}, {-0.168736, -0.331264, 0.5}, {0.5, -0.418688, -0.0813124}};
// Element 0 divides the single-scale inverse-noise table; elements 1-5 give the five multi-scale
// factors.
constexpr float kThresholds[6] = {1.25f, 1.25f, 0.9f, 0.7f, 0.6f, 0.15f};
constexpr float kStrongThresholds[6] = {0.8333333f, 0.8333333f, 0.6f, 0.4666667f, 0.4f, 0.1f};

// The step doubles after every fourth entry from 16 on: 2 up to 16, 4 up to 32, 8 up to 64, and so
// on. Both this list and the linear one end at 1024 after 33 entries.
constexpr uint16_t kLogLevels[33] = {0,   2,   4,   6,   8,   10,  12,  14,  16,  20,  24,
                                     28,  32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                     192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1024};

}  // namespace

// `shadow` must not be null, because it is dereferenced for the section lookup. The `Reset` call
// resolves to this class's own version, which writes no register, so the defaults arrive only with
// `FuseProcInit`.
CISPFuseProcDrvQ8::CISPFuseProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow)
    : CISPFuseProcDrv(name, parent),
      regs_(shadow),
      section_(shadow->GetSectionIdFromOffset(kSourceSize)) {
  Reset();
}

// Each dimension keeps 13 bits: 4032 x 3024 becomes 0x0BD00FC0, while a width of 8192 would become
// 0.
void CISPFuseProcDrvQ8::SetSrcSize(uint32_t width, uint16_t height) {
  regs_.Write(kSourceSize, (width & 0x1FFF) | (height & 0x1FFFu) << 16);
}

void CISPFuseProcDrvQ8::FuseProcConfig(uint32_t value) { regs_.SetBit(kProcessing, 0, value & 1); }

void CISPFuseProcDrvQ8::MsFuseBypass(bool bypass) { regs_.SetBit(ms::kControl, 0, bypass); }
void CISPFuseProcDrvQ8::FuseBypass(bool bypass) { regs_.SetBit(fuse::kControl, 0, bypass); }
void CISPFuseProcDrvQ8::SBSBypass(bool bypass) { regs_.SetBit(sbs::kBypass, 0, bypass); }

// Entries 0-4 go to bits 1-5, entries 5-9 to two-bit fields from bit 12, and entries 10 and 11 to
// bits 22 and 23. Entries 0-4 and 10 are shifted without a mask, so they must be 0 or 1: a 2 in
// entry 0 would set entry 1's bit. Bypass, radial shift and scale count are preserved.
void CISPFuseProcDrvQ8::MsFuseConfig(const sFuseProcMSFuseConfig* config) {
  const uint8_t* c = config->c;
  const uint32_t value = uint32_t{c[0]} << 1 | uint32_t{c[1]} << 2 | uint32_t{c[2]} << 3 |
                         uint32_t{c[3]} << 4 | uint32_t{c[4]} << 5 | (c[5] & 3u) << 12 |
                         (c[6] & 3u) << 14 | (c[7] & 3u) << 16 | (c[8] & 3u) << 18 |
                         (c[9] & 3u) << 20 | uint32_t{c[10]} << 22 | (c[11] & 1u) << 23;
  regs_.Write(ms::kControl, (regs_.Read(ms::kControl) & ~0x00FF'F03Eu) | value);
}

void CISPFuseProcDrvQ8::MsFuseNCCConfig(const sFuseProcMSFuseNCCConfig* config) {
  const uint8_t* u = config->u;
  uint32_t value = u[0];
  // Two-bit fields start at bit 1, so entry i sits at bit 2i - 1. The default {1, 0, 0, 0, 0, 2}
  // gives 1 | 2 << 9 = 0x401.
  for (unsigned i = 1; i < 6; ++i) value |= (u[i] & 3u) << (2 * i - 1);
  regs_.Write(ms::kNcc, (regs_.Read(ms::kNcc) & ~0x7FFu) | value);
}

void CISPFuseProcDrvQ8::FuseConfig(const sFuseProcFuseConfig* config) {
  const uint8_t* f = config->f;
  // Entry 6 lands on bit 11 without a mask and must be 0 or 1, as must entries 0-4. With mode flag
  // and log levels 1 and strong 0, the defaults give 0x103E.
  const uint32_t value = uint32_t{f[0]} << 1 | uint32_t{f[1]} << 2 | uint32_t{f[2]} << 3 |
                         uint32_t{f[3]} << 4 | uint32_t{f[4]} << 5 | (f[5] & 3u) << 9 |
                         uint32_t{f[6]} << 11 | (f[7] & 1u) << 12;
  regs_.Write(fuse::kControl, (regs_.Read(fuse::kControl) & ~0x1E3Eu) | value);
}

void CISPFuseProcDrvQ8::FuseNCCConfig(const sFuseProcFuseNCCConfig* config) {
  regs_.Merge(fuse::kNcc, 7, (config->k[0] & 1u) | (config->k[1] & 3u) << 1);
}

void CISPFuseProcDrvQ8::MsFuseScaleNumSet(uint8_t count) {
  regs_.SetField(ms::kControl, kScaleCount, count & 7u);
}

void CISPFuseProcDrvQ8::MsFuseLongGainSet(uint16_t a, uint16_t b) {
  regs_.Write(ms::kLongGains, a);
  regs_.Write(ms::kLongGains + 4, b);
}

void CISPFuseProcDrvQ8::FuseLongGainSet(uint16_t a, uint16_t b) {
  regs_.Write(fuse::kLongGains, a);
  regs_.Write(fuse::kLongGains + 4, b);
}

void CISPFuseProcDrvQ8::FuseWeightsSet(uint16_t a, uint16_t b) {
  regs_.Write(fuse::kWeights, a);
  regs_.Write(fuse::kWeights + 4, b);
}

void CISPFuseProcDrvQ8::MsFuseWeightsSet(const uint16_t* a, const uint16_t* b) {
  // The two weights of a scale are neighbours, so scales are 8 bytes apart and the last word is
  // 0x60038, just before `kMinDen`.
  for (unsigned i = 0; i < 5; ++i) {
    regs_.Write(ms::kWeights + 8 * i, a[i]);
    regs_.Write(ms::kWeights + 8 * i + 4, b[i]);
  }
}

void CISPFuseProcDrvQ8::MsFuseMinDenWeightSet(uint16_t a, uint16_t b) {
  regs_.Write(ms::kMinDen, a);
  // Only nine bits of the second weight are stored; the other bits of that word are kept.
  regs_.Merge(ms::kMinDen + 4, 0x1FF, b);
}

void CISPFuseProcDrvQ8::FuseMinDenWeightSet(uint16_t a, uint16_t b) {
  regs_.Write(fuse::kMinDen, a);
  regs_.Merge(fuse::kMinDen + 4, 0x1FF, b);
}

void CISPFuseProcDrvQ8::WriteCSC(uint32_t offsets, uint32_t matrix, const uint32_t* offset,
                                 const uint16_t* m) {
  // Offsets are 17 bits wide, so negative ones are passed modulo 2^17: 0x1DF00 is -0x2100.
  for (unsigned i = 0; i < 3; ++i) regs_.Merge(offsets + 4 * i, 0x1FFFF, offset[i]);
  for (unsigned i = 0; i < 9; ++i) regs_.Merge(matrix + 4 * i, 0xFFFF, m[i]);
}

void CISPFuseProcDrvQ8::MsFuseCSC1Set(const uint32_t* offsets, const uint16_t* matrix) {
  WriteCSC(ms::kCsc1Offsets, ms::kCsc1Matrix, offsets, matrix);
}

void CISPFuseProcDrvQ8::MsFuseCSC2Set(const uint32_t* offsets, const uint16_t* matrix) {
  WriteCSC(ms::kCsc2Offsets, ms::kCsc2Matrix, offsets, matrix);
}

void CISPFuseProcDrvQ8::FuseOffsetSet(uint32_t a, uint32_t b) {
  regs_.Merge(fuse::kOffsets, 0x1FFFF, a);
  regs_.Merge(fuse::kOffsets + 4, 0x1FFFF, b);
}

void CISPFuseProcDrvQ8::MsFuseInvStdScaleMaxSet(const sFuseProcInvStd* scale, sFuseProcInvStd max) {
  // `scale` must point to five entries, one per scale; the single `max` serves them together.
  for (unsigned i = 0; i < 5; ++i) regs_.Merge(ms::kInvStdScales + 4 * i, 0x1FFF, scale[i].word);
  regs_.Merge(ms::kInvStdMax, 0x1FFF, max.word);
}

void CISPFuseProcDrvQ8::FuseInvStdMaxSet(sFuseProcInvStd max) {
  regs_.Merge(fuse::kInvStdMax, 0x1FFF, max.word);
}

void CISPFuseProcDrvQ8::FuseInvStdMemSet(const sFuseProcInvStd* table) {
  uint32_t words[33];
  // The packed words are copied into a plain array because `WriteTable` is handed 32-bit words.
  // The caller's table must hold 33 entries.
  for (unsigned i = 0; i < 33; ++i) words[i] = table[i].word;
  regs_.WriteTable(fuse::kInvStdTable, words, 33);
}

void CISPFuseProcDrvQ8::MsFuseParamPDSet(const sFuseProcParamPD* a, const sFuseProcParamPD* b) {
  for (unsigned i = 0; i < 5; ++i) {
    regs_.Merge(ms::kPdA + 4 * i, 0xF'FFFF, a[i].word);
    regs_.Merge(ms::kPdB + 4 * i, 0xF'FFFF, b[i].word);
  }
}

void CISPFuseProcDrvQ8::MsFuseParamNCCSet(const sFuseProcParamNCC* p,
                                          const sFuseProcParamNCCMod* m) {
  for (unsigned i = 0; i < 5; ++i) {
    regs_.Merge(ms::kNccParams + 4 * i, 0xF'FFFF, p[i].word);
    regs_.Merge(ms::kNccModifiers + 4 * i, 0x1FFF'FFFF, m[i].word);
  }
}

void CISPFuseProcDrvQ8::FuseParamPDSet(const sFuseProcParamPD* a, const sFuseProcParamPD* b) {
  // Reads one element from each pointer, unlike the multi-scale version, which reads five.
  regs_.Merge(fuse::kPdA, 0xF'FFFF, a->word);
  regs_.Merge(fuse::kPdB, 0xF'FFFF, b->word);
}

void CISPFuseProcDrvQ8::FuseParamNCCSet(const sFuseProcParamNCC* p, const sFuseProcParamNCCMod* m) {
  regs_.Merge(fuse::kNccParam, 0xF'FFFF, p->word);
  regs_.Merge(fuse::kNccModifier, 0x1FFF'FFFF, m->word);
}

void CISPFuseProcDrvQ8::WriteRadial(uint32_t centre, uint32_t control, uint16_t cx, uint16_t cy,
                                    uint8_t a, uint8_t b, uint8_t shift) {
  // The parameter word follows the centre word.
  regs_.Write(centre, (cx & 0x3FFFu) | (cy & 0x3FFFu) << 16);
  // A full write: `a` fills bits 0-7, `b` bits 16-23, and the remaining bits become 0.
  regs_.Write(centre + 4, a | uint32_t{b} << 16);
  regs_.SetField(control, kRadialShift, shift & 7u);
}

void CISPFuseProcDrvQ8::MsFuseRadGainconfig(uint16_t cx, uint16_t cy, uint8_t a, uint8_t b,
                                            uint8_t shift) {
  WriteRadial(ms::kRadialCentre, ms::kControl, cx, cy, a, b, shift);
}

void CISPFuseProcDrvQ8::FuseRadGainconfig(uint16_t cx, uint16_t cy, uint8_t a, uint8_t b,
                                          uint8_t shift) {
  WriteRadial(fuse::kRadialCentre, fuse::kControl, cx, cy, a, b, shift);
}

void CISPFuseProcDrvQ8::MsFuseRadGainMemSet(const uint16_t* gains) {
  // `gains` must hold 257 entries.
  regs_.WriteTable(ms::kRadialTable, gains, 257);
}

void CISPFuseProcDrvQ8::FuseRadGainMemSet(const uint16_t* gains) {
  regs_.WriteTable(fuse::kRadialTable, gains, 257);
}

void CISPFuseProcDrvQ8::SBSAIThreshSet(uint16_t t0, uint16_t t1, uint16_t t2) {
  regs_.Write(sbs::kThresholds, t0 | uint32_t{t1} << 16);
  regs_.Merge(sbs::kThreshold2, 0xFFFF, t2);
}

void CISPFuseProcDrvQ8::SBSAICoeffSet(const uint8_t* coefficients) {
  for (unsigned i = 0; i < 4; ++i) regs_.Write(sbs::kCoefficients + 4 * i, coefficients[i] & 0x3Fu);
}

void CISPFuseProcDrvQ8::SBSAINormMemSet(const uint32_t* table) {
  regs_.WriteTable(sbs::kNormTable, table, 35);
}

// An infinite value codes with the largest exponent; NaN codes as 0.
void CISPFuseProcDrvQ8::Num2RangeData(const float* values, sFuseProcInvStd* out, int count) {
  for (int i = 0; i < count; ++i) {
    const float x = values[i];
    // Zero has to be caught first, since its logarithm is minus infinity and no mantissa could be
    // formed.
    if (x == 0.0f) {
      out[i].word = kRangeZero;
      continue;
    }
    // The floor puts the normalised value in [1, 2). For 0.1 the logarithm is about -3.32, so e is
    // -4 and the normalised value is 1.6.
    const auto e = base::SaturateCast<int8_t>(std::floor(std::log2(x)));
    const float normalised = e >= 0 ? x / std::ldexp(1.0f, e) : x * std::ldexp(1.0f, -e);
    // The fraction is truncated, so an in-range value is never coded too high: 0.6 x 128 = 76.8
    // gives 76.
    const uint32_t m = static_cast<uint32_t>(
                           base::SaturateCast<int32_t>(std::trunc((normalised - 1.0f) * 128.0f))) &
                       0x7F;
    // An exponent outside -32 to 31 is clamped while the mantissa stays as computed. For 0.1, -4
    // becomes 60 and the word is 76 | 60 << 7 = 0x1E4C.
    const uint32_t exponent = static_cast<uint32_t>(std::clamp<int>(e, -32, 31)) & 0x3F;
    out[i].word = std::isnan(x) ? 0 : m | exponent << 7;
  }
}

// `modeFlag`, `strong` and `logLevels` are placed in the control words here and nowhere else.
// `FuseProcProcess` reads `strong` and `logLevels` again to choose its tables, so both calls need
// the same values; after a change, call this method again. The flags must be 0 or 1, because two
// of them are shifted unmasked.
void CISPFuseProcDrvQ8::FuseProcInit(const sFuseProcParam* p) {
  const sFuseProcFuseConfig fuseConfig = {{1, p->modeFlag, 1, 1, 1, 0, p->strong, p->logLevels}};
  FuseConfig(&fuseConfig);
  const sFuseProcFuseNCCConfig fuseNcc = {{1, 0}};
  FuseNCCConfig(&fuseNcc);
  FuseWeightsSet(4096, 512);
  FuseOffsetSet(0x1DF00, 0x2100);
  const sFuseProcParamPD pdA{Pd(2560, 8)}, pdB{Pd(3584, 8)};
  FuseParamPDSet(&pdA, &pdB);
  const sFuseProcParamNCC ncc{Pd(983, 8)};
  const sFuseProcParamNCCMod nccMod{0x04E4'2006};
  FuseParamNCCSet(&ncc, &nccMod);

  const sFuseProcMSFuseConfig msConfig = {
      {1, p->modeFlag, 1, 1, 1, 0, 0, 0, 0, 2, p->strong, p->logLevels}};
  MsFuseConfig(&msConfig);
  const sFuseProcMSFuseNCCConfig msNcc = {{1, 0, 0, 0, 0, 2}};
  MsFuseNCCConfig(&msNcc);
  // Each scale starts with the same pair of weights as the single-scale unit.
  const uint16_t weightsA[5] = {4096, 4096, 4096, 4096, 4096},
                 weightsB[5] = {512, 512, 512, 512, 512};
  MsFuseWeightsSet(weightsA, weightsB);
  // The first four scales repeat the single-scale parameters; the last, here and in the next
  // arrays, has its own.
  const sFuseProcParamPD msPdA[5] = {
      {Pd(2560, 8)}, {Pd(2560, 8)}, {Pd(2560, 8)}, {Pd(2560, 8)}, {Pd(2048, 7)}};
  const sFuseProcParamPD msPdB[5] = {
      {Pd(3584, 8)}, {Pd(3584, 8)}, {Pd(3584, 8)}, {Pd(3584, 8)}, {Pd(3072, 8)}};
  MsFuseParamPDSet(msPdA, msPdB);
  const sFuseProcParamNCC msNccParams[5] = {
      {Pd(983, 4)}, {Pd(983, 4)}, {Pd(983, 4)}, {Pd(983, 4)}, {Pd(655, 4)}};
  const sFuseProcParamNCCMod msNccMods[5] = {
      {0x04E4'2006}, {0x04E4'2006}, {0x04E4'2006}, {0x04E4'2006}, {0}};
  MsFuseParamNCCSet(msNccParams, msNccMods);

  // Modulo 2^17 these are the negatives of `offsets2`, so the first conversion takes off what the
  // second adds.
  const uint32_t offsets1[3] = {0x1DF00, 0x18000, 0x18000};
  const int16_t matrix1[9] = {4098, 1, 5743, 4098, -1408, -2924, 4096, 7260, 1};
  const uint32_t offsets2[3] = {0x2100, 0x8000, 0x8000};
  // Roughly `kRgbToYcc` times 4096: 0.587 becomes 2404 and -0.168736 becomes -691.
  const int16_t matrix2[9] = {1224, 2404, 466, -691, -1356, 2048, 2048, -1715, -333};
  uint16_t m1[9], m2[9];
  for (unsigned i = 0; i < 9; ++i) {
    // The cast keeps the two's complement bits, so -1408 is stored as 0xFA80.
    m1[i] = static_cast<uint16_t>(matrix1[i]);
    m2[i] = static_cast<uint16_t>(matrix2[i]);
  }
  MsFuseCSC1Set(offsets1, m1);
  MsFuseCSC2Set(offsets2, m2);

  SBSAIThreshSet(6144, 2048, 512);
  const uint8_t coefficients[4] = {2, 8, 27, 32};
  SBSAICoeffSet(coefficients);
  SBSAINormMemSet(sbs::kNormalisation);
}

void CISPFuseProcDrvQ8::FuseProcProcess(const q6isp::sMetaData* md, const sFuseProcParam* p) {
  // The long exposure is the second readout's. Both exposures count the same sensor clock, so
  // their ratio is that of their times in microseconds.
  const q6isp::sAEMetaData exposure = q6isp::AERecordOf(md->exposure);
  const uint32_t longExposure = exposure.sifrExposure;
  const uint16_t longGain = exposure.sifrAnalogGain;
  const uint32_t shortExposure = exposure.exposure;
  const uint16_t shortGain = exposure.analogGain;
  // Multiplying in float avoids the overflow a 32-bit integer product could have. The gain unit
  // cancels in the ratio, and a zero product gives ratio 0 instead of a division by zero.
  const float shortProduct = static_cast<float>(shortExposure) * shortGain;
  const float r =
      shortProduct != 0.0f ? static_cast<float>(longExposure) * longGain / shortProduct : 0.0f;
  // 4096 stands for 1.0. A long exposure four times the short one gives a = 16384 and b = 4^0.9 x
  // 4096, about 14263; from a ratio of 16 on, `a` stays at 65535.
  const auto a = base::SaturateCast<uint16_t>(std::round(r * 4096.0f));
  const auto b = base::SaturateCast<uint16_t>(std::round(std::pow(r, 0.9f) * 4096.0f));
  FuseLongGainSet(a, b);
  MsFuseLongGainSet(a, b);
  const uint16_t w = p->minDenBoost != 0 ? 32 : 0;
  FuseMinDenWeightSet(8, w);
  MsFuseMinDenWeightSet(8, w);

  const q6isp::wire::sBTRGGB16& frameGains = md->head.colourGains;
  // 4096 is a gain of 1.0, and green is taken from `gr` alone. If one gain is zero the three are
  // replaced together, which also keeps `norm` and `v` above zero for the divisions below.
  float g[3] = {frameGains.r / 4096.0f, frameGains.gr / 4096.0f, frameGains.b / 4096.0f};
  if (g[0] == 0.0f || g[1] == 0.0f || g[2] == 0.0f)
    std::copy(std::begin(kDefaultGains), std::end(kDefaultGains), g);
  // Q = (M D)(M D)^T; only its first element and the gains' norm are used.
  double q00 = 0;
  // The length of the luma row after scaling by the gains. With unit gains `v` is about 0.669 and
  // `norm` about 1.732.
  for (unsigned c = 0; c < 3; ++c) q00 += (kRgbToYcc[0][c] * g[c]) * (kRgbToYcc[0][c] * g[c]);
  const float v = static_cast<float>(std::sqrt(q00));
  const float norm = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);

  const float* t = p->strong != 0 ? kStrongThresholds : kThresholds;
  float scales[5];
  // A smaller threshold gives a larger factor. With unit gains and the normal thresholds, the
  // first is 1 / 1.25 / 1.732, about 0.46.
  for (unsigned k = 0; k < 5; ++k) scales[k] = (1.0f / t[k + 1]) / norm;
  sFuseProcInvStd scale[5], max;
  Num2RangeData(scales, scale, 5);
  const float tenth = 0.1f;
  Num2RangeData(&tenth, &max, 1);

  uint16_t levels[33];
  for (unsigned i = 0; i < 33; ++i)
    levels[i] = p->logLevels != 0 ? kLogLevels[i] : static_cast<uint16_t>(32 * i);
  const frame_noise::Inputs in = frame_noise::Of(*md);
  // Stays zero when there is no noise model; the divisions below then give infinity, which is
  // coded with the largest exponent.
  uint32_t std[33] = {};
  if (CNoiseModel::instance != nullptr) {
    CNoiseModel::instance->GetStdTableByID(in.sensorId, false, false, in.binned, in.hdr, false,
                                           in.configuration, in.analogueGain, in.digitalGain,
                                           in.whiteLevelGain, in.hdrRatio, levels, 33, std, true);
  }
  float inverse[33], fused[33];
  for (unsigned i = 0; i < 33; ++i) {
    // A deviation of 64 gives 1024, coded as 0x500.
    inverse[i] = 65536.0f / static_cast<float>(std[i]);
    // The single-scale unit has no per-scale factors, so its threshold and luma gain are folded
    // into the table: with unit gains and threshold 1.25, 1024 becomes about 817.
    fused[i] = inverse[i] / t[0] / (1.5f * v);
  }
  sFuseProcInvStd invMs[33], invFuse[33];
  Num2RangeData(inverse, invMs, 33);
  Num2RangeData(fused, invFuse, 33);
  FuseInvStdMemSet(invFuse);
  FuseInvStdMaxSet(max);
  // The class has no setter for the multi-scale table, so it is written directly.
  uint32_t words[33];
  for (unsigned i = 0; i < 33; ++i) words[i] = invMs[i].word;
  regs_.WriteTable(ms::kInvStdTable, words, 33);
  MsFuseInvStdScaleMaxSet(scale, max);
}
