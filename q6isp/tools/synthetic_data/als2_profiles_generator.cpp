// The second adaptive shading stage's two built-in profile sets: 63 illuminants from 2300 K to
// 7500 K, each a pair of radial colour-shading maps on the 65 x 49 map (red-type and blue-type
// plane gains, 0x8000 = 1.0). A map's gain is 1 + a(T) rho^2 + b(T) rho^4 with rho the distance
// from the map centre over its half diagonal; a and b vary smoothly with 1/T. The 63 maps of a
// channel, centred per profile, are decomposed with LAPACK's dgesvd into a per-profile base and
// two shared basis maps weighted by two per-profile coefficients, quantised to the record's
// fields; the tool then decodes every profile as the engine does and requires each gain within
// four units of the map it came from.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "q6isp/tools/synthetic_data/data_writer.h"

extern "C" {
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info);
}

namespace synthetic {
namespace {

constexpr int kProfiles = 63;
constexpr int kCols = 65;
constexpr int kRows = 49;
constexpr int kCells = kCols * kRows;
constexpr double kUnity = 32768.0;

struct Axes {
  std::vector<uint16_t> x, y;
};

/// Set 0 spans 0-4095 by 64 and 0-3023 by 63; set 1 0-1376 and 0-968.
Axes AxesOf(int set) {
  Axes axes;
  for (int c = 0; c < kCols; ++c) {
    axes.x.push_back(static_cast<uint16_t>(set == 0 ? c * 64 : c * 1376 / (kCols - 1)));
  }
  for (int r = 0; r < kRows; ++r) {
    axes.y.push_back(static_cast<uint16_t>(set == 0 ? r * 63 : r * 968 / (kRows - 1)));
  }
  if (set == 0) axes.x.back() = 4095;
  return axes;
}

double Cct(int p) { return 2300.0 + 5200.0 * p / (kProfiles - 1); }

/// The map of illuminant p for the red-type (sign +1) or blue-type (sign -1) plane.
std::vector<double> Map(const Axes& axes, int p, int sign) {
  const double t = 4000.0 / Cct(p) - 1.0;  // +0.74 at 2300 K, -0.47 at 7500 K
  const double a = sign * 0.18 * t;
  const double b = sign * 0.05 * t * t;
  const double cx = axes.x.back() / 2.0;
  const double cy = axes.y.back() / 2.0;
  const double half = std::hypot(cx, cy);
  std::vector<double> map(kCells);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const double rho = std::hypot(axes.x[c] - cx, axes.y[r] - cy) / half;
      map[r * kCols + c] = kUnity * (1.0 + a * rho * rho + b * rho * rho * rho * rho);
    }
  }
  return map;
}

struct Decomposition {
  std::vector<uint16_t> base;
  int16_t offset;
  uint16_t scale;
  std::vector<uint16_t> maps[2];
  std::vector<int16_t> coef[2];
  uint16_t coefScale;
};

int Round(double v) { return static_cast<int>(std::lround(v)); }

/// 14.124's decode, apart from the engine.
int Decode(const Decomposition& d, int p, int j) {
  const __int128 o = __int128{d.offset} * 65536;
  const __int128 t1 = (o + __int128{d.maps[1][j]} * d.scale) * d.coef[1][p] * d.coefScale;
  const __int128 t0 = (o + __int128{d.maps[0][j]} * d.scale) * d.coef[0][p] * d.coefScale;
  const __int128 v = d.base[p] + ((t1 + t0 + (__int128{1} << 46)) >> 47);
  return static_cast<int>(std::clamp<__int128>(v, 0, 65535));
}

