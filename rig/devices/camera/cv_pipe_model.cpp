#include "rig/devices/camera/cv_pipe_model.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bits.h"
#include "q6isp/wire/cv_pipe_conversion.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

namespace conversion = q6isp::wire::cv_pipe_conversion;

constexpr uint32_t kSecondPipe = 0x3'8490 - 0x2'C000;
constexpr uint32_t kControl = 0x2'C000;

constexpr base::Field kMode{.shift = 4, .width = 3};
constexpr base::Field kSourceWidth{.shift = 0, .width = 14},
    kSourceHeight{.shift = 16, .width = 13};
constexpr base::Field kOutputWidth{.shift = 0, .width = 12},
    kOutputHeight{.shift = 16, .width = 13};
/// Every sampling word holds the luma value in its low half, the chroma value in its high half.
constexpr base::Field kLuma{.shift = 0, .width = 16}, kChroma{.shift = 16, .width = 16};
constexpr base::Field kCoefficient{.shift = 0, .width = 16};

/// Positions and weights count 2^-14 of a source pixel; a phase is in eighths.
constexpr unsigned kFractionBits = 14;
constexpr int64_t kOne = int64_t{1} << kFractionBits;
constexpr uint32_t kPhaseScale = 1u << (kFractionBits - 3);
/// Coefficients are 3.12.
constexpr unsigned kCoefficientBits = 12;
constexpr int64_t kChromaCentre = 128;

/// Along one axis: for each output index the two source indices (clamped) of its bilinear sample
/// and the weight of the second, out of kOne.
struct Taps {
  Taps(uint32_t phase, uint32_t step, uint32_t count, uint32_t size) {
    first.resize(count);
    second.resize(count);
    weight.resize(count);
    const auto clamp = [&](int64_t at) {
      return static_cast<uint32_t>(std::clamp<int64_t>(at, 0, int64_t{size} - 1));
    };
    for (uint32_t i = 0; i < count; ++i) {
      const int64_t position = int64_t{phase} * kPhaseScale + int64_t{i} * step;
      first[i] = clamp(position >> kFractionBits);
      second[i] = clamp((position >> kFractionBits) + 1);
      weight[i] = position & (kOne - 1);
    }
  }
  std::vector<uint32_t> first, second;
  std::vector<int64_t> weight;
};

/// One plane's sampling out of the four words, each of which holds a luma and a chroma value.
CvPipeSettings::Sampling SamplingOf(const base::Field& half, uint32_t phaseX, uint32_t phaseY,
                                    uint32_t stepX, uint32_t stepY) {
  const auto in = [&](uint32_t word) { return static_cast<uint32_t>(half.in(word)); };
  return {.phaseX = in(phaseX), .phaseY = in(phaseY), .stepX = in(stepX), .stepY = in(stepY)};
}

/// A plane's samples as 8-bit values (the high byte of 16-bit ones), `components` interleaved,
/// read once.
class Grid {
 public:
  Grid(const Picture& picture, uint32_t width, uint32_t height, unsigned components,
       unsigned sampleBytes)
      : line_(size_t{width} * components), values_(line_ * height) {
    for (uint32_t y = 0; y < height; ++y) {
      const std::byte* from = picture.Line(y).data();
      uint8_t* to = values_.data() + y * line_;
      if (sampleBytes == 1) {
        std::memcpy(to, from, line_);
        continue;
      }
      for (size_t x = 0; x < line_; ++x) to[x] = std::to_integer<uint8_t>(from[2 * x + 1]);
    }
  }
  const uint8_t* Row(uint32_t y) const { return values_.data() + y * line_; }

 private:
  size_t line_;
  std::vector<uint8_t> values_;
};

/// One component of a grid's lines blended along x for every output column, in 2^-14 units of
/// an 8-bit sample. It keeps the last two lines it blended, since the vertical taps of neighbouring
/// output rows share their lines.
class HorizontalBlend {
 public:
  HorizontalBlend(const Grid& grid, const Taps& taps, unsigned components, unsigned component)
      : grid_(grid), taps_(taps), components_(components), component_(component) {
    for (Slot& slot : slots_) slot.values.resize(taps.weight.size());
  }

  const std::vector<double>& Of(uint32_t line) {
    for (unsigned k = 0; k < 2; ++k) {
      if (slots_[k].line == line) {
        recent_ = k;
        return slots_[k].values;
      }
    }
    recent_ ^= 1;
    Slot& slot = slots_[recent_];
    slot.line = line;
    const uint8_t* row = grid_.Row(line);
    for (size_t i = 0; i < slot.values.size(); ++i) {
      const int64_t first = row[components_ * taps_.first[i] + component_];
      const int64_t second = row[components_ * taps_.second[i] + component_];
      slot.values[i] =
          static_cast<double>(first * (kOne - taps_.weight[i]) + second * taps_.weight[i]);
    }
    return slot.values;
  }

 private:
  struct Slot {
    int64_t line = -1;
    std::vector<double> values;
  };
  const Grid& grid_;
  const Taps& taps_;
  unsigned components_, component_;
  std::array<Slot, 2> slots_;
  unsigned recent_ = 0;
};

