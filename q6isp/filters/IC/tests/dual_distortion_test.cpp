// The distortion query records against a decoder of the calibration bytes written here, from the
// record's layout alone.
#include "q6isp/filters/IC/Q8/dual_distortion.h"

#include <array>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using q6isp::sCICCmdDistortionInfo;
using q6isp::sDistortionCalData;
using q6isp::sExtBaseCalData;

/// A calibration whose double k is (k + 1) / 1,000 + 0.0000004, and whose byte 1,724 holds 31.7.
sDistortionCalData Calibration(uint32_t version) {
  std::array<std::byte, sizeof(sDistortionCalData)> bytes{};
  std::memcpy(bytes.data(), &version, 4);
  for (size_t k = 0; 4 + 8 * k + 8 <= 1724; ++k) {
    const double value = static_cast<double>(k + 1) / 1000.0 + 0.0000004;
    std::memcpy(bytes.data() + 4 + 8 * k, &value, 8);
  }
  const double temperature = 31.7;
  std::memcpy(bytes.data() + 1724, &temperature, 8);
  sDistortionCalData record;
  std::memcpy(&record, bytes.data(), sizeof(record));
  return record;
}

/// Double k of the calibration as its bytes hold it.
double Double(const sDistortionCalData& record, size_t k) {
  double value;
  std::memcpy(&value, reinterpret_cast<const std::byte*>(&record) + 4 + 8 * k, 8);
  return value;
}

int32_t Word(const sCICCmdDistortionInfo& info, size_t k) {
  int32_t value;
  std::memcpy(&value, reinterpret_cast<const std::byte*>(&info) + 4 * k, 4);
  return value;
}

constexpr int32_t kUntouched = 0x5A5A5A5A;

sCICCmdDistortionInfo Untouched() {
  sCICCmdDistortionInfo info;
  std::memset(&info, 0x5A, sizeof(info));
  return info;
}

int32_t Micro(double value) { return static_cast<int32_t>(std::trunc(value * 1e6)); }

TEST(DistortionInfo, AnyLayoutButC306SkipsTheOrderZeroWords) {
  const sDistortionCalData calibration = Calibration(0xC304);
  sCICCmdDistortionInfo info = Untouched();
  q6isp::ic::DistortionInfoFromCalibration(calibration, info);
  // words 0-3 = d2-d5, 4-5 = d6-d7, 8-14 = d8-d14, 16-22 = d15-d21, 24-30 = d22-d28,
  // 32-38 = d29-d35.
  const std::array<int, 39> source = {2,  3,  4,  5,  6,  7,  -1, -1, 8,  9,  10, 11, 12,
                                      13, 14, -1, 15, 16, 17, 18, 19, 20, 21, -1, 22, 23,
                                      24, 25, 26, 27, 28, -1, 29, 30, 31, 32, 33, 34, 35};
  for (size_t w = 0; w < source.size(); ++w) {
    if (w == 6) continue;
    const int32_t expected = source[w] < 0 ? kUntouched : Micro(Double(calibration, source[w]));
    EXPECT_EQ(Word(info, w), expected) << "word " << w;
  }
  EXPECT_EQ(Word(info, 6), 31);  // Not scaled.
  EXPECT_EQ(Word(info, 39), kUntouched);
}

TEST(DistortionInfo, LayoutC306FillsEveryCoefficient) {
  const sDistortionCalData calibration = Calibration(0xC306);
  sCICCmdDistortionInfo info = Untouched();
  q6isp::ic::DistortionInfoFromCalibration(calibration, info);
  for (size_t w = 0; w < 6; ++w) EXPECT_EQ(Word(info, w), Micro(Double(calibration, w)));
  for (size_t w = 7; w <= 38; ++w) EXPECT_EQ(Word(info, w), Micro(Double(calibration, w - 1)));
  EXPECT_EQ(Word(info, 7), Micro(0.007 + 0.0000004));
}

TEST(DistortionInfo, StaticValuesAreTheExtrinsicMatrixInMillionths) {
  sDistStatic statics{};
  for (size_t r = 0; r < 3; ++r) {
    for (size_t c = 0; c < 4; ++c) statics.extrinsic[r][c] = -0.5 + 0.125 * double(4 * r + c);
  }
  sCICCmdDistortionInfo info = Untouched();
  q6isp::ic::DistortionInfoFromStatic(statics, info);
  EXPECT_EQ(Word(info, 39), -500000);
  EXPECT_EQ(Word(info, 50), 875000);
  EXPECT_EQ(Word(info, 38), kUntouched);
}

sExtBaseCalData Extrinsic(uint32_t version) {
  std::array<std::byte, sizeof(sExtBaseCalData)> bytes{};
  std::memcpy(bytes.data(), &version, 4);
  for (size_t k = 0; k < 30; ++k) {
    const float value = 1.0F + static_cast<float>(k);
    std::memcpy(bytes.data() + 4 + 4 * k, &value, 4);
  }
  sExtBaseCalData record;
  std::memcpy(&record, bytes.data(), sizeof(record));
  return record;
}

float FloatWord(const sExtBaseCalData& record, size_t k) {
  float value;
  std::memcpy(&value, reinterpret_cast<const std::byte*>(&record) + 4 + 4 * k, 4);
  return value;
}

TEST(ExtrinsicSigns, TheVersionNamesTheNegatedWords) {
  struct Case {
    uint32_t version;
    std::array<bool, 30> negated;
  };
  const auto negated = [](std::initializer_list<size_t> words) {
    std::array<bool, 30> flags{};
    for (const size_t w : words) flags[w] = true;
    return flags;
  };
  const Case cases[] = {
      {0x6550, negated({2, 4, 8, 10})},
      {0xC300, negated({2, 4, 8, 10})},
      {0x9030, negated({2, 4, 6, 8, 14, 16, 18, 20})},
      {0x1234, negated({1, 2, 4, 5})},
  };
  for (const Case& c : cases) {
    sExtBaseCalData record = Extrinsic(c.version);
    q6isp::ic::ExtrinsicSignsConvert(std::span<std::byte, sizeof(sExtBaseCalData)>(
        reinterpret_cast<std::byte*>(&record), sizeof(record)));
    for (size_t k = 0; k < 30; ++k) {
      const float expected = (c.negated[k] ? -1.0F : 1.0F) * (1.0F + static_cast<float>(k));
      EXPECT_EQ(FloatWord(record, k), expected) << std::hex << c.version << " word " << k;
    }
  }
}

}  // namespace
