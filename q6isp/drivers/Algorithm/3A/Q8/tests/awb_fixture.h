// A grey surface under a light of given R/G and B/G, as the front end would report it to the
// white-balance engine: 16 × 16 tiles over a 1,536 × 1,088 window, the 64 × 64 chroma histogram
// with one count per pixel at the bin of the programmed colour set-up (exact logarithms), and a
// frame record with the white-balance inputs. The closed forms that judge the engine are here
// too, written from the definitions and sharing no code with the engine.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "q6isp/common/awb_frame_inputs.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "vrn/core/CObject.h"

namespace awb_test {

/// The built-in colour set-up C0.
struct ColourSetup {
  double wR = 930, wG = 2759, wB = 407;
  double cosine = 2402, sine = 3318;
  double offX = 117, offY = 66;
  double scaleX = 16384, scaleY = 65536;
};

struct Light {
  double rg;  ///< R/G of a grey surface.
  double bg;
};
inline constexpr Light kWarm{0.57657, 0.45325};
inline constexpr Light kCool{0.44040, 0.63398};

/// Bin position of means (R, G, B) against their luma, with exact logarithms (the hardware's).
inline void ExactBin(const ColourSetup& s, double r, double g, double b, double* x, double* y) {
  const double luma = (s.wR * r + s.wG * g + s.wB * b) / (s.wR + s.wG + s.wB);
  const double dR = 32 * std::log2(r / luma);
  const double dB = 32 * std::log2(b / luma);
  const double c1 = (dR * s.cosine - dB * s.sine) / 4096;
  const double c2 = (dB * s.cosine + dR * s.sine) / 4096;
  *x = s.scaleX / 65536 * (c1 + s.offX) - 16;
  *y = s.scaleY / 65536 * (c2 + s.offY) - 16;
}

/// The gains G/R and G/B of the illuminant whose white lies at bin (x, y).
inline void GainsOfWhitePoint(const ColourSetup& s, double x, double y, double* gR, double* gB) {
  const double c1 = (x + 16) * 65536 / s.scaleX - s.offX;
  const double c2 = (y + 16) * 65536 / s.scaleY - s.offY;
  const double r = std::exp2((c1 * s.cosine + c2 * s.sine) / 4096 / 32);
  const double b = std::exp2((c2 * s.cosine - c1 * s.sine) / 4096 / 32);
  const double t = (s.wR + s.wG + s.wB) - b * s.wB - r * s.wR;
  *gR = t / (r * s.wG);
  *gB = t / (b * s.wG);
}

/// Colour temperature of x by an x-to-CCT table, linear in reciprocal temperature.
struct CCTEntry {
  int x, y, cct;
};
inline constexpr CCTEntry kDefaultX2CCT[8] = {
    {5809, 4795, 2500}, {5386, 4795, 2762}, {4808, 4803, 3192}, {4255, 4808, 3721},
    {3768, 4808, 4327}, {3364, 4803, 4997}, {3028, 4800, 5724}, {2757, 4797, 6500}};
inline double CCTOf(double x, const CCTEntry* t = kDefaultX2CCT, int n = 8) {
  const double X = std::round(x * 256);
  if (X >= t[0].x) return t[0].cct;
  if (X <= t[n - 1].x) return t[n - 1].cct;
  int i = 1;
  while (t[i].x > X) ++i;
  const double f = (X - t[i - 1].x) / (t[i].x - t[i - 1].x);
  return 1e6 / (1e6 / t[i - 1].cct + (1e6 / t[i].cct - 1e6 / t[i - 1].cct) * f);
}

/// One frame's statistics block.
class StatsFrame {
 public:
  static constexpr int kTiles = 16;
  static constexpr uint32_t kWidth = 1536, kHeight = 1088;
  static constexpr uint32_t kTilePixels = 96 * 68;
  static constexpr uint32_t kTileOffset = 1152;
  static constexpr uint32_t kAreaOffset = kTileOffset + 256 * 64;
  static constexpr uint32_t kWindowOffset = kAreaOffset + 16384 + 4736;

