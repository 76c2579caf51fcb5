// Demosaic, colour conversion, gamma, the full-size scaler (FSCL) and the picture size of the raw
// processing driver. The scaler resamples with 9-tap, 16-phase polyphase sets per direction and
// per luma and chroma, chosen by the coefficient calculator for each step.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/driver/Q8/CISPRawProcDrvQ8.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

namespace colour {
// One size register in each of three register blocks; SrcFrameSizeSet gives them all the same
// value.
constexpr uint32_t kSourceSizes[] = {0x48000, 0x44000, 0x4C000};
constexpr uint32_t kGamma = 0x4C0C8, kCsc = 0x4C0D8, kCscCoefficients = 0x4C0F0;
}  // namespace colour

namespace fscl {
// Each coefficient set takes 144 words, or 0x240 bytes, so the four sets follow one another
// directly and end at kOutputSize.
constexpr uint32_t kControl = 0x4C154, kLumaHorizontal = 0x4C160, kChromaHorizontal = 0x4C3A0,
                   kLumaVertical = 0x4C5E0, kChromaVertical = 0x4C820, kOutputSize = 0x4CA60,
                   kOffsetX = 0x4CA64, kOffsetY = 0x4CA68, kStepX = 0x4CA6C, kStepY = 0x4CA70,
                   kHalfBand = 0x4CA74, kDotDetect = 0x4CA8C, kChromaSuppress = 0x4CB10,
                   kGray = 0x4CB50, kHighFrequency = 0x4CB54, kTargetMixSelect = 0x4CB80,
                   kHighFrequencySelect = 0x4CB8C, kLumaSelect = 0x4CB98;
constexpr uint32_t kTargetMixTable = 0x4C, kHighFrequencyTable = 0x4D, kLumaTable = 0x4E,
                   kOrientationTable = 0x4F;
constexpr base::Field kMode{.shift = 1, .width = 2};
// 9 taps x 16 phases.
constexpr unsigned kCoefficients = 144;
// Steps are in 16.16, so the clamped value 0x40000 is 4.0.
constexpr uint32_t kMaxStep = 0x3FFFF, kClampedStep = 0x40000;
constexpr uint8_t kNaturalChromaSuppress[16] = {8, 3, 3, 2, 3, 3, 3, 2, 3, 3, 3, 2, 2, 2, 2, 2};
// With the first tap counted once and the other five twice, as in a symmetric filter, the sum is
// 2730 + 2 x 2731 = 8192.
constexpr int16_t kHalfBandTaps[6] = {2730, 2175, 967, 0, -280, -131};
}  // namespace fscl

namespace demosaic {
// The two curves are runs of 17 words. kNoiseStd and kNoiseLevels are adjacent runs of three,
// which DemosaicGainAdaptiveSet clears with one loop of six.
constexpr uint32_t kControl = 0x48024, kRadius = 0x48028, kGnuMode = 0x48034, kCurve = 0x48038,
                   kSecondCurve = 0x4807C, kOpticalCentre = 0x480C0, kNoiseStd = 0x480D0,
                   kNoiseLevels = 0x480DC, kRadialTable = 0x4A;
// Point-symmetric about 512 at entry 8: entries i and 16 - i add up to 1024, for example 23 +
// 1001.
constexpr uint16_t kAdaptiveCurve[17] = {0,   23,  64,  118, 179, 279, 404,  486, 512,
                                         538, 620, 745, 845, 906, 960, 1001, 1024};
}  // namespace demosaic

constexpr uint32_t kPointMask = 0x1FFF'1FFF;
// Thirteen bits each, width in the low half: 4000 x 3000 gives 0x0BB8'0FA0.
constexpr uint32_t Point(uint32_t x, uint32_t y) { return (x & 0x1FFF) | (y & 0x1FFF) << 16; }

}  // namespace

// The two sizes go to different places: srcW and srcH to the scale path selected by inst, w and h
// to the three size registers. The path pointer is used unchecked, so inst must name an existing
// path.
void CISPRawProcDrvQ8::SrcFrameSizeSet(uint16_t srcW, uint16_t srcH, uint16_t w, uint16_t h,
                                       uint32_t inst) {
  CISPRawScaleDrvQ8* path = Path(inst);
  path->SetSrcSize(srcW, srcH);
  path->SetCropSrcSize(srcW, srcH);
  for (uint32_t offset : colour::kSourceSizes) regs_.Merge(offset, kPointMask, Point(w, h));
}