Decomposition Decompose(const std::vector<std::vector<double>>& maps) {
  Decomposition d;
  // Column-major kCells x kProfiles, each column centred on its mean.
  std::vector<double> a(static_cast<size_t>(kCells) * kProfiles);
  for (int p = 0; p < kProfiles; ++p) {
    double mean = 0;
    for (double v : maps[p]) mean += v;
    mean /= kCells;
    d.base.push_back(static_cast<uint16_t>(Round(mean)));
    for (int j = 0; j < kCells; ++j) a[static_cast<size_t>(p) * kCells + j] = maps[p][j] - mean;
  }
  const int m = kCells, n = kProfiles, lda = kCells, ldu = kCells, ldvt = kProfiles;
  std::vector<double> s(n), u(static_cast<size_t>(m) * n), vt(static_cast<size_t>(n) * n);
  int lwork = -1, info = 0;
  double query = 0;
  dgesvd_("S", "A", &m, &n, a.data(), &lda, s.data(), u.data(), &ldu, vt.data(), &ldvt, &query,
          &lwork, &info);
  lwork = static_cast<int>(query);
  std::vector<double> work(static_cast<size_t>(lwork));
  dgesvd_("S", "A", &m, &n, a.data(), &lda, s.data(), u.data(), &ldu, vt.data(), &ldvt, work.data(),
          &lwork, &info);
  Require(info == 0, "dgesvd converges");
  Require(s[2] < 1e-9 * s[0], "the maps are of rank two");
  double lo = 0, hi = 0;
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < kCells; ++j) {
      lo = std::min(lo, u[static_cast<size_t>(k) * m + j]);
      hi = std::max(hi, u[static_cast<size_t>(k) * m + j]);
    }
  }
  // B = o 65536 + map s stands for gamma u: the maps span [lo, hi] in 65535 steps of s.
  d.scale = 32768;
  const double gamma = 65535.0 * d.scale / (hi - lo);
  d.offset = static_cast<int16_t>(Round(gamma * lo / 65536.0));
  double largest = 0;
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < kCells; ++j) {
      const double b = gamma * u[static_cast<size_t>(k) * m + j] - d.offset * 65536.0;
      d.maps[k].push_back(static_cast<uint16_t>(std::clamp(Round(b / d.scale), 0, 65535)));
    }
    for (int p = 0; p < kProfiles; ++p) {
      largest = std::max(largest, std::abs(s[k] * vt[static_cast<size_t>(p) * n + k]));
    }
  }
  const double weight = std::ldexp(1.0, 47) / gamma;
  d.coefScale = static_cast<uint16_t>(std::ceil(largest * weight / 30000.0));
  for (int k = 0; k < 2; ++k) {
    for (int p = 0; p < kProfiles; ++p) {
      const double c = s[k] * vt[static_cast<size_t>(p) * n + k] * weight / d.coefScale;
      d.coef[k].push_back(static_cast<int16_t>(Round(c)));
    }
  }
  for (int p = 0; p < kProfiles; ++p) {
    for (int j = 0; j < kCells; ++j) {
      Require(std::abs(Decode(d, p, j) - maps[p][j]) <= 4, "each profile decodes within 4 units");
    }
  }
  return d;
}

void WriteDecomposition(DataWriter& w, const std::string& prefix, const Decomposition& d) {
  w.Uint16s(prefix + "Base", d.base);
  const int16_t offset[1] = {d.offset};
  const uint16_t scales[2] = {d.scale, d.coefScale};
  w.Int16s(prefix + "Offset", offset);
  w.Uint16s(prefix + "Scales", scales, "s, then the coefficient scale q.");
  w.Uint16s(prefix + "Map0", d.maps[0]);
  w.Uint16s(prefix + "Map1", d.maps[1]);
  w.Int16s(prefix + "Coef0", d.coef[0]);
  w.Int16s(prefix + "Coef1", d.coef[1]);
}

void Generate(DataWriter& w) {
  for (int set = 0; set < 2; ++set) {
    const Axes axes = AxesOf(set);
    const std::string prefix = "kSet" + std::to_string(set);
    std::vector<std::vector<double>> red, blue;
    for (int p = 0; p < kProfiles; ++p) {
      red.push_back(Map(axes, p, +1));
      blue.push_back(Map(axes, p, -1));
    }
    w.Uint16s(prefix + "MapX", axes.x,
              "Set " + std::to_string(set) + ": the map's columns and rows.");
    w.Uint16s(prefix + "MapY", axes.y);
    WriteDecomposition(w, prefix + "Red", Decompose(red));
    WriteDecomposition(w, prefix + "Blue", Decompose(blue));
    // Reference colour points, 27 fractional bits: a line from (26, 14) at 2300 K to (14, 26).
    std::vector<uint32_t> x, y;
    for (int p = 0; p < kProfiles; ++p) {
      const double f = static_cast<double>(p) / (kProfiles - 1);
      x.push_back(static_cast<uint32_t>(std::ldexp(26.0 - 12.0 * f, 27)));
      y.push_back(static_cast<uint32_t>(std::ldexp(14.0 + 12.0 * f, 27)));
    }
    w.Uint32s(prefix + "RefX", x);
    w.Uint32s(prefix + "RefY", y);
  }
}

const Registration kRegistration{
    "als2_profiles",
    "The second adaptive shading stage's two built-in profile sets (synthetic): radial colour\n"
    "shading of 63 illuminants, 2300-7500 K, decomposed with dgesvd.",
    &Generate};

}  // namespace
}  // namespace synthetic
