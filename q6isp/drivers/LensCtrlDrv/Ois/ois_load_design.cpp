// The load-model controller's design: the frequency bin, each resonance mode's exact discrete
// model in modal form, the observer-based controller built from them, the output notch and the
// one-mode model that the safe state estimates the lens position with.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/float_math.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"

namespace {

/// One resonance discretised for period T in the modal coordinates of its output coefficients.
struct ModalBlock {
  float a, b;    ///< [[a, b], [-b, a]].
  float in[2];   ///< Input vector.
  float out[2];  ///< Output vector, before the output scale.
};

/// The transcendental steps go through base's float functions: the ports' C libraries round cos in
/// the last place differently, and the coefficients carry that into every drive code.
ModalBlock DiscretiseMode(float f, float q, float modalGain, float m1, float m2, float T) {
  const float zeta = 0.5f / q;
  const float w = 2.0f * std::numbers::pi_v<float> * f;
  const float beta = std::sqrt(1.0f - zeta * zeta);
  const float e = base::ExpFloat(-zeta * w * T);
  const float s = base::SinFloat(w * beta * T);
  const float c = base::CosFloat(w * beta * T);
  const float p11 = e * (zeta * s / beta + c);
  const float p22 = e * (c - zeta * s / beta);
  const float p12 = e * s / (w * beta);
  const float p21 = -w * e * s / beta;
  ModalBlock block{};
  block.a = (p11 + p22) / 2;
  block.b = std::sqrt(p11 * p22 - p12 * p21 - block.a * block.a);
  const float g = modalGain * w * w;
  const float g1 = g * (1 - p11) / (w * w);
  const float g2 = g * e * s / (w * beta);
  const float qq = p11 - block.a;
  const float t1 = -(m2 * block.b + m1 * qq) / p12;
  const float t2 = (m1 * block.b - m2 * qq) / p12;
  const float det = m1 * t2 - m2 * t1;
  block.in[0] = (g1 * t2 - g2 * m2) / det;
  block.in[1] = (g2 * m1 - g1 * t1) / det;
  block.out[0] = m1;
  block.out[1] = m2;
  return block;
}

}  // namespace

int COisControllerLoad::SelectBin(const sTilvarControllerParams& set,
                                  const sNVMUpdateParams* nvm) const {
  const int bins = std::clamp<int>(set.bins, 1, kTilvarBins);
  if (bins < 2 || nvm == nullptr) return 0;
  const float f = nvm->resonanceFrequency;
  if (f <= set.limits[0].firstFrequency[0]) return 0;
  if (f >= set.limits[bins - 1].firstFrequency[1]) return bins - 1;
  for (int b = 0; b < bins; ++b) {
    if (set.limits[b].firstFrequency[1] >= f) return b;
  }
  return bins - 1;
}