void CISPRawProcDrvQ8::CSCBypass(bool bypass) { regs_.SetBit(colour::kCsc, 0, bypass); }
// Acts on the same bit as CSCBypass, so the last call of either one decides.
void CISPRawProcDrvQ8::CSC2Bypass(bool bypass) { regs_.SetBit(colour::kCsc, 0, bypass); }
void CISPRawProcDrvQ8::GammaBypass(bool bypass) { regs_.SetBit(colour::kGamma, 0, bypass); }

// Going through uint16_t keeps a negative coefficient from extending its sign into bits 16-31;
// RsmProcCSC2Get casts back to int16_t to restore it.
void CISPRawProcDrvQ8::CSCCoefficientsSet(const int16_t* coefficients) {
  for (unsigned i = 0; i < 9; ++i)
    regs_.Write(colour::kCscCoefficients + 4 * i, static_cast<uint16_t>(coefficients[i]));
}

void CISPRawProcDrvQ8::RsmProcCSC2Get(int16_t* coefficients) {
  for (unsigned i = 0; i < 9; ++i)
    coefficients[i] = static_cast<int16_t>(regs_.Read(colour::kCscCoefficients + 4 * i));
}

void CISPRawProcDrvQ8::FSCLBypass(bool bypass) { regs_.SetBit(fscl::kControl, 0, bypass); }
void CISPRawProcDrvQ8::FSCLModeSet(eFSCLMode mode) {
  // Changes bits 1 and 2 alone, leaving the bypass, chroma-suppress and dot-fix bits.
  regs_.SetField(fscl::kControl, fscl::kMode, mode & 3);
}
void CISPRawProcDrvQ8::FSCLDotFixEnable(bool enable) { regs_.SetBit(fscl::kControl, 4, enable); }
void CISPRawProcDrvQ8::FSCLChromaSuppressEnable(bool enable) {
  regs_.SetBit(fscl::kControl, 3, enable);
}

namespace {

/// One coefficient a register: the two's-complement value in bits 0-15, bits 16-31 zero.
void AccessCoefficients(ShadowRegisters& regs, uint32_t first, int16_t* c, unsigned count,
                        bool write) {
  // The direction flag lets one loop serve loading and read-back, which is why the buffer is not
  // const even for a write.
  for (unsigned i = 0; i < count; ++i) {
    if (write) {
      regs.Write(first + 4 * i, static_cast<uint16_t>(c[i]));
    } else {
      c[i] = static_cast<int16_t>(regs.Read(first + 4 * i));
    }
  }
}

}  // namespace

// The buffer must hold 144 values in either direction, as for the three accessors that follow.
void CISPRawProcDrvQ8::ScalerCoeffYHorzAccess(int16_t* c, bool write) {
  AccessCoefficients(regs_, fscl::kLumaHorizontal, c, fscl::kCoefficients, write);
}
void CISPRawProcDrvQ8::ScalerCoeffCHHorzAccess(int16_t* c, bool write) {
  AccessCoefficients(regs_, fscl::kChromaHorizontal, c, fscl::kCoefficients, write);
}
void CISPRawProcDrvQ8::ScalerCoeffYVertAccess(int16_t* c, bool write) {
  AccessCoefficients(regs_, fscl::kLumaVertical, c, fscl::kCoefficients, write);
}
void CISPRawProcDrvQ8::ScalerCoeffCHVertAccess(int16_t* c, bool write) {
  AccessCoefficients(regs_, fscl::kChromaVertical, c, fscl::kCoefficients, write);
}

void CISPRawProcDrvQ8::SetFsclHDecCoeff(const int16_t* coefficients) {
  for (unsigned i = 0; i < 6; ++i)
    regs_.Merge(fscl::kHalfBand + 4 * i, 0xFFFF, static_cast<uint16_t>(coefficients[i]));
}

// Writing replaces the low 16 bits of each word and keeps the upper ones; reading drops the upper
// ones.
void CISPRawProcDrvQ8::FsclDotDetectLUTAccess(uint16_t* thresholds, bool write) {
  for (unsigned i = 0; i < 33; ++i) {
    const uint32_t offset = fscl::kDotDetect + 4 * i;
    if (write) {
      regs_.Merge(offset, 0xFFFF, thresholds[i]);
    } else {
      thresholds[i] = static_cast<uint16_t>(regs_.Read(offset));
    }
  }
}

