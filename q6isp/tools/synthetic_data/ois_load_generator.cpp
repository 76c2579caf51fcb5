// The eighteen named parameter sets of the stabiliser's load-model controller, in a record of
// plain numbers (`sLoadSet`, below) that mirrors the controller's parameter set field by field;
// the controller's own table takes them over with its names.
//
// For each frequency bin the gains are an LQI design on the set's modal plant model, realised as
// the controller builds its observer: each mode (f, Q, modal gain, output coefficients (1, 0),
// output scale 1) discretised exactly at 1 ms in the modal coordinates the controller uses, then
// linear-quadratic feedback on (integral of Ts·(reference − position), modal states) and the
// steady-state Kalman gain of the modal observer. The closed loop with the model is required
// stable (LAPACK's eigenvalues, in single precision). The telling values of the sets (bins, modes,
// notch, the BRACKEL ALPS X integral gain −226.9, the feed-forward reference filters and gains)
// are kept; everything else is the board's synthetic tuning.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "q6isp/tools/synthetic_data/control_design.h"
#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {
namespace {

// Emitted verbatim ahead of the table, so this text and the initialisers that Generate writes must
// agree. Designated initialisers must follow the declaration order, and the row widths used there
// (17, 4 and 8) are the inner array sizes here. A field the table omits becomes zero.
constexpr const char* kRecord = R"(/// One parameter set's numbers, in the controller's field order.
struct sLoadSet {
  int32_t slot;  ///< The index the model driver selects it by.
  const char* name;
  float lqi[6][17];  ///< Ki; state feedback (4); observer gains (4); per mode gain, scale,
                     ///< output coefficients (2 + 2 + 4).
  float observer[6][4];  ///< f1, f2 (Hz; 0: one mode), Q1, Q2.
  float notch[3];        ///< Centre, bandwidth (Hz), depth.
  float withoutInnerLoop[4];
  float adaptation[20];  ///< (offset, scale) of f1, Q1, f2, Q2, other f2, other Q2; power law
                         ///< (a, b); inner-loop frequency (c0, c1, c2) and Q (c0, c1, c2).
  uint8_t notchEnable;
  int32_t modes[7];  ///< f1, Q1, f2, Q2, Q without inner loop, inner-loop f, inner-loop Q.
  uint8_t innerLoopEnable;
  float innerLoopModel[2];
  uint8_t innerLoopNotchEnable[2];
  float innerLoopNotch[2][4];
  float limits[6][8];  ///< Per bin: min and max of f1, Q1, f2, Q2.
  int32_t bins;
  uint8_t dobEnable;
  float dobLowPass[2];
  uint32_t dobDelay;
  uint8_t dobUseInnerLoopLead, dobLead1, dobLead2;
  uint8_t zirEnable, zirSlewLimitEnable, zirLead1, zirLead2, zirInnerLoopLead, zirTemperatureModel;
  float zirGain, zirSlewLimit;
  uint32_t zirCount;
  float zirReferenceFilter[2][6];  ///< b0, b1, b2, a0, a1, a2 each.
  float zirTemperatureLaw[23];
  float zirRecomputeStep;
};)";

// The midpoint of the range is the design frequency, while the two ends go out as the f1 limits.
struct sBin {
  double low, high;  // first-mode frequency range, Hz
};

// Filled positionally in Generate, so a reordered field silently shifts the numbers. `bins` needs
// one to six entries: the first and last are read unconditionally, and the record has six rows.
struct sSet {
  int slot;
  const char* name;
  std::vector<sBin> bins;
  double q1;
  double f2, q2;  // second mode (f2 0: none)
  bool notch;
  bool innerLoop;
  // Compared with the stored gain, which has the opposite sign to the design's, hence negative in
  // the table. It applies to bin 0 only.
  double pinnedKi;  // 0: free
};

/// One mode in the controller's modal coordinates: A (2 × 2), B (2), C (2).
struct sMode {
  Matrix a, b, c;
};

