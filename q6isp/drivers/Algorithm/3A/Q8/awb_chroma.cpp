// The chroma space of the engine, which coincides with the statistics' colour histogram: colours
// become differences of 32 log2 against green (or luma), rotated and scaled into 32 × 32 bins.
// Every white point, projection point and histogram bin of the engine lives here.
#include <algorithm>
#include <cmath>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_math.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"

namespace q6isp {
namespace {
constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAWBAFELite";
}  // namespace

float CAWBAFE::Log2Table(float v) const {
  // Interpolates linearly between neighbouring table entries. At 255 both indices are 255, the
  // slope is zero and no entry past the table is read.
  v = std::clamp(v, 0.0f, 255.0f);
  const int i = std::clamp(base::SaturateCast<int>(v), 0, 255);
  const int j = std::min(i + 1, 255);
  return static_cast<float>(_log2Lut[i]) +
         static_cast<float>(_log2Lut[j] - _log2Lut[i]) * (v - static_cast<float>(i));
}

// Steps 3 and 4 of the mapping: rotation, then the histogram's scale and offset.
void CAWBAFE::ChromaToBin(float dR, float dB, float* x, float* y) const {
  // The two entries are the rotation's cosine and sine in units of 1/4096; 4096 and 0 leave dR and
  // dB unchanged.
  const float c = cscConfig.csc[3];
  const float s = cscConfig.csc[6];
  const float c1 = (dR * c - dB * s) / 4096.0f;
  const float c2 = (dB * c + dR * s) / 4096.0f;
  const float f = colorHistConfig.range > 256 ? 256.0f : 1.0f;
  // Subtracting 16 puts the middle of the 32 bins at 0. With f = 1, scale 2048 and offset 512, a
  // c1 of 32 (one octave) gives (32 + 512) / 32 - 16 = 1.
  const float scaleX = static_cast<float>(uint32_t{colorHistConfig.scaleA});
  const float scaleY = static_cast<float>(uint32_t{colorHistConfig.scaleB});
  *x = scaleX / 65536.0f * (f * c1 + static_cast<float>(cscConfig.offset[1])) - 16.0f;
  *y = scaleY / 65536.0f * (f * c2 + static_cast<float>(cscConfig.offset[2])) - 16.0f;
}

// Brings several kinds of input to bin coordinates. The comparisons depend on the order of the
// enumerators, so a new one must be placed with care. A kind above kAWBStatChroma leaves x and y
// untouched.
void CAWBAFE::GetBinIndices(float* x, float* y, const float triple[3], eAWBStatState kind) const {
  float r = triple[0];
  float g = triple[1];
  float b = triple[2];
  if (kind > kAWBStatChroma) return;
  // Chroma input is already rotated, so just scale and offset apply; triple[0] is not used.
  if (kind == kAWBStatChroma) {
    const float f = colorHistConfig.range > 256 ? 256.0f : 1.0f;
    *x = static_cast<float>(uint32_t{colorHistConfig.scaleA}) / 65536.0f *
             (f * g + static_cast<float>(cscConfig.offset[1])) -
         16.0f;
    *y = static_cast<float>(uint32_t{colorHistConfig.scaleB}) / 65536.0f *
             (f * b + static_cast<float>(cscConfig.offset[2])) -
         16.0f;
    return;
  }
  if (kind == kAWBStatLogs) {
    ChromaToBin(r - g, b - g, x, y);
    return;
  }
  if (kind <= kAWBStatGains) {
    if (r == 0 || g == 0 || b == 0) {
      VRN_ERROR("CAWBAFEQ5::calculateC1C2FromWBGain: input WBGain = %f %f %f \n",
                static_cast<double>(r), static_cast<double>(g), static_cast<double>(b));
    }
    // Gains are turned into the colour they neutralise, with its largest channel at 200 to stay
    // within the table. Gains 2, 1, 1.6 become 100, 200, 125. A zero gain makes m zero and with it
    // all three channels.
    const float m = 200.0f * std::min({r, g, b});
    r = awb::DivideOrZero(m, r);
    g = awb::DivideOrZero(m, g);
    b = awb::DivideOrZero(m, b);
  }
  if (kind <= kAWBStatMeansLuma) {
    const float wR = cscConfig.ccm[3];
    const float wG = cscConfig.ccm[4];
    const float wB = cscConfig.ccm[5];
    // Luma takes green's place as the reference, limited to the table's last index.
    g = std::min(255.0f, (wR * r + wG * g + wB * b) / (wR + wG + wB));
  }
  const float lg = Log2Table(g);
  ChromaToBin(Log2Table(r) - lg, Log2Table(b) - lg, x, y);
}

// Runs ChromaToBin backwards: offset and scale, reverse rotation, then powers of two. The rotation
// is undone exactly only if csc[3] and csc[6] have squares summing to 4096 squared.
void CAWBAFE::ComputeChannelGainsfromHistWP(float x, float y, float* gR, float* gB) const {
  const float f = colorHistConfig.range > 256 ? 256.0f : 1.0f;
  const float scaleX = static_cast<float>(uint32_t{colorHistConfig.scaleA});
  const float scaleY = static_cast<float>(uint32_t{colorHistConfig.scaleB});
  // A zero scale or green weight from the host gives 0 rather than a division by zero.
  const float c1 = (awb::DivideOrZero((x + 16.0f) * 65536.0f, scaleX) -
                    static_cast<float>(cscConfig.offset[1])) /
                   f;
  const float c2 = (awb::DivideOrZero((y + 16.0f) * 65536.0f, scaleY) -
                    static_cast<float>(cscConfig.offset[2])) /
                   f;
  const float c = cscConfig.csc[3];
  const float s = cscConfig.csc[6];
  const float r = std::exp2((c1 * c + c2 * s) / 4096.0f / 32.0f);
  const float b = std::exp2((c2 * c - c1 * s) / 4096.0f / 32.0f);
  const float wR = cscConfig.ccm[3];
  const float wG = cscConfig.ccm[4];
  const float wB = cscConfig.ccm[5];
  // r and b are ratios to luma, so t / wG is green's ratio and the gains are green over red and
  // green over blue. With weights 1, 2, 1, r = 0.5 and b = 1, t is 2.5, gR 2.5 and gB 1.25.
  const float t = (wR + wG + wB) - b * wB - r * wR;
  *gR = awb::DivideOrZero(t, r * wG);
  *gB = awb::DivideOrZero(t, b * wG);
}

void CAWBAFE::GainsToWB(float gR, float gB) {
  wbGain[0] = awb::GainQ12(gR);
  // Green is the reference at 1.0, which is 4096 in this format.
  wbGain[1] = 4096;
  wbGain[2] = awb::GainQ12(gB);
}

void CAWBAFE::ComputeChannelGainsfromHistWP() {
  // Needs targetWP to be settled first; it refreshes the float gains and the fixed-point ones
  // together.
  ComputeChannelGainsfromHistWP(targetWP.x, targetWP.y, &gainRG, &gainBG);
  GainsToWB(gainRG, gainBG);
}

}  // namespace q6isp