void CISPRawProcDrvQ8::FsclCSCoeffAccess(uint8_t (*coefficients)[4], bool write) {
  for (unsigned i = 0; i < 16; ++i) {
    const uint32_t offset = fscl::kChromaSuppress + 4 * i;
    if (write) {
      // Row by row: register 6 holds coefficients[1][2].
      regs_.Merge(offset, 0xFF, coefficients[i / 4][i % 4]);
    } else {
      coefficients[i / 4][i % 4] = static_cast<uint8_t>(regs_.Read(offset));
    }
  }
}

void CISPRawProcDrvQ8::SetFsclCCGray(uint16_t a, uint16_t b) {
  regs_.Write(fscl::kGray, b | uint32_t{a} << 16);
}

void CISPRawProcDrvQ8::FsclHFCoeffAccess(int8_t (*coefficients)[3], bool write) {
  for (unsigned i = 0; i < 9; ++i) {
    const uint32_t offset = fscl::kHighFrequency + 4 * i;
    if (write) {
      // The value is stored as a two's-complement byte, -8 as 0xF8, and the read branch restores
      // the sign.
      regs_.Merge(offset, 0xFF, static_cast<uint8_t>(coefficients[i / 3][i % 3]));
    } else {
      coefficients[i / 3][i % 3] = static_cast<int8_t>(regs_.Read(offset));
    }
  }
}

void CISPRawProcDrvQ8::FsclTargetMixMemAccess(uint8_t* table, uint16_t select, bool write) {
  regs_.AccessTable(fscl::kTargetMixTable, table, 129, write);
  // The selector is written whichever way the table is accessed, so a read must pass the value
  // that should stay in force. The next two accessors behave alike.
  regs_.Merge(fscl::kTargetMixSelect, 7, select);
}

void CISPRawProcDrvQ8::FsclHFMemAccess(uint16_t* table, uint16_t select, bool write) {
  regs_.AccessTable(fscl::kHighFrequencyTable, table, 129, write);
  regs_.Merge(fscl::kHighFrequencySelect, 7, select);
}

void CISPRawProcDrvQ8::FsclLumMemAccess(uint16_t* table, uint16_t select, bool write) {
  regs_.AccessTable(fscl::kLumaTable, table, 129, write);
  regs_.Merge(fscl::kLumaSelect, 7, select);
}

void CISPRawProcDrvQ8::FsclOriMemAccess(uint16_t* table, bool write) {
  regs_.AccessTable(fscl::kOrientationTable, table, 32, write);
}

namespace {

/// (size << 17) / output, rounded up at its last bit; 0 for an output of 0.
uint32_t DoubledRatio(uint16_t in, uint16_t out) {
  // The extra doubling leaves one fraction bit below 16.16 for the caller to round with. The shift
  // needs 64 bits, as a 16-bit size shifted by 17 can pass 32.
  return static_cast<uint32_t>(base::DivideOrZero(uint64_t{in} << 17, uint64_t{out}));
}

}  // namespace

// Programs the offsets, scaling mode, output size and steps, then loads the four coefficient sets
// that match those steps.
void CISPRawProcDrvQ8::SetPictureSize(uint32_t offX, uint32_t offY, uint16_t inW, uint16_t inH,
                                      uint16_t outW, uint16_t outH, uint16_t, bool forceScale) {
  // The offset occupies bits 16-29, a whole number of samples in the same 16.16 format as the
  // steps.
  regs_.Write(fscl::kOffsetX, (offX & 0x3FFF) << 16);
  regs_.Write(fscl::kOffsetY, (offY & 0x3FFF) << 16);
  // Mode 0 requires equal sizes, no offset and no forced scaling. FsclApply reads this mode back
  // from the register, so this call has to come before it.
  const bool identity = inW == outW && inH == outH && offX == 0 && offY == 0 && !forceScale;
  regs_.SetField(fscl::kControl, fscl::kMode, identity ? 0 : 1);
  regs_.Merge(fscl::kOutputSize, kPointMask, Point(outW, outH));

  const uint32_t rx = DoubledRatio(inW, outW), ry = DoubledRatio(inH, outH);
  auto step = [](uint32_t r) {
    // Rounds the doubled ratio to the nearest step: 2000 to 3000 gives 87381, which is odd, so the
    // step is 43691. Halving without this would give 43690.
    const uint32_t s = (r + (r & 1)) >> 1;
    return s > fscl::kMaxStep ? fscl::kClampedStep : s;
  };
  const uint32_t stepX = step(rx), stepY = step(ry);
  regs_.Write(fscl::kStepX, stepX);
  regs_.Write(fscl::kStepY, stepY);

  // The calculator's sets are constant; the access operations copy them into the registers.
  int8_t index = 0;
  if (AlgoMisc::mpInstance == nullptr) AlgoMisc::CreateInstance();
  AlgoMisc& calculator = *AlgoMisc::mpInstance;
  int16_t set[fscl::kCoefficients];
  auto load = [&](uint32_t ratio, void (CISPRawProcDrvQ8::*access)(int16_t*, bool)) {
    // The set is copied to a local buffer because the accessors take a non-const pointer.
    std::copy_n(calculator.GetFSCLCoeffs(ratio, index), fscl::kCoefficients, set);
    (this->*access)(set, true);
  };
  load(stepX, &CISPRawProcDrvQ8::ScalerCoeffYHorzAccess);
  // The horizontal chroma ratio is half the luma one: going from 4000 to 2000 the luma step is 2.0
  // and chroma uses the set for 1.0. It is derived from rx, not from the clamped step. Vertically
  // both use the same step.
  load((rx + (rx & 1)) >> 2, &CISPRawProcDrvQ8::ScalerCoeffCHHorzAccess);
  load(stepY, &CISPRawProcDrvQ8::ScalerCoeffYVertAccess);
  load(stepY, &CISPRawProcDrvQ8::ScalerCoeffCHVertAccess);
}