sMode Modal(double f, double q, double gain, double m1, double m2, double scale) {
  const double zeta = 0.5 / q, w = 2.0 * kPi * f, beta = std::sqrt(1.0 - zeta * zeta);
  const double e = std::exp(-zeta * w * kTs), s = std::sin(w * beta * kTs),
               c = std::cos(w * beta * kTs);
  const double p11 = e * (zeta * s / beta + c), p22 = e * (c - zeta * s / beta);
  const double p12 = e * s / (w * beta), p21 = -w * e * s / beta;
  // Half the trace is the poles' real part; the determinant less its square is the squared
  // imaginary part.
  const double a = (p11 + p22) / 2.0, b = std::sqrt(p11 * p22 - p12 * p21 - a * a);
  const double g = gain * w * w;
  // Position and velocity reached after one sample of unit input from rest.
  const double g1 = g * (1.0 - p11) / (w * w), g2 = g * e * s / (w * beta);
  const double qq = p11 - a;
  // (t1, t2) is the velocity row of the matrix taking modal to physical states, and (m1, m2) its
  // position row. It follows from requiring both forms of A to agree. Its determinant is b·(m1² +
  // m2²)/p12, so the two output coefficients must not both be 0.
  const double t1 = -(m2 * b + m1 * qq) / p12, t2 = (m1 * b - m2 * qq) / p12;
  const double det = m1 * t2 - m2 * t1;
  sMode mode{Matrix(2, 2), Matrix(2, 1), Matrix(1, 2)};
  mode.a(0, 0) = a;
  mode.a(0, 1) = b;
  mode.a(1, 0) = -b;
  mode.a(1, 1) = a;
  mode.b(0, 0) = (g1 * t2 - g2 * m2) / det;
  mode.b(1, 0) = (g2 * m1 - g1 * t1) / det;
  mode.c(0, 0) = m1 * scale;
  mode.c(0, 1) = m2 * scale;
  // The realisation keeps the mode's static gain.
  const Matrix dc = mode.c * Solve(Matrix::Identity(2) - mode.a, mode.b);
  // The comparison is with `gain` alone although C carries `scale`, so it holds only for a scale
  // of 1, which both calls in Model pass.
  Require(std::fabs(dc(0, 0) - gain) < 1e-6 * (1.0 + gain), "a modal realisation lost its gain");
  return mode;
}

// `lqi` is one row of the record's array of that name; `radius` is the closed-loop spectral radius
// computed from those stored floats.
struct sBinDesign {
  float lqi[17];
  double radius;
};

struct sObserverModel {
  Matrix a, b, c;
};

// Stacks one or two uncoupled modes that share the input and add at the output. An f2 of 0 gives
// two states instead of four. The second mode's gain of 0.05 is repeated in DesignBin's stored
// row, and the two must change together.
sObserverModel Model(double f1, double q1, double f2, double q2) {
  const int modes = f2 > 0.0 ? 2 : 1;
  sObserverModel m{Matrix(2 * modes, 2 * modes), Matrix(2 * modes, 1), Matrix(1, 2 * modes)};
  const sMode first = Modal(f1, q1, 1.0, 1.0, 0.0, 1.0);
  Place(m.a, 0, 0, first.a);
  Place(m.b, 0, 0, first.b);
  Place(m.c, 0, 0, first.c);
  if (modes == 2) {
    const sMode second = Modal(f2, q2, 0.05, 1.0, 0.0, 1.0);
    Place(m.a, 2, 2, second.a);
    Place(m.b, 2, 0, second.b);
    Place(m.c, 0, 2, second.c);
  }
  return m;
}

