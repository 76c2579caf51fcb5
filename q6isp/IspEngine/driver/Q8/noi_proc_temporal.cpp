// The temporal noise filter (CTF) of the noise processing block: its control word, the per-frame
// noise and weight tables derived from the noise model, the statistics read-back and the
// coefficient and data-format setters.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/driver/Q8/CISPNOIProcDrvQ8.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"

namespace {

constexpr uint32_t kFormatCurrent[] = {0x50024, 0x50034}, kFormatPrevious[] = {0x5002C, 0x5003C};
constexpr uint32_t kControl = 0x50164, kTotalWeights = 0x50188, kChromaIn = 0x50194,
                   kChromaOut = 0x501A0, kWeightWords = 0x501B4, kMotionControl = 0x50254,
                   kGainIndex = 0x50258, kUnity = 0x50288;
constexpr uint32_t kMotionTable = 85, kNoiseTable = 86, kPairTable = 87, kFlatTable = 88,
                   kStatisticsTable = 90;
constexpr uint32_t kWeightWordValues[12] = {0x181820, 0x181820, 0x181820, 0x080808,
                                            0x080808, 0x404040, 0x323232, 0x171717,
                                            0x060606, 0x010101, 0,        0};
constexpr uint32_t kReducedWords[][2] = {{0x50304, 0x20E0}, {0x50308, 0x40A0}, {0x5030C, 0x8060},
                                         {0x50310, 0x8020}, {0x50344, 0xFFC0}, {0x50348, 0xFF80},
                                         {0x5034C, 0xFF40}};

constexpr unsigned kLevels = 33;
constexpr auto kSignalLevels = [] {
  std::array<uint16_t, kLevels> levels{};
  for (unsigned i = 0; i < kLevels; ++i) {
    levels[i] = static_cast<uint16_t>(i <= 16   ? 16 * i
                                      : i <= 24 ? 256 + 32 * (i - 16)
                                                : 512 + 64 * (i - 24));
  }
  return levels;
}();

}  // namespace

void CISPNOIProcDrvQ8::CTFConfig(uint16_t unused, uint16_t a, bool b, bool flag,
                                 eNoiProcMLUTMode mode) {
  CTFConfig(unused, a, b, flag, mode, 0, 0, 0, 0);
}