void CISPRawProcDrvQ8::FsclBlockInit() {
  // Sets bits 3 and 4, the chroma-suppress and dot-fix enables, and clears the rest of bits 1-10,
  // including the mode field. SetPictureSize must therefore come later.
  regs_.Merge(fscl::kControl, 0x7FE, 0x18);
  // Read as one quadrant of a symmetric kernel, the taps sum to 64 - 2 x 8 - 2 x 8 - 4 x 8 = 0, so
  // a flat area gives no response.
  int8_t highFrequency[3][3] = {{64, -8, 0}, {-8, -8, 0}, {0, 0, 0}};
  FsclHFCoeffAccess(highFrequency, true);
  std::array<uint16_t, 129> luma{};
  luma.fill(512);
  FsclLumMemAccess(luma.data(), 0, true);
  std::array<uint16_t, 32> orientation{};
  orientation.fill(512);
  FsclOriMemAccess(orientation.data(), true);
  std::array<uint8_t, 129> targetMix{};
  targetMix.fill(128);
  FsclTargetMixMemAccess(targetMix.data(), 0, true);
  SetFsclCCGray(0x8000, 0x8000);
}

// Computes the dot thresholds and fetches the tuning tables into the driver; FsclApply writes
// them. The half-band taps are the exception and go to the registers at once.
void CISPRawProcDrvQ8::FsclProcess(uint32_t sensorId, uint32_t setting, uint16_t, uint16_t,
                                   uint32_t, uint16_t zoomIndex, uint32_t gain) {
  // A gain of 0 is treated as 1 to keep the division below finite.
  const float g = static_cast<float>(gain != 0 ? gain : 1);
  // The threshold falls with the square root of the gain: 128 at a gain of 256 and 64 at 1024. All
  // 33 entries get the same value.
  const float threshold = std::trunc(128.0f / std::sqrt(g / 256.0f) + 0.5f);
  dotDetect_.fill(base::SaturateCast<uint16_t>(threshold));
  SetFsclHDecCoeff(fscl::kHalfBandTaps);
  // Without a tuning service, chromaSuppress_ and highFrequency_ keep their previous contents,
  // while the thresholds and taps above are already updated.
  if (CTuningParamService::instance == nullptr) return;
  const sFSCLSetting* tuning =
      CTuningParamService::instance->TuningParamsByID(sensorId)->FSCLSetting(setting, zoomIndex);
  std::copy_n(tuning->chromaSuppress, 16, chromaSuppress_.begin());
  std::copy_n(tuning->highFrequency, 129, highFrequency_.begin());
}

void CISPRawProcDrvQ8::FsclApply(bool natural) {
  FsclDotDetectLUTAccess(dotDetect_.data(), true);
  uint8_t suppress[4][4];
  // The built-in set is used when the mode field is 0 and natural is true; in every other case the
  // values from FsclProcess apply.
  const bool fixed = fscl::kMode.in(regs_.Read(fscl::kControl)) == 0 && natural;
  const uint8_t* source = fixed ? fscl::kNaturalChromaSuppress : chromaSuppress_.data();
  for (unsigned i = 0; i < 16; ++i) suppress[i / 4][i % 4] = source[i];
  FsclCSCoeffAccess(suppress, true);
  FsclHFMemAccess(highFrequency_.data(), 3, true);
}