/// The output notch of centre f0, bandwidth bw and depth d as the controller builds it.
sSection OutputNotch(double f0, double bw, double depth) {
  // The section is (1 − h) plus h times an all-pass. The all-pass is +1 at zero frequency and −1
  // at the centre, so the gain is 1 at rest and 1 − depth at f0. A bandwidth of 150 Hz gives t =
  // 0.510 and k = 0.325; a depth of 0.7 leaves a gain of 0.3. Biquad takes denominator
  // coefficients, hence the signs opposite to a1 and a2 below.
  const double t = std::tan(kPi * bw * kTs);
  const double k = (1.0 - t) / (1.0 + t), c0 = std::cos(2.0 * kPi * f0 * kTs), h = depth / 2.0;
  // y = b0·u + b1·u1 + b2·u2 + a1·y1 + a2·y2 with a1 = (1 + k)·c0, a2 = −k.
  return Biquad((1.0 - h) + h * k, -(1.0 + k) * c0, h + (1.0 - h) * k, -(1.0 + k) * c0, k);
}

/// The loop of the controller (integrator, observer, u = −Ki·xi − K·x̂, the plant driven
/// through the notch when there is one) around the model.
double ClosedLoopRadius(const sObserverModel& m, const float lqi[17], const sSection* notch) {
  const int n = m.a.rows;
  // The loop is judged with the model in single precision; the gains in `lqi` are floats already.
  const Matrix a = RoundedToFloat(m.a), b = RoundedToFloat(m.b), c = RoundedToFloat(m.c);
  Matrix k(1, n), l(n, 1);
  // State gains start at slot 1 and observer gains at slot 5, four slots each; a one-mode model
  // reads just the first two of each.
  for (int i = 0; i < n; ++i) {
    k(0, i) = lqi[1 + i];
    l(i, 0) = lqi[5 + i];
  }
  // u = G·[xi, x̂] over the controller's states.
  Matrix g(1, n + 1);
  // The columns of g are the integrator, then the estimate, the order these states have from `ci`
  // onwards, so a product with g can be placed there as one block.
  g(0, 0) = -lqi[0];
  Place(g, 0, 1, Scaled(k, -1.0));
  const int nn = notch != nullptr ? notch->a.rows : 0;
  // States: plant (n), notch (nn), integrator, estimate (n).
  const int size = n + nn + 1 + n;
  // Index of the integrator state; the estimate follows at ci + 1. With two modes and no notch the
  // loop has 4 + 0 + 1 + 4 = 9 states.
  const int ci = n + nn;
  Matrix cl(size, size);
  Place(cl, 0, 0, a);
  if (notch != nullptr) {
    // The plant takes the notch's output C·w + D·u; the notch takes u.
    Place(cl, 0, n, b * notch->c);
    // The notch passes part of u straight through, so the plant also sees the integrator and
    // estimate directly, not just the notch states.
    Place(cl, 0, ci, Scaled(b * g, notch->d));
    Place(cl, n, n, notch->a);
    Place(cl, n, ci, notch->b * g);
  } else {
    Place(cl, 0, ci, b * g);
  }
  // The reference is taken as 0, since it has no effect on stability; what remains of
  // Ts·(reference − position) is −Ts·C.
  Place(cl, ci, 0, Scaled(c, -kTs));
  cl(ci, ci) = 1.0;
  // The estimate is corrected by L·(C·x − C·x̂): the plant's part goes in here, the estimate's own
  // part into A − L·C.
  Place(cl, ci + 1, 0, l * c);
  Matrix estimate = a - l * c;
  Place(cl, ci + 1, ci + 1, estimate);
  // The estimate's input is the un-notched u.
  const Matrix bg = b * g;
  // Added rather than placed, because the estimate's columns already hold A − L·C. Column j = 0 is
  // the integrator's.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= n; ++j) cl(ci + 1 + i, ci + j) += bg(i, j);
  }
  return SpectralRadius(cl);
}