  StatsFrame() : bytes_(kWindowOffset + 2 * 96 + 64) {}

  /// A grey surface at green level `g` (8-bit scale) under `light`.
  void Light(awb_test::Light light, double g = 100, const ColourSetup& s = {}) {
    std::fill(bytes_.begin(), bytes_.end(), std::byte{0});
    auto& h = Header();
    h.numTilesX = kTiles;
    h.numTilesY = kTiles;
    h.tileRegionWidth = kWidth;
    h.tileRegionHeight = kHeight;
    h.tileAreaOffset = kTileOffset;
    h.miscAreaOffset = kAreaOffset;
    h.colorHistEnable = 1;
    h.awbWindowSize[0] = (kWidth << 16) | kHeight;
    h.awbWindowEnable[0] = 1;
    const double r = light.rg * g;
    const double b = light.bg * g;
    const double luma = (s.wR * r + s.wG * g + s.wB * b) / 4096;
    auto* tiles = reinterpret_cast<q6isp::_TILE_Stat_Elem*>(bytes_.data() + kTileOffset);
    const auto sum = [](double mean) {
      return static_cast<uint32_t>(std::lround(kTilePixels * mean));
    };
    for (int i = 0; i < kTiles * kTiles; ++i) {
      auto& t = tiles[i];
      t.red[0] = t.red[2] = sum(r);
      t.green[0] = t.green[2] = sum(g);
      t.blue[0] = t.blue[2] = sum(b);
      t.red[1] = sum(r);
      t.green[1] = sum(luma);
      t.blue[1] = sum(b);
      for (int k = 0; k < 3; ++k) t.count[k] = kTilePixels;
    }
    double x;
    double y;
    ExactBin(s, r, g, b, &x, &y);
    const int column = static_cast<int>(std::floor(x + 16));
    const int row = static_cast<int>(std::floor(y + 16));
    auto* histogram = reinterpret_cast<base::Le<uint32_t>*>(bytes_.data() + kAreaOffset);
    histogram[row * 64 + column] = kWidth * kHeight;
    auto* window = reinterpret_cast<q6isp::_AEAWB_Stat_Elem*>(bytes_.data() + kWindowOffset);
    window->word[0] = sum(r) * 256;
    window->word[4] = sum(g) * 256;
    window->word[8] = sum(b) * 256;
    window->word[12] = kTilePixels * 256;
  }

  q6isp::_FE_3A_Stats_Q8& Header() {
    return *reinterpret_cast<q6isp::_FE_3A_Stats_Q8*>(bytes_.data());
  }
  const q6isp::_FE_3A_Stats_Q8* Block() const {
    return reinterpret_cast<const q6isp::_FE_3A_Stats_Q8*>(bytes_.data());
  }

 private:
  std::vector<std::byte> bytes_;
};

/// A frame record with the white-balance inputs of a steady, flash-free frame at `lux`.
inline std::unique_ptr<q6isp::sMetaData> Frame(uint16_t lux = 400) {
  auto meta = std::make_unique<q6isp::sMetaData>();
  std::memset(meta.get(), 0, sizeof(q6isp::sMetaData));
  q6isp::sAWBFrameInputs in{};
  in.runFlag = 1;
  in.flashPhase = 1;
  in.brightnessValue = lux;
  in.luxEstimate = static_cast<float>(lux);
  in.luxHigh = lux;
  in.exposureWord[0] = in.exposureWord[1] = in.exposureWord[2] = in.exposureWord[3] = 256;
  q6isp::StoreAWBFrameInputs(*meta, in);
  return meta;
}

/// What the engine logs, gathered as text for the lifetime of the capture.
class LogCapture {
 public:
  LogCapture() : logger_(Capture, std::vsnprintf) { Text().clear(); }
  std::string Take() {
    std::string text;
    text.swap(Text());
    return text;
  }

 private:
  static std::string& Text() {
    static std::string text;
    return text;
  }
  static int Capture(const char* format, va_list arguments) {
    char line[512];
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    Text() += line;
    return length;
  }
  CLogger logger_;
};

}  // namespace awb_test
