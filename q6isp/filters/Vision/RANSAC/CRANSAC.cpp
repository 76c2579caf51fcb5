// The affine RANSAC estimator: seeded minimal samples, inlier counting, a centred refit.
#include "q6isp/filters/Vision/RANSAC/CRANSAC.h"

#include <algorithm>

namespace {

/// X' = a·X + b·Y + c, Y' = d·X + e·Y + f.
struct Map {
  double a, b, c, d, e, f;
};

constexpr Map kIdentity{1, 0, 0, 0, 1, 0};

/// The determinant of the 3 × 3 matrix of rows (x, y, 1).
double Determinant3(const double x[3], const double y[3]) {
  return x[0] * (y[1] - y[2]) - y[0] * (x[1] - x[2]) + (x[1] * y[2] - x[2] * y[1]);
}

}  // namespace

struct CRANSAC::Affine : Map {};

CRANSAC::CRANSAC(const char* name, CObject* parent, unsigned int maxPoints,
                 GeomTransformModel model)
    : CObject(name, parent), maxPoints_(maxPoints), model_(model), inlier_(maxPoints) {
  transform_.model = model_;
  transform_.matrix[0][0] = transform_.matrix[1][1] = transform_.matrix[2][2] = 1.0f;
}

CRANSAC::~CRANSAC() = default;

// xorshift32: a fixed sequence from the seed, restarted for every estimation.
uint32_t CRANSAC::NextRandom() {
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return random_;
}

unsigned CRANSAC::CountInliers(const Affine& m, const int* x, const int* y, const int* xp,
                               const int* yp, unsigned n, bool mark) {
  unsigned count = 0;
  for (unsigned i = 0; i < n; ++i) {
    const double dx = m.a * x[i] + m.b * y[i] + m.c - xp[i];
    const double dy = m.d * x[i] + m.e * y[i] + m.f - yp[i];
    const bool in = dx * dx + dy * dy <= kInlierDistanceSquared;
    if (mark) inlier_[i] = in ? 1 : 0;
    count += in ? 1 : 0;
  }
  return count;
}

// Least squares over the marked inliers on coordinates centred at their mean, so that the normal
// equations stay well conditioned for coordinates in the thousands.
bool CRANSAC::Refit(const int* x, const int* y, const int* xp, const int* yp, unsigned n) {
  double mx = 0, my = 0, mxp = 0, myp = 0;
  unsigned count = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (inlier_[i] == 0) continue;
    mx += x[i];
    my += y[i];
    mxp += xp[i];
    myp += yp[i];
    ++count;
  }
  if (count < 3) return false;
  mx /= count;
  my /= count;
  mxp /= count;
  myp /= count;
  double sxx = 0, sxy = 0, syy = 0, sxu = 0, syu = 0, sxv = 0, syv = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (inlier_[i] == 0) continue;
    const double u = x[i] - mx, v = y[i] - my, du = xp[i] - mxp, dv = yp[i] - myp;
    sxx += u * u;
    sxy += u * v;
    syy += v * v;
    sxu += u * du;
    syu += v * du;
    sxv += u * dv;
    syv += v * dv;
  }
  const double det = sxx * syy - sxy * sxy;
  if (det == 0.0) return false;
  Map m;
  m.a = (sxu * syy - syu * sxy) / det;
  m.b = (syu * sxx - sxu * sxy) / det;
  m.d = (sxv * syy - syv * sxy) / det;
  m.e = (syv * sxx - sxv * sxy) / det;
  m.c = mxp - m.a * mx - m.b * my;
  m.f = myp - m.d * mx - m.e * my;
  const float rows[2][3] = {
      {static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c)},
      {static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)}};
  std::copy(&rows[0][0], &rows[0][0] + 6, &transform_.matrix[0][0]);
  return true;
}

int CRANSAC::Estimation(const int* x, const int* y, const int* xp, const int* yp, unsigned int n) {
  n = std::min(n, maxPoints_);
  random_ = kSeed;
  inliers_ = 0;
  transform_ = {};
  transform_.model = model_;
  transform_.matrix[0][0] = transform_.matrix[1][1] = transform_.matrix[2][2] = 1.0f;
  if (model_ != kGeomTransformAffine || n < 3) return 0;

  Affine best{kIdentity};
  unsigned bestCount = 0;
  for (unsigned iteration = 0; iteration < kIterations; ++iteration) {
    // Three distinct pairs.
    const unsigned i0 = NextRandom() % n;
    unsigned i1 = NextRandom() % (n - 1);
    i1 += i1 >= i0 ? 1 : 0;
    unsigned i2 = NextRandom() % (n - 2);
    for (const unsigned taken : {std::min(i0, i1), std::max(i0, i1)}) i2 += i2 >= taken ? 1 : 0;
    const double sx[3] = {double(x[i0]), double(x[i1]), double(x[i2])};
    const double sy[3] = {double(y[i0]), double(y[i1]), double(y[i2])};
    const double det = Determinant3(sx, sy);
    if (det == 0.0) continue;  // Collinear: no affine map through them.
    // Cramer's rule for the rows (a, b, c) and (d, e, f).
    const double su[3] = {double(xp[i0]), double(xp[i1]), double(xp[i2])};
    const double sv[3] = {double(yp[i0]), double(yp[i1]), double(yp[i2])};
    Affine m;
    m.a = Determinant3(su, sy) / det;
    m.b = Determinant3(sx, su) / det;
    m.c = (sx[0] * (sy[1] * su[2] - sy[2] * su[1]) - sy[0] * (sx[1] * su[2] - sx[2] * su[1]) +
           su[0] * (sx[1] * sy[2] - sx[2] * sy[1])) /
          det;
    m.d = Determinant3(sv, sy) / det;
    m.e = Determinant3(sx, sv) / det;
    m.f = (sx[0] * (sy[1] * sv[2] - sy[2] * sv[1]) - sy[0] * (sx[1] * sv[2] - sx[2] * sv[1]) +
           sv[0] * (sx[1] * sy[2] - sx[2] * sy[1])) /
          det;
    const unsigned count = CountInliers(m, x, y, xp, yp, n, false);
    if (count > bestCount) {
      bestCount = count;
      best = m;
    }
  }
  if (bestCount < 3) return 0;
  (void)CountInliers(best, x, y, xp, yp, n, true);
  if (!Refit(x, y, xp, yp, n)) return 0;
  // The refitted map, nearer the truth than any sample, takes the pairs that the sample's own
  // error kept out; a second refit uses them.
  const Affine refitted{{transform_.matrix[0][0], transform_.matrix[0][1], transform_.matrix[0][2],
                         transform_.matrix[1][0], transform_.matrix[1][1],
                         transform_.matrix[1][2]}};
  const unsigned recounted = CountInliers(refitted, x, y, xp, yp, n, true);
  if (recounted >= bestCount && Refit(x, y, xp, yp, n)) bestCount = recounted;
  inliers_ = static_cast<int>(bestCount);
  return inliers_;
}
