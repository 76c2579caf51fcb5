/*
 * Turns a pair of sensor samples into Q8 positions by subtracting corrections stage by stage.
 * Estimate runs the chain: half-sum, learnt offsets, plain drift, drift that depends on the
 * position, then the quadratic and the line. The model, offsets and hybrid settings have to be in
 * place before it runs, since changing them does not recompute positions already stored.
 */
#include "aps_delta_estimate.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace ad584x {
namespace {

int32_t Q8(double value) { return base::SaturateCast<int32_t>(value * 256.0); }

// Sample words of the estimate.
enum Word : size_t {
  kLinear = 4,
  kCounts = 7,
  kDrift = 8,
  kCorrected = 9,
  kOffsetEstimate = 10,
  kBottomStop = 11,
};

}  // namespace

ApsDeltaModel ApsDeltaModel::From(const q6isp::sApsCalData& c) {
  ApsDeltaModel model;
  model.sensor = {c.APS_Delta_C0, c.APS_Delta_C1, c.APS_Delta_C2};
  model.gainA1 = c.APS_Delta_A1;
  model.gainA2 = c.APS_Delta_A2;
  model.beta = c.beta_Delta;
  model.rho = c.rho_Delta;
  model.initialTemp = c.ApsInitialTemp_Delta;
  model.linC0 = c.APS_Lin_C0;
  model.linC1 = c.APS_Lin_C1;
  model.bottomStop = c.aps_bottomEndStop_zPos;
  model.topStop = c.aps_topEndStop_zPos;
  // Sign bits 00 or 11 make the samples add; 01 or 10 make the second one count negatively in the
  // half-sum.
  model.channelsAdd = (c.sensorSign & 1) == ((c.sensorSign >> 1) & 1);
  model.selfCouplingInChip = c.selfCouplingInChip != 0;
  model.couplingPositive = c.Bz_emCoupling_p_Delta;
  model.couplingNegative = c.Bz_emCoupling_n_Delta;
  return model;
}

// Blends linearly from the negative to the positive coefficient between the limits. With n = 10, p
// = 20 and limits -100 and 100, drive 50 gives t = 0.75 and 17.5. The two early returns also cover
// equal limits, so the division never sees a zero width. The clamp bounds are sorted because n may
// be the larger coefficient.
float SelfCouplingCoefficient(const ApsDeltaModel& model, float drive, float lower, float upper) {
  const float n = model.couplingNegative;
  const float p = model.couplingPositive;
  if (drive <= lower) return n;
  if (drive >= upper) return p;
  const float t = (drive - lower) / (upper - lower);
  return std::clamp(p * t + (1.0f - t) * n, std::min(n, p), std::max(n, p));
}

void CApsDeltaEstimate::SetHybrid(bool on, float bottomCounts, float topCounts,
                                  closed_loop::Line<float> bottom, closed_loop::Line<float> top) {
  hybrid_ = on;
  hybridBottom_ = bottomCounts;
  hybridTop_ = topCounts;
  bottomTangent_ = bottom;
  topTangent_ = top;
}

float CApsDeltaEstimate::HalfSum(int16_t a, int16_t b, const CoilTerms& terms,
                                 const InnerLoopReading& loop) const {
  if (loop.used) {
    // The inner loop reports its own scaled position in the first sample.
    const auto raw = static_cast<int32_t>(static_cast<uint32_t>(loop.scale) << 12) >> 12;
    // A raw scale of 32768 means 2.0, so a first sample of 1000 becomes 1000 / 2 * 0.5 = 250
    // counts. The second sample and the stabiliser's position term play no part on this path.
    const float scale = static_cast<float>(raw) / 16384.0f;
    float x = static_cast<float>(a) / scale * 0.5f;
    if (!model_.selfCouplingInChip) x -= terms.selfCoupling;
    return x;
  }
  const float second = model_.channelsAdd ? b : -b;
  return (second + a) * 0.5f - terms.stabiliserPosition - terms.selfCoupling;
}

float CApsDeltaEstimate::StopLimited(float counts) const {
  float z = model_.sensor(counts);
  // A top stop of 0 means that no stops are calibrated, and the position then passes unlimited.
  if (model_.topStop != 0.0f) {
    z = std::max(z, model_.bottomStop);
    z = std::min(z, model_.topStop);
  }
  return z;
}

int32_t CApsDeltaEstimate::FeedbackOf(float w) const {
  // Without hybrid feedback the line is used everywhere. With it, the range limits themselves
  // still belong to the quadratic.
  if (!hybrid_) return linearPosition_;
  if (w < hybridBottom_) return Q8(bottomTangent_(w));
  if (w > hybridTop_) return Q8(topTangent_(w));
  return apsPosition_;
}

void CApsDeltaEstimate::Estimate(int16_t a, int16_t b, float temperature, const CoilTerms& terms,
                                 const InnerLoopReading& loop) {
  const float x = HalfSum(a, b, terms, loop);
  const float u = x - terms.stabiliserDrive - endstopOffset_ - besc_;
  samples_[kCounts] = Q8(u);

  const float dT = temperature - model_.initialTemp;
  const float v = u - dT * model_.beta;
  samples_[kDrift] = Q8(v);
  const float zq = StopLimited(v);
  // This part of the drift grows with the lens position, which is not known yet, so it is
  // approximated from the counts before this correction. Limiting that position to the stops keeps
  // an outlying reading from inflating the squared term.
  const float w = v - dT * model_.rho * (zq * model_.gainA1 + zq * zq * model_.gainA2);
  samples_[kCorrected] = Q8(w);
  lastCorrected_ = w;

  const double wd = w;
  apsPosition_ = Q8(static_cast<double>(model_.sensor.c0) + model_.sensor.c1 * wd +
                    model_.sensor.c2 * wd * wd);
  // The offset estimate shifts the line alone; the quadratic and the corrected counts do not
  // include it.
  linearPosition_ = Q8(model_.linC0 + model_.linC1 * (useOe_ ? w - oe_ : w));
  // Has to follow both assignments above, because FeedbackOf may return either stored position and
  // would otherwise return the previous estimate's.
  feedbackPosition_ = FeedbackOf(w);

  samples_[kLinear] = linearPosition_;
  samples_[kOffsetEstimate] = Q8(model_.linC1 * oe_);
  samples_[kBottomStop] = Q8(model_.linC1 * besc_);
}

}  // namespace ad584x