// Computes one bin's gains, packs them in the record's layout and rates the loop they give. The
// notch plays no part in the design itself, just in the resulting radius, so a strong notch can
// fail a bin whose gains suit the bare model.
sBinDesign DesignBin(const sObserverModel& m, double integralWeight, const sSection* notch) {
  const int n = m.a.rows;
  Matrix as(n + 1, n + 1);
  as(0, 0) = 1.0;
  Place(as, 0, 1, Scaled(m.c, -kTs));
  Place(as, 1, 1, m.a);
  Matrix bs(n + 1, 1);
  Place(bs, 1, 0, m.b);
  Matrix weights = Scaled(Transposed(as) * Matrix(n + 1, n + 1), 0.0);
  // The cost is the integral weight on xi² plus 1e3 on the squared model output, against 1 on the
  // squared command. Raising the integral weight therefore strengthens the integral gain, which
  // Generate's search relies on.
  weights(0, 0) = integralWeight;
  Matrix cy(1, n + 1);
  Place(cy, 0, 1, m.c);
  weights = weights + Scaled(Transposed(cy) * cy, 1e3);
  const Matrix k = Lqr(as, bs, weights, 1.0);
  // The observer's predictor gain (process noise on every modal state).
  const Matrix lt = Lqr(Transposed(m.a), Transposed(m.c), Scaled(Matrix::Identity(n), 1e-2), 1e-3);
  sBinDesign d{};
  // The controller applies −Ki·xi − K·x̂ and corrects with +L, while the solver's gains enter with
  // a plus sign, so both sets are negated. Dropping either negation would turn that feedback
  // round.
  d.lqi[0] = static_cast<float>(-k(0, 0));
  for (int i = 0; i < n; ++i) {
    d.lqi[1 + i] = static_cast<float>(-k(0, 1 + i));
    d.lqi[5 + i] = static_cast<float>(-lt(0, i));
  }
  // Per mode: gain, scale, output coefficients.
  const int modes = n / 2;
  // These slots describe the very modes that Model built: gains 1 and 0.05, scale 1, coefficients
  // (1, 0). For a single mode the second mode's slots are 0.
  d.lqi[9] = 1.0f;
  d.lqi[10] = modes == 2 ? 0.05f : 0.0f;
  d.lqi[11] = 1.0f;
  d.lqi[12] = modes == 2 ? 1.0f : 0.0f;
  d.lqi[13] = 1.0f;
  d.lqi[14] = 0.0f;
  d.lqi[15] = modes == 2 ? 1.0f : 0.0f;
  d.lqi[16] = 0.0f;
  // Computed from the rounded floats, so the figure belongs to the gains as they are written out.
  d.radius = ClosedLoopRadius(m, d.lqi, notch);
  return d;
}

std::string FloatList(const std::vector<float>& values) {
  std::string text = "{";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + DataWriter::Float(values[i]);
  return text + "}";
}

/// Rows of `width` in braces of their own.
std::string FloatRows(const std::vector<float>& values, size_t width) {
  // The number of values must be a multiple of `width`, or the last row would read past the end.
  // The gains give 6 × 17 = 102 values.
  std::string text = "{";
  for (size_t i = 0; i < values.size(); i += width) {
    text += (i ? ", " : "") +
            FloatList(std::vector<float>(values.begin() + i, values.begin() + i + width));
  }
  return text + "}";
}

