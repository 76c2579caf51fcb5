// The affine estimator against the map that made its pairs: 300 rounded pairs of a rotation by
// about 16° with a shift, among 60 pairs moved 30-200 pixels away.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/Vision/RANSAC/CRANSAC.h"

namespace {

struct Pairs {
  std::vector<int> x, y, xp, yp;
  std::vector<bool> inlier;
};

/// The least-squares affine map of the true inliers, by the normal equations in long double.
std::array<std::array<double, 3>, 2> LeastSquares(const Pairs& p) {
  long double s[3][3] = {}, tu[3] = {}, tv[3] = {};
  for (size_t i = 0; i < p.x.size(); ++i) {
    if (!p.inlier[i]) continue;
    const long double row[3] = {static_cast<long double>(p.x[i]), static_cast<long double>(p.y[i]),
                                1};
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) s[a][b] += row[a] * row[b];
      tu[a] += row[a] * p.xp[i];
      tv[a] += row[a] * p.yp[i];
    }
  }
  // Cramer's rule on the 3 × 3 normal matrix.
  const auto det = [](const long double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const long double d = det(s);
  std::array<std::array<double, 3>, 2> out{};
  for (int k = 0; k < 3; ++k) {
    for (int row = 0; row < 2; ++row) {
      long double m[3][3];
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) m[a][b] = b == k ? (row == 0 ? tu[a] : tv[a]) : s[a][b];
      }
      out[row][k] = static_cast<double>(det(m) / d);
    }
  }
  return out;
}

/// X' = 0.96X − 0.28Y + 40, Y' = 0.28X + 0.96Y − 25, rounded; then `outliers` pairs moved.
Pairs Make(unsigned seed, unsigned inliers, unsigned outliers) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> coordinate(0, 4000);
  std::uniform_real_distribution<double> distance(30, 200), angle(0, 2 * M_PI);
  Pairs p;
  for (unsigned i = 0; i < inliers + outliers; ++i) {
    const int X = coordinate(random), Y = coordinate(random);
    double u = 0.96 * X - 0.28 * Y + 40, v = 0.28 * X + 0.96 * Y - 25;
    if (i >= inliers) {
      const double d = distance(random), a = angle(random);
      u += d * std::cos(a);
      v += d * std::sin(a);
    }
    p.x.push_back(X);
    p.y.push_back(Y);
    p.xp.push_back(static_cast<int>(std::lround(u)));
    p.yp.push_back(static_cast<int>(std::lround(v)));
    p.inlier.push_back(i < inliers);
  }
  // The outliers among the inliers, not after them.
  std::vector<unsigned> order(p.x.size());
  for (unsigned i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  Pairs shuffled;
  for (const unsigned i : order) {
    shuffled.x.push_back(p.x[i]);
    shuffled.y.push_back(p.y[i]);
    shuffled.xp.push_back(p.xp[i]);
    shuffled.yp.push_back(p.yp[i]);
    shuffled.inlier.push_back(p.inlier[i]);
  }
  return shuffled;
}

// The rounding leaves the least-squares translation some hundredths of a pixel off the map that
// made the pairs (its linear part far less): the fit is held to the least-squares map of the
// true inliers within 1e-3, and to the generating map within the rounding's reach.
TEST(Ransac, FindsTheThreeHundredInliersAndTheirMap) {
  const double map[2][3] = {{0.96, -0.28, 40.0}, {0.28, 0.96, -25.0}};
  for (const unsigned seed : {1u, 2u, 3u}) {
    CRANSAC ransac("RANSAC", nullptr, 475, kGeomTransformAffine);
    const Pairs p = Make(seed, 300, 60);
    EXPECT_EQ(ransac.Estimation(p.x.data(), p.y.data(), p.xp.data(), p.yp.data(), 360), 300)
        << seed;
    EXPECT_EQ(ransac.getNumInliersFound(), 300);
    const CRANSAC::Transform& t = ransac.getTransform();
    EXPECT_EQ(t.model, kGeomTransformAffine);
    const auto reference = LeastSquares(p);
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(t.matrix[r][c], reference[r][c], 1e-3) << seed << ": " << r << c;
        EXPECT_NEAR(t.matrix[r][c], map[r][c], c == 2 ? 0.1 : 1e-4) << seed << ": " << r << c;
      }
    }
    EXPECT_EQ(t.matrix[2][0], 0.0f);
    EXPECT_EQ(t.matrix[2][1], 0.0f);
    EXPECT_EQ(t.matrix[2][2], 1.0f);
  }
}

TEST(Ransac, TooFewOrCollinearPairsGiveNoModelAndTheIdentity) {
  CRANSAC ransac("RANSAC", nullptr, 475, kGeomTransformAffine);
  const int x[] = {0, 10, 20, 30}, y[] = {0, 10, 20, 30}, xp[] = {1, 11, 21, 31};
  EXPECT_EQ(ransac.Estimation(x, y, xp, y, 2), 0);
  EXPECT_EQ(ransac.Estimation(x, y, xp, y, 4), 0) << "all on one line";
  const CRANSAC::Transform& t = ransac.getTransform();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.matrix[r][c], r == c ? 1.0f : 0.0f);
  }
}

TEST(Ransac, PairsBeyondTheMaximumAreLeftOut) {
  CRANSAC ransac("RANSAC", nullptr, 100, kGeomTransformAffine);
  const Pairs p = Make(9, 360, 0);
  EXPECT_EQ(ransac.Estimation(p.x.data(), p.y.data(), p.xp.data(), p.yp.data(), 360), 100);
}

}  // namespace