void CISPRawProcDrvQ8::DemosaicBypass(bool bypass) { regs_.SetBit(demosaic::kControl, 0, bypass); }

void CISPRawProcDrvQ8::DemosaicInit() {
  // Keeps bits 21-31, sets bits 7-14 and clears the others, among them the bypass bit.
  regs_.Write(demosaic::kControl, (regs_.Read(demosaic::kControl) & 0xFFE0'0000) | 0x7F80);
  // Bits 8-10 are preserved because DemosaicRadiusScaleSet keeps its scale there.
  regs_.Write(demosaic::kRadius, (regs_.Read(demosaic::kRadius) & ~(1u << 11)) | 0xFF);
  static constexpr uint32_t kFixed[][2] = {{0x480E8, 0x8000'8000},
                                           {0x480EC, 0},
                                           {0x480F0, 0xFF40},
                                           {0x480F8, 0x0404'0010},
                                           {0x480FC, 0x0080'0080}};
  for (const auto& pair : kFixed) regs_.Write(pair[0], pair[1]);
}

// Each value is cut to its field: 18 bits for the mode, 11 for the first curve, enough for its top
// value of 1024, and 16 for the second.
void CISPRawProcDrvQ8::DemosaicGNUMode2Config(const sRGBProcGNUMode2Settings* settings) {
  regs_.Merge(demosaic::kGnuMode, 0x3'FFFF, settings->mode);
  for (unsigned i = 0; i < 17; ++i) {
    regs_.Merge(demosaic::kCurve + 4 * i, 0x7FF, settings->curve[i]);
    regs_.Merge(demosaic::kSecondCurve + 4 * i, 0xFFFF, settings->secondCurve[i]);
  }
}

// Reads back with the same widths, so values within range return unchanged.
void CISPRawProcDrvQ8::DemosaicGetSettings(sRGBProcDemosaicRegSettings* settings) {
  sRGBProcGNUMode2Settings& gnu = settings->gnu;
  gnu.mode = regs_.Read(demosaic::kGnuMode) & 0x3'FFFF;
  for (unsigned i = 0; i < 17; ++i) {
    gnu.curve[i] = static_cast<uint16_t>(regs_.Read(demosaic::kCurve + 4 * i) & 0x7FF);
    gnu.secondCurve[i] = static_cast<uint16_t>(regs_.Read(demosaic::kSecondCurve + 4 * i));
  }
}

void CISPRawProcDrvQ8::DemosaicRadialGainsSet(const uint16_t* gains) {
  regs_.WriteTable(demosaic::kRadialTable, gains, kRadialGains);
}

void CISPRawProcDrvQ8::DemosaicOptCenterSet(uint16_t x, uint16_t y) {
  regs_.Merge(demosaic::kOpticalCentre, 0x3FFF'3FFF, (x & 0x3FFFu) | (y & 0x3FFFu) << 16);
}

void CISPRawProcDrvQ8::DemosaicRadiusScaleSet(uint16_t scale) {
  regs_.Merge(demosaic::kRadius, 0x700, uint32_t{scale} << 8);
}

// None of the arguments is used. The call loads the fixed curve with mode 0 and an all-zero second
// curve.
void CISPRawProcDrvQ8::DemosaicGainAdaptiveSet(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                               uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                               uint32_t, uint32_t, uint32_t, uint32_t) {
  sRGBProcGNUMode2Settings settings{};
  std::copy(std::begin(demosaic::kAdaptiveCurve), std::end(demosaic::kAdaptiveCurve),
            settings.curve);
  DemosaicGNUMode2Config(&settings);
  // Six words cover both the deviations and the levels, so DemosaicNoiseStdGet returns zeros after
  // this.
  for (unsigned i = 0; i < 6; ++i) regs_.Write(demosaic::kNoiseStd + 4 * i, 0);
}

void CISPRawProcDrvQ8::DemosaicNoiseStdGet(uint32_t* std, uint16_t* level, uint8_t* count) {
  for (unsigned i = 0; i < 3; ++i) {
    std[i] = regs_.Read(demosaic::kNoiseStd + 4 * i);
    const uint32_t word = regs_.Read(demosaic::kNoiseLevels + 4 * i);
    level[i] = static_cast<uint16_t>(word);
    // The count is in bits 16-19 above the 16-bit level: 0x0003'0200 is level 512 with count 3.
    count[i] = static_cast<uint8_t>(word >> 16 & 0xF);
  }
}