// Writes the record type first, since the table refers to it, then designs, checks and prints each
// set in turn.
void Generate(DataWriter& writer) {
  writer.Raw(kRecord);
  // The slot is stored explicitly because it differs from the array position: slot 10 is the fifth
  // entry. Slots have gaps, so a lookup must compare `.slot`, not index the array.
  const std::vector<sSet> sets = {
      {0, "TLR_BRACKEL_ALPS_C4_X", {{70, 80}}, 6.0, 209.921, 25.0, false, false, -226.9},
      {1, "TLR_BRACKEL_ALPS_C4_Y", {{70, 80}}, 6.0, 209.921, 25.0, false, false, 0.0},
      {2, "TLR_BRACKEL_MTM_C4_X", {{70, 80}}, 10.0, 215.0, 25.0, true, false, 0.0},
      {3, "TLR_BRACKEL_MTM_C4_Y", {{70, 80}}, 10.0, 215.0, 25.0, true, false, 0.0},
      {10, "TLR_KARSETT_MTM_C4p2_X", {{65, 75}}, 10.0, 200.0, 25.0, false, false, 0.0},
      {11, "TLR_KARSETT_MTM_C4p2_Y", {{65, 75}}, 10.0, 200.0, 25.0, false, false, 0.0},
      {14, "TLR_QUIMBEL_ALPS_C3_X", {{54, 64}}, 6.0, 190.0, 25.0, true, false, 0.0},
      {15, "TLR_QUIMBEL_ALPS_C3_Y", {{54, 64}}, 6.0, 190.0, 25.0, true, false, 0.0},
      {18, "TLR_QUIMBEL_MTM_C4p2_X", {{54, 64}}, 10.0, 190.0, 25.0, true, false, 0.0},
      {19, "TLR_QUIMBEL_MTM_C4p2_Y", {{54, 64}}, 10.0, 190.0, 25.0, true, false, 0.0},
      {20, "TLR_KARSETT_ALPS_C3p1_X", {{65, 75}}, 6.0, 200.0, 25.0, true, false, 0.0},
      {21, "TLR_KARSETT_ALPS_C3p1_Y", {{65, 75}}, 6.0, 200.0, 25.0, true, false, 0.0},
      {22, "TLR_WENLO_MTM_C5p1_XY_INNERLOOP", {{60, 80}}, 8.0, 0.0, 0.0, false, true, 0.0},
      {23, "TLR_QUIMBEL_MTM_C4p1_XY_INNERLOOP", {{54, 64}}, 8.0, 0.0, 0.0, false, true, 0.0},
      {24,
       "TLR_HARNOTH_C4_XY_INNERLOOP",
       {{52, 59}, {59, 64}, {64, 71}},
       8.0,
       0.0,
       0.0,
       false,
       true,
       0.0},
      {25,
       "TLR_VANDRO_C4_XY_INNERLOOP",
       {{48, 55}, {55, 60}, {60, 67}},
       8.0,
       0.0,
       0.0,
       false,
       true,
       0.0},
      {26,
       "TLR_HARNOTH_C3p1_XY_INNERLOOP",
       {{52, 59}, {59, 64}, {64, 71}},
       12.0,
       0.0,
       0.0,
       false,
       true,
       0.0},
      {27,
       "TLR_VANDRO_C3p1_XY_INNERLOOP",
       {{48, 55}, {55, 60}, {60, 67}},
       12.0,
       0.0,
       0.0,
       false,
       true,
       0.0},
  };
  std::string table = "inline constexpr sLoadSet kSets[" + std::to_string(sets.size()) + "] = {\n";
  for (const sSet& set : sets) {
    const bool threeBins = set.bins.size() == 3;
    std::vector<float> lqi, observer, limits;
    double worst = 0.0;
    // The record has six rows whatever the number of bins. Rows beyond the set's bins repeat the
    // last bin's design, pass through the same check and are then cleared to 0.
    for (size_t bin = 0; bin < 6; ++bin) {
      const bool used = bin < set.bins.size();
      const sBin range = used ? set.bins[bin] : set.bins.back();
      const double f1 = 0.5 * (range.low + range.high);
      const sObserverModel model = Model(f1, set.q1, set.f2, set.q2);
      // The same three numbers are written to the record as `.notch` further down; change both, or
      // the checked loop is no longer the stored one.
      const sSection notch = OutputNotch(230.0, 150.0, 0.7);
      const sSection* applied = set.notch ? &notch : nullptr;
      double weight = 1e6;
      // Bisects on the logarithm of the weight, as the range spans eleven decades. A larger weight
      // makes the stored gain more negative, so a gain still above the target (say −100 against
      // −226.9) moves the lower end up.
      if (set.pinnedKi != 0.0 && bin == 0) {
        double low = 1e1, high = 1e12;
        for (int i = 0; i < 200; ++i) {
          const double mid = std::sqrt(low * high);
          (DesignBin(model, mid, applied).lqi[0] > set.pinnedKi ? low : high) = mid;
        }
        weight = std::sqrt(low * high);
      }
      sBinDesign d = DesignBin(model, weight, applied);
      if (set.pinnedKi != 0.0 && bin == 0) {
        // Also catches a target outside the searched range, where the bisection just settles on
        // one end.
        Require(std::fabs(d.lqi[0] - set.pinnedKi) < 1e-3,
                "the pinned integral gain is out of reach");
        d.lqi[0] = static_cast<float>(set.pinnedKi);
        // The gain was just replaced by the exact pinned value, so the earlier radius no longer
        // describes the row.
        d.radius = ClosedLoopRadius(model, d.lqi, applied);
      }
      // Written as a negated comparison so that a NaN radius fails too. The bound sits slightly
      // below 1, so a loop that barely decays is refused as well.
      if (!(d.radius < 0.9995))
        Fail("%s bin %zu: the closed loop is not stable (%.6f)", set.name, bin, d.radius);
      if (used) worst = std::fmax(worst, d.radius);
      // Cleared after the check and after `worst` is updated, so the printed figure covers just
      // the bins in use.
      if (!used) d = {};
      lqi.insert(lqi.end(), d.lqi, d.lqi + 17);
      const std::vector<float> obs =
          used ? std::vector<float>{static_cast<float>(f1), static_cast<float>(set.f2),
                                    static_cast<float>(set.q1), static_cast<float>(set.q2)}
               : std::vector<float>(4, 0.0f);
      observer.insert(observer.end(), obs.begin(), obs.end());
      // For a 70 to 80 Hz bin with Q1 = 6 and f2 = 209.921 this gives 70, 80, 3, 12, 167.9, 251.9,
      // 10, 50. Without a second mode the last four are 0.
      const std::vector<float> lim =
          used ? std::vector<float>{static_cast<float>(range.low),
                                    static_cast<float>(range.high),
                                    static_cast<float>(set.q1 * 0.5),
                                    static_cast<float>(set.q1 * 2.0),
                                    set.f2 > 0 ? static_cast<float>(set.f2 * 0.8) : 0.0f,
                                    set.f2 > 0 ? static_cast<float>(set.f2 * 1.2) : 0.0f,
                                    set.f2 > 0 ? 10.0f : 0.0f,
                                    set.f2 > 0 ? 50.0f : 0.0f}
               : std::vector<float>(8, 0.0f);
      limits.insert(limits.end(), lim.begin(), lim.end());
    }
    // Centre of the first bin, used for the values stored once per set. For bins starting with 52
    // to 59 Hz it is 55.5, and an inner-loop set then stores 44.4 in `withoutInnerLoop`.
    const double f1 = 0.5 * (set.bins[0].low + set.bins[0].high);
    const std::vector<float> notch = {230.0f, 150.0f, 0.7f};
    const std::vector<float> withoutInnerLoop = {
        static_cast<float>(set.innerLoop ? f1 * 0.8 : f1), 0.0f,
        static_cast<float>(set.innerLoop ? 20.0 : set.q1), 0.0f};
    // Sets without a second mode have q2 = 0, whose logarithm would be minus infinity. A Q2 of 25
    // gives 1.398.
    const double a = set.f2 > 0 ? std::log10(set.q2) : 0.0;
    // Twenty numbers in the record's order: six (0, 1) pairs, the power law (a, 0), then two (0,
    // 1, 0) triples.
    const std::vector<float> adaptation = {
        0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, static_cast<float>(a), 0, 0, 1, 0, 0, 1, 0};
    const std::vector<int> modes = set.innerLoop ? std::vector<int>{1, 1, 0, 0, 1, 2, 2}
                                                 : std::vector<int>{1, 1, 0, 0, 1, 0, 0};
    char head[512];
    std::snprintf(head, sizeof head, "    {.slot = %d,\n     .name = \"%s\",", set.slot, set.name);
    std::string row = head;
    // Keeps six characters, so the figure is cut, not rounded: 0.98769 prints as 0.9876.
    row += "\n     // worst closed-loop spectral radius " + std::to_string(worst).substr(0, 6);
    row += "\n     .lqi = " + FloatRows(lqi, 17) + ",";
    row += "\n     .observer = " + FloatRows(observer, 4) + ",";
    row += "\n     .notch = " + FloatList(notch) + ",";
    row += "\n     .withoutInnerLoop = " + FloatList(withoutInnerLoop) + ",";
    row += "\n     .adaptation = " + FloatList(adaptation) + ",";
    row += std::string("\n     .notchEnable = ") + (set.notch ? "1" : "0") + ",";
    row += "\n     .modes = {";
    for (size_t i = 0; i < modes.size(); ++i) row += (i ? ", " : "") + std::to_string(modes[i]);
    row += "},";
    // Emitted between `.modes` and `.limits` to keep the declaration order; the other sets leave
    // these fields out and get zeros.
    if (set.innerLoop) {
      row += "\n     .innerLoopEnable = 1,\n     .innerLoopModel = {6.0f, -0.5095f},";
      row +=
          "\n     .innerLoopNotchEnable = {0, 0},\n     .innerLoopNotch = {{1.0f, 0.0f, 0.0f, "
          "0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},";
    }
    row += "\n     .limits = " + FloatRows(limits, 8) + ",";
    row += "\n     .bins = " + std::to_string(set.bins.size()) + ",";
    // Having three bins is also what switches on the `dob` and `zir` fields, so giving a set a
    // third bin changes more than its gain rows.
    if (threeBins) {
      row += "\n     .dobEnable = 1,\n     .dobLowPass = {1.0f, 35.0f},\n     .dobDelay = 1,";
      row += "\n     .dobUseInnerLoopLead = 1,\n     .dobLead1 = 1,\n     .dobLead2 = 1,";
      row +=
          "\n     .zirEnable = 1,\n     .zirSlewLimitEnable = 1,\n     .zirLead1 = 1,\n     "
          ".zirLead2 = 1,";
      row +=
          "\n     .zirInnerLoopLead = 1,\n     .zirTemperatureModel = 1,\n     .zirGain = 0.95f,\n "
          "    .zirSlewLimit = 15.0f,\n     .zirCount = 3,";
      // Each row's first three numbers add up to nearly the same as its last three (0.2286 and
      // 0.2284, then 0.4104 twice), which keeps the filters' static gain at about 1.
      row +=
          "\n     .zirReferenceFilter = {{0.05715f, 0.1143f, 0.05715f, 1.0f, -1.044f, 0.2724f}, "
          "{0.1026f, 0.2052f, 0.1026f, 1.0f, -0.7188f, 0.1292f}},";
      // Temperature laws about 30 °C: small slopes of ω, ζ and the two leads; base values at the
      // first bin's centre.
      const double w = 2.0 * kPi * f1;
      // Must stay at 23 entries. The base values start at index 16: ω in rad/s, ζ = 0.5/Q1 (0.0625
      // for a Q1 of 8), the lead values, and last the 30 °C reference. The ω slopes scale with w,
      // so they stay proportional to the set's frequency.
      const std::vector<float> law = {0.0f,
                                      static_cast<float>(-0.002 * w),
                                      static_cast<float>(-1e-5 * w),
                                      0.0f,
                                      0.001f,
                                      0.0f,
                                      0.0f,
                                      -0.004f,
                                      0.0f,
                                      0.0f,
                                      0.0f,
                                      0.0f,
                                      -0.002f,
                                      0.0f,
                                      0.0f,
                                      0.0f,
                                      static_cast<float>(w),
                                      static_cast<float>(0.5 / set.q1),
                                      1.4f,
                                      0.58f,
                                      0.15f,
                                      0.97f,
                                      30.0f};
      row += "\n     .zirTemperatureLaw = " + FloatList(law) + ",";
      row += "\n     .zirRecomputeStep = 1.0f,";
    }
    row += "},\n";
    table += row;
  }
  table += "};";
  writer.Raw(table);
}

const Registration kRegistration{
    "ois_load", "The stabiliser load-model controller's named parameter sets (synthetic tuning).",
    &Generate};

}  // namespace
}  // namespace synthetic