void CISPNOIProcDrvQ8::CTFConfig(uint16_t, uint16_t a, bool b, bool, eNoiProcMLUTMode, uint32_t c,
                                 uint32_t d, uint32_t e, uint32_t f) {
  const uint32_t value = (a & 1u) << 2 | uint32_t{b} << 1 | (c & 1u) << 15 | (d & 1u) << 14 |
                         (e & 1u) << 24 | (f & 1u) << 12 | 0x200'0000;
  regs_.Write(kControl, (regs_.Read(kControl) & 0xBCFC'07F9) | value);
}

void CISPNOIProcDrvQ8::CTFMotionMemAccess(uint16_t* data, uint16_t, uint16_t count, bool write) {
  regs_.AccessTable(kMotionTable, data, count, write);
}

void CISPNOIProcDrvQ8::CTFMotionMemAccess(uint16_t* data, uint16_t a, uint16_t count, uint16_t& low,
                                          uint16_t& high, bool write) {
  CTFMotionMemAccess(data, a, count, write);
  if (write) {
    regs_.Merge(kMotionControl, 0xFFFF'000F, (low & 15u) | uint32_t{high} << 16);
  } else {
    const uint32_t word = regs_.Read(kMotionControl);
    low = static_cast<uint16_t>(word & 15);
    high = static_cast<uint16_t>(word >> 16);
  }
}

void CISPNOIProcDrvQ8::CTFdTotCoeffSet(const uint8_t* coefficients) {
  for (unsigned k = 0; k < 3; ++k) regs_.Write(kTotalWeights + 4 * k, coefficients[k]);
}

void CISPNOIProcDrvQ8::CTFChromaCoeffInOutSet(const int8_t* in, const int8_t* out) {
  for (unsigned k = 0; k < 3; ++k) regs_.Write(kChromaIn + 4 * k, static_cast<uint8_t>(in[k]));
  for (unsigned k = 0; k < 5; ++k) regs_.Write(kChromaOut + 4 * k, static_cast<uint8_t>(out[k]));
}

void CISPNOIProcDrvQ8::CTFDataFormatConfig(uint8_t depth, uint8_t format, bool shift, bool g18,
                                           bool g19, bool) {
  const uint32_t w = (format & 1u) << 16 | uint32_t{g18} << 18 | uint32_t{g19} << 19;
  for (uint32_t offset : kFormatCurrent)
    regs_.Write(offset, w | ((depth - uint32_t{shift}) & 0xFFu) << 8);
  for (uint32_t offset : kFormatPrevious) regs_.Write(offset, w | uint32_t{depth} << 8);
}

void CISPNOIProcDrvQ8::CTFProcess(uint8_t modelIndex, uint16_t, uint16_t, uint64_t, uint64_t,
                                  bool reduced, bool, uint16_t p1, uint16_t p2, uint32_t gain,
                                  uint16_t p3, bool f1, bool f2, uint16_t p0, uint16_t p4,
                                  uint32_t noiseScale, bool, bool dual, float* levelsOut,
                                  float* weightOut, float gainDivisor, uint16_t scale) {
  const float x = static_cast<float>(gain) / 256.0f;
  const float lg = std::clamp(std::log2(x), 0.0f, 3.0f);
  const auto r = static_cast<uint32_t>(std::trunc(lg + 0.5f));
  for (unsigned k = 0; k < 3; ++k) regs_.Write(kUnity + 4 * k, 0x1000);

  uint32_t deviations[kLevels] = {};
  if (CNoiseModel::instance != nullptr) {
    const uint16_t digital =
        gainDivisor != 0.0f ? base::SaturateCast<uint16_t>(std::trunc(p2 / gainDivisor)) : 0;
    CNoiseModel::instance->GetStdTable(modelIndex, false, false, f1, f2, false, p0, p1, digital, p3,
                                       p4, kSignalLevels.data(), kLevels, deviations, false);
  }
  const float g = std::sqrt(static_cast<float>(noiseScale) / 1024.0f);
  uint32_t n[kLevels];
  uint16_t m[kLevels];
  for (unsigned i = 0; i < kLevels; ++i) {
    const uint64_t v =
        uint64_t{base::SaturateCast<uint32_t>(std::trunc(g * deviations[i] + 0.5f))} * scale;
    n[i] = static_cast<uint32_t>(v >> 7);
    m[i] = static_cast<uint16_t>(v >> 23);
  }
  WriteNoiseTables(n, m);

  const unsigned k = 3 - r;
  levelsOut[0] = static_cast<float>(n[0]) / 65536.0f;
  for (unsigned j = 1; j <= 4; ++j) levelsOut[j] = static_cast<float>(n[j << k]) / 65536.0f;
  regs_.Write(kGainIndex, r & 15);
  for (unsigned i = 0; i < 12; ++i) regs_.Write(kWeightWords + 4 * i, kWeightWordValues[i]);
  WriteTotalWeights(x, reduced, dual, levelsOut, weightOut);
  if (reduced) {
    regs_.SetBit(kControl, 13, false);
    for (const auto& pair : kReducedWords) regs_.Write(pair[0], pair[1]);
  }
}

void CISPNOIProcDrvQ8::WriteNoiseTables(const uint32_t* n, const uint16_t* m) {
  for (uint32_t set = 1; set <= 3; ++set) regs_.WriteTable(kNoiseTable, m, kLevels, set);
  float b[9];
  for (unsigned k = 0; k < 9; ++k) b[k] = static_cast<float>(n[4 * k]) / 65536.0f;
  uint16_t pairs[81];
  for (int row = 0; row < 9; ++row) {
    for (int column = 0; column < 9; ++column) {
      const float v = std::trunc(b[row] + b[2 * std::abs(column - 4)] + 0.5f);
      pairs[9 * row + column] = base::SaturateCast<uint16_t>(v);
    }
  }
  for (uint32_t set = 1; set <= 2; ++set) regs_.WriteTable(kPairTable, pairs, 81, set);
  uint16_t flat[kLevels] = {128};
  for (uint32_t set = 1; set <= 3; ++set) regs_.WriteTable(kFlatTable, flat, kLevels, set);
}

void CISPNOIProcDrvQ8::WriteTotalWeights(float x, bool reduced, bool dual, float* levelsOut,
                                         float* weightOut) {
  const uint32_t w = dual ? 8 : 0;
  const float base = regs_.Bit(kControl, 14) ? 2.8f : 2.1f;
  const float kk = reduced ? base * 0.9f : base;
  const float x1 = std::max(x, 1.0f);
  float weight = kk * 8192.0f / static_cast<float>(16 + 2 * w);
  const auto i = std::clamp(static_cast<int>(std::ceil(5.0f / x1)) - 1, 0, 4);
  float level = levelsOut[i];
  if (level <= 0.0f) level = 1.0f;
  const auto q = std::clamp(static_cast<uint32_t>(base::SaturateCast<int32_t>(
                                std::trunc(weight * 64.0f * 0.2513158f / level + 0.5f))),
                            1u, 15u);
  const uint8_t c[3] = {static_cast<uint8_t>(std::min(16 * q, 255u)),
                        static_cast<uint8_t>(std::min(w * q, 255u)),
                        static_cast<uint8_t>(std::min(w * q, 255u))};
  weight = kk * 8192.0f / static_cast<float>(c[0] + c[1] + c[2]);
  *weightOut = weight;
  CTFdTotCoeffSet(c);
}

void CISPNOIProcDrvQ8::CTFStatProcess(uint16_t) {
  uint32_t entries[64] = {};
  regs_.ReadTable(kStatisticsTable, entries, 64);
  const uint32_t last = entries[63];
  const auto a = static_cast<int8_t>(last & 0xFF);
  const auto b = static_cast<int8_t>(last >> 8 & 0xFF);
  ctfStats_ = {128,
               128,
               static_cast<uint16_t>(b),
               static_cast<uint16_t>(a & ~1),
               static_cast<uint16_t>(64 * b),
               static_cast<uint16_t>(a & ~1)};
}
