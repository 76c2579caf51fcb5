// The local tone-mapping engine's HLG pre-curve `gpre`: 257 values at the global curve inputs
// (i/256 to six decimals), strictly increasing from 0 to 1, through the 17 given rows.
//
// Between the given rows the curve is the monotone piecewise-cubic Hermite interpolant (the
// Fritsch-Carlson slopes) of log(value) against log(input), so that its local exponent
// ln(value)/ln(input) moves smoothly from about 1.14 near black to about 2.40 near white; row 0
// is 0. The tool checks the rows, the order and the exponents of what it writes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {
namespace {

constexpr int kPoints = 257;

struct Row {
  int index;
  double value;
};
/// The given rows; row 0 is 0 and lies outside the logarithms.
constexpr Row kRows[] = {{1, 0.001785},   {2, 0.003052},   {3, 0.004089},   {4, 0.005936},
                         {8, 0.012589},   {16, 0.025666},  {32, 0.050340},  {64, 0.097093},
                         {96, 0.158648},  {128, 0.245991}, {160, 0.365637}, {192, 0.525093},
                         {224, 0.733165}, {240, 0.858549}, {255, 0.990661}, {256, 1.0}};
constexpr int kGiven = sizeof kRows / sizeof kRows[0];

/// The global curve input i as the engine holds it.
double Input(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%.6f", i / 256.0);
  return static_cast<double>(std::strtof(text, nullptr));
}

/// Fritsch-Carlson slopes of the knots (x, y): monotone wherever the data are.
std::vector<double> Slopes(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = x.size();
  std::vector<double> h(n - 1), delta(n - 1), m(n);
  for (size_t k = 0; k + 1 < n; ++k) {
    h[k] = x[k + 1] - x[k];
    delta[k] = (y[k + 1] - y[k]) / h[k];
  }
  m[0] = delta[0];
  m[n - 1] = delta[n - 2];
  for (size_t k = 1; k + 1 < n; ++k) {
    if (delta[k - 1] * delta[k] <= 0) {
      m[k] = 0;
      continue;
    }
    const double w1 = 2 * h[k] + h[k - 1];
    const double w2 = h[k] + 2 * h[k - 1];
    m[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
  }
  return m;
}

double Hermite(const std::vector<double>& x, const std::vector<double>& y,
               const std::vector<double>& m, double at) {
  size_t k = 0;
  while (k + 2 < x.size() && at > x[k + 1]) ++k;
  const double h = x[k + 1] - x[k];
  const double t = (at - x[k]) / h;
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * m[k] +
         (-2 * t3 + 3 * t2) * y[k + 1] + (t3 - t2) * h * m[k + 1];
}

void Generate(DataWriter& writer) {
  std::vector<double> logX, logY;
  for (const Row& row : kRows) {
    logX.push_back(std::log(Input(row.index)));
    logY.push_back(std::log(row.value));
  }
  const std::vector<double> slopes = Slopes(logX, logY);
  std::vector<float> gpre(kPoints, 0.0f);
  for (int i = 1; i < kPoints; ++i) {
    gpre[i] = static_cast<float>(std::exp(Hermite(logX, logY, slopes, std::log(Input(i)))));
  }
  for (const Row& row : kRows) gpre[row.index] = static_cast<float>(row.value);

  Require(gpre[0] == 0.0f && gpre[kPoints - 1] == 1.0f, "gpre runs from 0 to 1");
  double lowest = 10, highest = 0;
  for (int i = 1; i < kPoints; ++i) {
    Require(gpre[i] > gpre[i - 1], "gpre strictly increases");
    if (i == kPoints - 1) break;
    const double exponent = std::log(gpre[i]) / std::log(Input(i));
    lowest = std::fmin(lowest, exponent);
    highest = std::fmax(highest, exponent);
  }
  Require(lowest > 1.1 && highest < 2.45, "gpre's local exponent stays within 1.1 to 2.45");
  for (int k = 0; k + 1 < kGiven; ++k) {
    Require(kRows[k].index < kRows[k + 1].index, "the given rows are in order");
  }
  char note[160];
  std::snprintf(note, sizeof note,
                "257 values at the global curve inputs; %d rows given, the rest monotone cubic in "
                "log-log; local exponent %.2f to %.2f.",
                kGiven + 1, lowest, highest);
  writer.Floats("kGpre", gpre, note);
}

const Registration kRegistration{
    "ltm_gpre", "The local tone-mapping engine's HLG pre-curve (synthetic between its rows).",
    &Generate};

}  // namespace
}  // namespace synthetic