/// One channel from its matrix row and Y, Cb - 128, Cr - 128 in 2^-28 units, rounded half up and
/// clamped to 0-255. Every product and sum is an integer below 2^53, so that doubles carry it
/// exactly; the clamp comes before the truncation, which then rounds down.
inline std::byte Channel(const std::array<double, 3>& m, double y, double cb, double cr) {
  constexpr unsigned kBits = 2 * kFractionBits + kCoefficientBits;
  constexpr double kHalf = static_cast<double>(int64_t{1} << (kBits - 1));
  constexpr double kScale = 1.0 / static_cast<double>(int64_t{1} << kBits);
  const double value = (m[0] * y + m[1] * cb + m[2] * cr + kHalf) * kScale;
  return static_cast<std::byte>(static_cast<int32_t>(std::min(std::max(value, 0.0), 255.0)));
}

}  // namespace

CvPipeSettings CvPipeSettings::FromBank(const Storage& bank, unsigned pipe) {
  const uint32_t base = pipe == 0 ? 0 : kSecondPipe;
  const auto reg = [&](uint32_t offset) { return bank.Peek32(base + offset); };
  CvPipeSettings s{};
  s.converts = kMode.in(reg(kControl)) == conversion::kMode;
  s.sourceWidth = static_cast<uint32_t>(kSourceWidth.in(reg(conversion::kInputSize)));
  s.sourceHeight = static_cast<uint32_t>(kSourceHeight.in(reg(conversion::kInputSize)));
  const uint32_t phaseX = reg(conversion::kPhaseX), phaseY = reg(conversion::kPhaseY);
  const uint32_t stepX = reg(conversion::kStepX), stepY = reg(conversion::kStepY);
  s.luma = SamplingOf(kLuma, phaseX, phaseY, stepX, stepY);
  s.chroma = SamplingOf(kChroma, phaseX, phaseY, stepX, stepY);
  for (unsigned k = 0; k < s.coefficients.size(); ++k) {
    s.coefficients[k] =
        static_cast<int16_t>(kCoefficient.in(reg(conversion::kCoefficients + 4 * k)));
  }
  s.outputWidth = static_cast<uint32_t>(kOutputWidth.in(reg(conversion::kOutputSize)));
  s.outputHeight = static_cast<uint32_t>(kOutputHeight.in(reg(conversion::kOutputSize)));
  return s;
}

void CvPipeConvert(const CvPipeSettings& s, const Picture& luma, const Picture& chroma,
                   unsigned sampleBytes, const Picture& output) {
  // The chroma plane holds a Cb, Cr pair for every two luma samples: the width must be even.
  if (s.sourceWidth < 2 || s.sourceWidth % 2 != 0 || s.sourceHeight == 0)
    Fail("the CV pipe has a source of %u x %u", s.sourceWidth, s.sourceHeight);
  const uint32_t pairs = s.sourceWidth / 2, chromaLines = (s.sourceHeight + 1) / 2;
  const Grid y(luma, s.sourceWidth, s.sourceHeight, 1, sampleBytes);
  const Grid cbcr(chroma, pairs, chromaLines, 2, sampleBytes);
  const Taps lumaX(s.luma.phaseX, s.luma.stepX, s.outputWidth, s.sourceWidth);
  const Taps lumaY(s.luma.phaseY, s.luma.stepY, s.outputHeight, s.sourceHeight);
  const Taps chromaX(s.chroma.phaseX, s.chroma.stepX, s.outputWidth, pairs);
  const Taps chromaY(s.chroma.phaseY, s.chroma.stepY, s.outputHeight, chromaLines);
  HorizontalBlend yBlend(y, lumaX, 1, 0), cbBlend(cbcr, chromaX, 2, 0),
      crBlend(cbcr, chromaX, 2, 1);
  std::array<std::array<double, 3>, 3> matrix;
  for (unsigned k = 0; k < 9; ++k) matrix[k / 3][k % 3] = s.coefficients[k];
  constexpr double kOneD = static_cast<double>(kOne);
  constexpr double kCentre = static_cast<double>(kChromaCentre << (2 * kFractionBits));
  for (uint32_t j = 0; j < s.outputHeight; ++j) {
    // The vertical blend of two horizontal ones is the bilinear sample, in 2^-28 units.
    const double wy = static_cast<double>(lumaY.weight[j]);
    const double wc = static_cast<double>(chromaY.weight[j]);
    const double* y0 = yBlend.Of(lumaY.first[j]).data();
    const double* y1 = yBlend.Of(lumaY.second[j]).data();
    const double* cb0 = cbBlend.Of(chromaY.first[j]).data();
    const double* cb1 = cbBlend.Of(chromaY.second[j]).data();
    const double* cr0 = crBlend.Of(chromaY.first[j]).data();
    const double* cr1 = crBlend.Of(chromaY.second[j]).data();
    std::byte* pixel = output.Line(j).data();
    for (uint32_t i = 0; i < s.outputWidth; ++i, pixel += 4) {
      const double yv = y0[i] * (kOneD - wy) + y1[i] * wy;
      const double cb = cb0[i] * (kOneD - wc) + cb1[i] * wc - kCentre;
      const double cr = cr0[i] * (kOneD - wc) + cr1[i] * wc - kCentre;
      pixel[0] = std::byte{255};
      for (unsigned c = 0; c < 3; ++c) pixel[1 + c] = Channel(matrix[c], yv, cb, cr);
    }
  }
}

}  // namespace rig::camera
