// SYNTHETIC DATA. The back-end blocks' default register lists and built-in curves. The entries
// that the block descriptions give are kept; every other register and table entry of a list is
// generated as 0 (the bank's reset value), and the curves are generated between their given
// entries. Replace this file with the maker's data; no code depends on the values.
#include "q6isp/IspEngine/driver/Q8/back_end_defaults.h"

#include <array>
#include <cstddef>

namespace back_end_defaults {

namespace {

/// A list built at compile time: register ranges once each, then table loads through ports.
template <size_t N>
struct ListBuilder {
  std::array<uint32_t, 2 * N> words{};
  size_t count = 0;

  constexpr void Pair(uint32_t offset, uint32_t value) {
    words[2 * count] = offset;
    words[2 * count + 1] = value;
    ++count;
  }
  constexpr void Range(uint32_t first, uint32_t last) {
    for (uint32_t offset = first; offset <= last; offset += 4) Pair(offset, 0);
  }
  /// The control word before `dataPort`, then `entries` data writes.
  constexpr void Port(uint32_t dataPort, uint32_t entries, uint32_t control = 0) {
    Pair(dataPort - 4, control);
    for (uint32_t i = 0; i < entries; ++i) Pair(dataPort, 0);
  }
  /// The value of the first pair of `offset`.
  constexpr void Set(uint32_t offset, uint32_t value) {
    for (size_t i = 0; i < count; ++i) {
      if (words[2 * i] == offset) {
        words[2 * i + 1] = value;
        return;
      }
    }
  }
};

constexpr uint32_t kFrameWord = 0x04A4'0840, kFormatWord = 0x2100;

constexpr auto kRawScale = [] {
  ListBuilder<4352> list;
  list.Range(0x3C000, 0x3CA64);
  list.Range(0x40000, 0x40A64);
  list.Range(0x903F0, 0x9046C);
  list.Range(0x90F70, 0x91074);
  list.Port(0x3C0DC, 129);
  list.Port(0x3C0E4, 65);
  list.Port(0x3C120, 1156);
  for (uint32_t port : {0x3C42Cu, 0x3C434u, 0x3C43Cu, 0x3C448u, 0x3C450u, 0x3C458u, 0x3C460u})
    list.Port(port, 33);
  list.Port(0x3C748, 1296);
  list.Port(0x3C754, 33);
  for (uint32_t base : {0x3C000u, 0x40000u}) {
    list.Set(base, kFrameWord);
    list.Set(base + 8, kFormatWord);
    list.Set(base + 0xC, 1);
  }
  return list;
}();
static_assert(kRawScale.count == 4352);

constexpr auto kRawProcessing = [] {
  ListBuilder<936> list;
  list.Range(0x44000, 0x44018);
  list.Range(0x44030, 0x44710);
  list.Range(0x90470, 0x90490);
  list.Range(0x94000, 0x94044);
  list.Range(0x94A0C, 0x94A8C);
  list.Port(0x44058, 257);
  for (uint32_t copy = 1; copy <= 4; ++copy) list.Port(0x44138, 33, copy << 24);
  list.Port(0x44458, 33);
  list.Set(0x44000, kFrameWord);
  list.Set(0x44004, kFormatWord);
  list.Set(0x44008, 1);
  return list;
}();
static_assert(kRawProcessing.count == 936);

constexpr uint32_t kDemosaic[] = {0x48004, kFormatWord};

constexpr auto kColourScaling = [] {
  ListBuilder<1895> list;
  list.Range(0x4C000, 0x4C020);
  list.Range(0x4C038, 0x4CC8C);
  list.Range(0x94090, 0x940F8);
  list.Range(0x94AC4, 0x94BB0);
  list.Port(0x4C0D0, 257);
  for (uint32_t port : {0x4CB7Cu, 0x4CB88u, 0x4CB94u}) list.Port(port, 129);
  list.Port(0x4CBA0, 32);
  list.Port(0x4CBF0, 33);
  list.Port(0x4CC1C, 257);
  list.Port(0x4CC88, 35);
  list.Set(0x4C000, kFrameWord);
  list.Set(0x4C004, kFormatWord);
  list.Set(0x4C008, 1);
  return list;
}();
static_assert(kColourScaling.count == 1895);

constexpr auto kMultiScale = [] {
  ListBuilder<646> list;
  list.Range(0x540BC, 0x54690);
  // The block's own tables: the inverse-standard-deviation memory and the two below it. The
  // ports above them belong to the noise block's tables.
  list.Port(0x54FDC, 33);
  list.Port(0x54FD4, 65);
  list.Port(0x54FCC, 129);
  // The scaler half is written in three passes.
  for (int pass = 0; pass < 3; ++pass) list.Range(0x58004, 0x58038);
  constexpr uint32_t kGiven[][2] = {{0x540BC, 0x1DF00}, {0x540C0, 0x18000}, {0x540C4, 0x18000},
                                    {0x540C8, 0x1260},  {0x540CC, 0x1},     {0x540D0, 0x166F}};
  for (const auto& pair : kGiven) list.Set(pair[0], pair[1]);
  return list;
}();
static_assert(kMultiScale.count == 646);

constexpr auto kNoiseProcessing = [] {
  ListBuilder<1497> list;
  list.Range(0x50000, 0x515A4);
  list.Range(0x940FC, 0x942B0);
  list.Pair(0x94CB8, 0);
  return list;
}();
static_assert(kNoiseProcessing.count == 1497);

// Soft clip: curve 0 and curve 4 have given starts and ends; curves 1-3 lie between them, each
// steeper at its start than the one before.
constexpr auto kSoftClip = [] {
  std::array<uint16_t, 325> table{};
  constexpr uint16_t kStart0[] = {0, 19, 41, 64, 89, 117, 147, 179};
  constexpr uint16_t kEnd0[] = {3882, 3938, 3993, 4045, 4096};
  constexpr uint16_t kStart4[] = {0, 1554, 2270, 2682, 2949, 3137};
  constexpr uint16_t kEnd4[] = {4091, 4093, 4094, 4095, 4096};
  std::array<double, 65> c0{}, c4{};
  for (int i = 0; i < 65; ++i) {
    if (i < 8) {
      c0[i] = kStart0[i];
    } else if (i >= 60) {
      c0[i] = kEnd0[i - 60];
    } else {
      c0[i] = 179 + (3882.0 - 179) * (i - 7) / 53;
    }
    if (i < 6) {
      c4[i] = kStart4[i];
    } else if (i >= 60) {
      c4[i] = kEnd4[i - 60];
    } else {
      const double t = 1 - (i - 5) / 55.0;
      c4[i] = 3137 + (4091.0 - 3137) * (1 - t * t);
    }
  }
  for (int k = 0; k < 5; ++k) {
    for (int i = 0; i < 65; ++i) {
      const double v = c0[i] + (c4[i] - c0[i]) * k / 4;
      table[65 * k + i] = static_cast<uint16_t>(v + 0.5);
    }
  }
  return table;
}();

// The band-pass table is the outer product of its given row 13 and column 13.
constexpr auto kHpbp = [] {
  constexpr uint16_t kRow13[33] = {0,   0,   0,   1,   3,   7,   17,  33, 60, 98, 144,
                                   193, 232, 253, 249, 221, 178, 129, 85, 50, 27, 13,
                                   6,   2,   1,   0,   0,   0,   0,   0,  0,  0,  0};
  constexpr uint16_t kColumn13[33] = {0,   0,   0,   1,   3,   7,   16,  33, 59, 97, 144,
                                      192, 232, 253, 249, 222, 179, 130, 86, 51, 27, 13,
                                      6,   2,   1,   0,   0,   0,   0,   0,  0,  0,  0};
  std::array<uint16_t, 1089> table{};
  for (int r = 0; r < 33; ++r) {
    for (int c = 0; c < 33; ++c)
      table[33 * r + c] = static_cast<uint16_t>((kRow13[c] * kColumn13[r] + 126) / 253);
  }
  return table;
}();
static_assert(kHpbp[33 * 13 + 13] == 253 && kHpbp[33 * 13 + 15] == 221 &&
              kHpbp[33 * 15 + 13] == 222);

constexpr auto kLinearisation = [] {
  std::array<uint32_t, 257> table{};
  constexpr uint32_t kStart[] = {0, 256, 512, 768, 1012, 1265, 1521, 1777, 2024};
  for (uint32_t i = 0; i < 257; ++i) table[i] = i < 9 ? kStart[i] : 256 * i;
  table[254] = 65040;
  table[255] = 65296;
  table[256] = 65535;
  return table;
}();

}  // namespace

RegisterList RawScale() { return {kRawScale.words.data(), kRawScale.count}; }
RegisterList RawProcessing() { return {kRawProcessing.words.data(), kRawProcessing.count}; }
RegisterList Demosaic() { return {kDemosaic, 1}; }
RegisterList ColourScaling() { return {kColourScaling.words.data(), kColourScaling.count}; }
RegisterList MultiScale() { return {kMultiScale.words.data(), kMultiScale.count}; }
RegisterList NoiseProcessing() { return {kNoiseProcessing.words.data(), kNoiseProcessing.count}; }

std::span<const uint16_t, 325> HRSoftClip() { return kSoftClip; }
std::span<const uint16_t, 1089> HRHpbp() { return kHpbp; }
std::span<const uint32_t, 257> BuiltInLinearisation() { return kLinearisation; }

}  // namespace back_end_defaults
