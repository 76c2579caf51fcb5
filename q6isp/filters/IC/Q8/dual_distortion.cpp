// The distortion query records of the rear pair.
#include "q6isp/filters/IC/Q8/dual_distortion.h"

#include <array>
#include <cstring>

#include "base/arithmetic.h"

namespace q6isp::ic {
namespace {

/// Double k of the calibration: after the 4-byte version word, 8 bytes each.
double CalibrationDouble(const sDistortionCalData& calibration, size_t k) {
  double value = 0;
  std::memcpy(&value, reinterpret_cast<const std::byte*>(&calibration) + 4 + 8 * k, sizeof(value));
  return value;
}

int32_t Scaled(double value) { return base::SaturateCast<int32_t>(value * kDistortionScale); }

/// The info record as its 51 words.
std::span<Le<int32_t>, 51> WordsOf(sCICCmdDistortionInfo& info) {
  static_assert(sizeof(sCICCmdDistortionInfo) == 51 * sizeof(Le<int32_t>));
  return std::span<Le<int32_t>, 51>(reinterpret_cast<Le<int32_t>*>(&info), 51);
}

/// A run of info words taken from consecutive doubles.
struct WordRun {
  size_t firstWord;
  size_t count;
  size_t firstDouble;
};

// Any layout but 0xC306: 0-3 = d2-d5, 4-5 = d6-d7, 8-14 = d8-d14, 16-22 = d15-d21,
// 24-30 = d22-d28, 32-38 = d29-d35.
constexpr std::array<WordRun, 6> kLayoutRuns = {{
    {0, 4, 2},
    {4, 2, 6},
    {8, 7, 8},
    {16, 7, 15},
    {24, 7, 22},
    {32, 7, 29},
}};
// 0xC306: 0-5 = d0-d5, 7-38 = d6-d37.
constexpr std::array<WordRun, 2> kC306Runs = {{{0, 6, 0}, {7, 32, 6}}};

constexpr size_t kTemperatureDouble = 215;  ///< Byte 1,724.
constexpr size_t kTemperatureWord = 6;

/// Word `word` of a record; 0 past its end (the driver's parameter record is shorter than the
/// block's last index).
uint32_t WordAt(std::span<const std::byte> bytes, size_t word) {
  uint32_t value = 0;
  if (4 * word + sizeof(value) <= bytes.size()) {
    std::memcpy(&value, bytes.data() + 4 * word, sizeof(value));
  }
  return value;
}

}  // namespace

void DistortionInfoFromCalibration(const sDistortionCalData& calibration,
                                   sCICCmdDistortionInfo& info) {
  const std::span<Le<int32_t>, 51> words = WordsOf(info);
  const std::span<const WordRun> runs = calibration.version.get() == kDistortionLayoutC306
                                            ? std::span<const WordRun>(kC306Runs)
                                            : std::span<const WordRun>(kLayoutRuns);
  for (const WordRun& run : runs) {
    for (size_t n = 0; n < run.count; ++n) {
      words[run.firstWord + n] = Scaled(CalibrationDouble(calibration, run.firstDouble + n));
    }
  }
  words[kTemperatureWord] =
      base::SaturateCast<int32_t>(CalibrationDouble(calibration, kTemperatureDouble));
}

void DistortionInfoFromStatic(const sDistStatic& statics, sCICCmdDistortionInfo& info) {
  size_t n = 0;
  for (const auto& row : statics.extrinsic) {
    for (const double value : row) info.staticDistortion[n++] = Scaled(value);
  }
}

void ExtrinsicSignsConvert(std::span<std::byte, sizeof(sExtBaseCalData)> record) {
  static constexpr std::array<size_t, 4> kPlanar = {2, 4, 8, 10};
  static constexpr std::array<size_t, 8> kStereo = {2, 4, 6, 8, 14, 16, 18, 20};
  static constexpr std::array<size_t, 4> kOther = {1, 2, 4, 5};
  std::span<const size_t> flipped = kOther;
  switch (WordAt(record, 0)) {
    case 0x6550:
    case 0x9010:
    case 0x9020:
    case 0xC300:
      flipped = kPlanar;
      break;
    case 0x9030:
      flipped = kStereo;
      break;
    default:
      break;
  }
  // Float word k follows the version word.
  for (const size_t k : flipped) {
    const uint32_t word = WordAt(record, 1 + k) ^ 0x8000'0000U;
    std::memcpy(record.data() + 4 * (1 + k), &word, sizeof(word));
  }
}

sDistortionParams DistortionParamsOf(const sDistortion& params, const sDistStatic& statics) {
  static constexpr std::array<size_t, 3> kFirst = {0, 4, 5};
  static constexpr std::array<size_t, 11> kMore = {6, 9, 10, 11, 12, 13, 14, 17, 18, 7, 33};
  const std::span<const std::byte> words = std::as_bytes(std::span(&params, 1));
  const std::span<const std::byte> statical = std::as_bytes(std::span(&statics, 1));
  sDistortionParams block{};
  for (size_t n = 0; n < kFirst.size(); ++n) block.params[n] = WordAt(words, kFirst[n]);
  block.staticWord0 = WordAt(statical, 0);
  for (size_t n = 0; n < kMore.size(); ++n) block.moreParams[n] = WordAt(words, kMore[n]);
  std::memcpy(block.staticValues, statical.data() + 8, sizeof(block.staticValues));
  return block;
}

}  // namespace q6isp::ic