void COisControllerLoad::computeControllerMatrices() {
  const float T = samplePeriod;
  order.modes = observer.secondFrequency > 0 ? 2 : 1;
  order.observer = 2 * order.modes;
  order.controller = order.observer + 1;
  order.full = order.controller + (appliedNotchEnable != 0 ? 2 : 0);
  const int n = order.observer;

  BlockForm& o = blocks;
  o = BlockForm{.outputGain = 1.0f};
  for (int mode = 0; mode < order.modes; ++mode) {
    const float f = mode == 0 ? observer.firstFrequency : observer.secondFrequency;
    const float q = mode == 0 ? observer.firstQ : observer.secondQ;
    const ModalBlock block = DiscretiseMode(f, q, lqi.modalGain[mode], lqi.modalOutput[mode][0],
                                            lqi.modalOutput[mode][1], T);
    const int i = 2 * mode;
    o.A[i][i] = block.a;
    o.A[i][i + 1] = block.b;
    o.A[i + 1][i] = -block.b;
    o.A[i + 1][i + 1] = block.a;
    o.B[i] = block.in[0];
    o.B[i + 1] = block.in[1];
    o.C[i] = block.out[0] * lqi.outputScale[mode];
    o.C[i + 1] = block.out[1] * lqi.outputScale[mode];
  }
  o.integralGain = lqi.integralGain;
  std::copy(std::begin(lqi.stateFeedback), std::end(lqi.stateFeedback), o.stateFeedback);
  std::copy(std::begin(lqi.observerGain), std::end(lqi.observerGain), o.observerGain);

  // The matrix form: state (integrator, observer states, notch states).
  MatrixForm& m = matrix;
  for (auto& row : m.A) std::fill(std::begin(row), std::end(row), 0.0f);
  for (auto& row : m.B) std::fill(std::begin(row), std::end(row), 0.0f);
  std::fill(std::begin(m.C), std::end(m.C), 0.0f);
  m.D[0] = m.D[1] = 0;
  m.A[0][0] = 1;
  m.B[0][0] = T;
  m.B[0][1] = -T;
  m.C[0] = -o.integralGain;
  for (int i = 0; i < n; ++i) {
    m.B[1 + i][1] = o.observerGain[i];
    m.C[1 + i] = -o.stateFeedback[i];
    m.A[1 + i][0] = -o.integralGain * o.B[i];
    for (int j = 0; j < n; ++j) {
      m.A[1 + i][1 + j] = o.A[i][j] - o.observerGain[i] * o.C[j] - o.B[i] * o.stateFeedback[j];
    }
  }
  if (appliedNotchEnable != 0) BuildNotch();

  // The safe state's model: one mode, unit static gain.
  const ModalBlock safeBlock =
      DiscretiseMode(withoutInnerLoop.firstFrequency, withoutInnerLoop.firstQ, lqi.modalGain[0],
                     lqi.modalOutput[0][0], lqi.modalOutput[0][1], T);
  safe.A[0][0] = safeBlock.a;
  safe.A[0][1] = safeBlock.b;
  safe.A[1][0] = -safeBlock.b;
  safe.A[1][1] = safeBlock.a;
  safe.B[0] = safeBlock.in[0];
  safe.B[1] = safeBlock.in[1];
  // Static gain C (I - A)^-1 B with (I - A) = [[1 - a, -b], [b, 1 - a]].
  const float d = 1 - safeBlock.a;
  const float determinant = d * d + safeBlock.b * safeBlock.b;
  const float x0 = (d * safeBlock.in[0] + safeBlock.b * safeBlock.in[1]) / determinant;
  const float x1 = (-safeBlock.b * safeBlock.in[0] + d * safeBlock.in[1]) / determinant;
  const float gain = safeBlock.out[0] * x0 + safeBlock.out[1] * x1;
  safe.C[0] = safeBlock.out[0] / gain;
  safe.C[1] = safeBlock.out[1] / gain;
}

/// The notch on the controller's output, in both forms. In the matrix form its two states are a
/// direct-form-II delay line fed by the unnotched output.
void COisControllerLoad::BuildNotch() {
  const float T = samplePeriod;
  const float pi = std::numbers::pi_v<float>;
  const float t = base::TanFloat(pi * notch.bandwidth * T);
  const float k = (1 - t) / (1 + t);
  const float c0 = base::CosFloat(2 * pi * notch.centre * T);
  const float h = notch.depth / 2;
  const float b0 = (1 - h) + h * k;
  const float b1 = -(1 + k) * c0;
  const float b2 = h + (1 - h) * k;
  const float a1 = (1 + k) * c0;
  const float a2 = -k;
  blocks.notch[0] = b0;
  blocks.notch[1] = b1;
  blocks.notch[2] = b2;
  blocks.notch[3] = a1;
  blocks.notch[4] = a2;

  MatrixForm& m = matrix;
  const int first = order.controller;
  const int second = first + 1;
  for (int j = 0; j < order.controller; ++j) m.A[first][j] = m.C[j];
  m.A[first][first] = a1;
  m.A[first][second] = a2;
  m.A[second][first] = 1;
  for (int j = 0; j < order.controller; ++j) m.C[j] *= b0;
  m.C[first] = b1 + b0 * a1;
  m.C[second] = b2 + b0 * a2;
}
