#include "rig/devices/camera/cv_pipe_model.h"

#include <algorithm>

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

/// A bilinear sample: the two source indices and the weight of the second, along one axis.
struct Tap {
  int64_t first;
  int64_t weight;  ///< Of `first + 1`, out of kOne.
};

Tap TapAt(uint32_t phase, uint32_t step, uint32_t index) {
  const int64_t position = int64_t{phase} * kPhaseScale + int64_t{index} * step;
  return {position >> kFractionBits, position & (kOne - 1)};
}

/// One plane's sampling out of the four words, each of which holds a luma and a chroma value.
CvPipeSettings::Sampling SamplingOf(const base::Field& half, uint32_t phaseX, uint32_t phaseY,
                                    uint32_t stepX, uint32_t stepY) {
  const auto in = [&](uint32_t word) { return static_cast<uint32_t>(half.in(word)); };
  return {.phaseX = in(phaseX), .phaseY = in(phaseY), .stepX = in(stepX), .stepY = in(stepY)};
}

/// One plane read through its clamped grid, a component of `components` interleaved.
class Grid {
 public:
  Grid(const Picture& picture, uint32_t width, uint32_t height, unsigned components,
       unsigned sampleBytes)
      : picture_(picture),
        width_(width),
        height_(height),
        components_(components),
        shift_(8 * (sampleBytes - 1)) {}

  /// Component `c` at (x, y), 2^-28 units of an 8-bit sample.
  int64_t Bilinear(const Tap& x, const Tap& y, unsigned c) const {
    const int64_t top = Row(x, y.first, c), bottom = Row(x, y.first + 1, c);
    return top * (kOne - y.weight) + bottom * y.weight;
  }

 private:
  int64_t Row(const Tap& x, int64_t y, unsigned c) const {
    return Sample(x.first, y, c) * (kOne - x.weight) + Sample(x.first + 1, y, c) * x.weight;
  }
  int64_t Sample(int64_t x, int64_t y, unsigned c) const {
    const auto cx = static_cast<uint32_t>(std::clamp<int64_t>(x, 0, int64_t{width_} - 1));
    const auto cy = static_cast<uint32_t>(std::clamp<int64_t>(y, 0, int64_t{height_} - 1));
    return picture_.At(cx * components_ + c, cy) >> shift_;
  }

  const Picture& picture_;
  uint32_t width_, height_;
  unsigned components_;
  unsigned shift_;
};

uint8_t Channel(const std::array<int16_t, 9>& m, unsigned row, const std::array<int64_t, 3>& ycc) {
  int64_t sum = 0;
  for (unsigned k = 0; k < 3; ++k) sum += int64_t{m[3 * row + k]} * ycc[k];
  constexpr unsigned kBits = 2 * kFractionBits + kCoefficientBits;
  const int64_t rounded = (sum + (int64_t{1} << (kBits - 1))) >> kBits;
  return static_cast<uint8_t>(std::clamp<int64_t>(rounded, 0, 255));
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
  if (s.sourceWidth < 2 || s.sourceHeight == 0)
    Fail("the CV pipe has a source of %u x %u", s.sourceWidth, s.sourceHeight);
  const Grid y(luma, s.sourceWidth, s.sourceHeight, 1, sampleBytes);
  const Grid cbcr(chroma, s.sourceWidth / 2, (s.sourceHeight + 1) / 2, 2, sampleBytes);
  constexpr int64_t kCentre = kChromaCentre << (2 * kFractionBits);
  for (uint32_t j = 0; j < s.outputHeight; ++j) {
    const Tap lumaY = TapAt(s.luma.phaseY, s.luma.stepY, j);
    const Tap chromaY = TapAt(s.chroma.phaseY, s.chroma.stepY, j);
    const std::span<std::byte> line = output.Line(j);
    for (uint32_t i = 0; i < s.outputWidth; ++i) {
      const Tap lumaX = TapAt(s.luma.phaseX, s.luma.stepX, i);
      const Tap chromaX = TapAt(s.chroma.phaseX, s.chroma.stepX, i);
      const std::array<int64_t, 3> ycc = {y.Bilinear(lumaX, lumaY, 0),
                                          cbcr.Bilinear(chromaX, chromaY, 0) - kCentre,
                                          cbcr.Bilinear(chromaX, chromaY, 1) - kCentre};
      std::byte* pixel = line.data() + 4 * size_t{i};
      pixel[0] = std::byte{255};
      for (unsigned c = 0; c < 3; ++c) pixel[1 + c] = std::byte{Channel(s.coefficients, c, ycc)};
    }
  }
}

}  // namespace rig::camera
