// The packed product and the block kernel against a double loop, the distance on both of its
// paths against sqrtf(fma(...)), and the dot product's association.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/Vision/Kernels/vision_kernels.h"
#include "q6isp/filters/neighbour_services.h"

namespace {

/// B (k × n, row-major) in the product's panels: 8 columns each, then 4, 2 and 1 as n's bits.
std::vector<float> Pack(const std::vector<float>& b, int k, int n) {
  std::vector<float> packed;
  int column = 0;
  auto panel = [&](int w) {
    for (int r = 0; r < k; ++r) {
      for (int j = 0; j < w; ++j) packed.push_back(b[r * n + column + j]);
    }
    column += w;
  };
  for (int p = 0; p < n / 8; ++p) panel(8);
  for (const int w : {4, 2, 1}) {
    if ((n & w) != 0) panel(w);
  }
  EXPECT_EQ(column, n);
  return packed;
}

struct Product {
  int m, n, k;
  std::vector<float> a, b, c;
};

Product RandomProduct(int m, int n, int k, std::mt19937& random) {
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  Product p{
      m, n, k, std::vector<float>(m * k), std::vector<float>(k * n), std::vector<float>(m * n)};
  for (float& x : p.a) x = uniform(random);
  for (float& x : p.b) x = uniform(random);
  for (float& x : p.c) x = uniform(random);
  return p;
}

/// Every element of `got` within k·2⁻²³·Σ|a||b| of the double loop's C + A·B, and changed from
/// the C it started from wherever the exact sum is not zero.
void ExpectProduct(const Product& p, const std::vector<float>& got, int rows, int columns) {
  for (int r = 0; r < p.m; ++r) {
    for (int j = 0; j < p.n; ++j) {
      const bool inside = r < rows && j < columns;
      double sum = p.c[r * p.n + j], bound = 0;
      for (int i = 0; i < p.k && inside; ++i) {
        sum += double(p.a[r * p.k + i]) * p.b[i * p.n + j];
        bound += std::fabs(double(p.a[r * p.k + i]) * p.b[i * p.n + j]);
      }
      const double tolerance = p.k * std::ldexp(1.0, -23) * bound + std::ldexp(std::fabs(sum), -23);
      ASSERT_NEAR(got[r * p.n + j], sum, tolerance)
          << "m " << p.m << " n " << p.n << " k " << p.k << " at " << r << ", " << j;
    }
  }
}

TEST(LstmSgemm, AgreesWithADoubleLoopOverShapes) {
  std::mt19937 random(17);
  std::vector<int> shapes;  // m, n, k
  for (int m = 1; m <= 33; ++m) {
    for (int n = 1; n <= 70; n += (m % 3) + 1)
      shapes.insert(shapes.end(), {m, n, 1 + (m * n) % 300});
  }
  // The edge case of the routine's text and the largest of every dimension.
  shapes.insert(shapes.end(), {7, 13, 5, 33, 70, 300, 4, 8, 1, 1, 1, 1, 5, 64, 300});
  for (size_t s = 0; s < shapes.size(); s += 3) {
    Product p = RandomProduct(shapes[s], shapes[s + 1], shapes[s + 2], random);
    std::vector<float> c = p.c;
    blaslite_lstm_sgemm_arm64(p.m, p.n, p.k, Pack(p.b, p.k, p.n).data(), p.a.data(), c.data());
    ExpectProduct(p, c, p.m, p.n);
  }
}

TEST(LstmSgemm, ALargeKSplitsThe8ColumnPanelsIntoBlocks) {
  // k = 6,000 gives blocks of 16 columns: 40 columns take three blocks, the last one narrower.
  std::mt19937 random(3);
  Product p = RandomProduct(6, 41, 6000, random);
  std::vector<float> c = p.c;
  blaslite_lstm_sgemm_arm64(p.m, p.n, p.k, Pack(p.b, p.k, p.n).data(), p.a.data(), c.data());
  ExpectProduct(p, c, p.m, p.n);
}

TEST(BlockKernel, MultiplesOf4RowsAnd8ColumnsOnlyAtTheGivenRowStride) {
  std::mt19937 random(8);
  for (const auto [rows, columns, k] : {std::array{4, 8, 1}, {8, 16, 7}, {12, 24, 300}}) {
    // C is 2 columns wider than the block: the kernel keeps to its columns.
    Product p = RandomProduct(rows, columns + 2, k, random);
    std::vector<float> packedBlock = Pack(p.b, k, p.n);  // The first columns/8 panels.
    std::vector<float> c = p.c;
    lite_sgemm_compute_block_4x8x2_arm64(rows, columns, k, packedBlock.data(), p.a.data(), c.data(),
                                         p.n);
    ExpectProduct(p, c, rows, columns);
  }
  for (const auto [rows, columns] : {std::array{3, 8}, {4, 7}, {0, 8}, {5, 16}}) {
    std::vector<float> a(64, 1.0f), b(64 * 16, 1.0f), c(64, 2.0f);
    lite_sgemm_compute_block_4x8x2_arm64(rows, columns, 2, b.data(), a.data(), c.data(), 16);
    EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](float x) { return x == 2.0f; }));
  }
}

float Reference(float a, float b, float c, float d) {
  return sqrtf(std::fma(a - c, a - c, (b - d) * (b - d)));
}

bool SameBits(float x, float y) {
  uint32_t a, b;
  std::memcpy(&a, &x, 4);
  std::memcpy(&b, &y, 4);
  return a == b;
}

TEST(Vpythg, BothPathsGiveSqrtOfTheFusedSquares) {
  std::mt19937 random(21);
  std::uniform_real_distribution<float> uniform(-1e4f, 1e4f);
  for (int n = 0; n <= 37; ++n) {
    std::vector<float> v[4];
    for (auto& x : v) {
      x.resize(n);
      for (float& y : x) y = uniform(random);
    }
    // Unit strides into a separate output: lanes for the first n rounded down to 8.
    std::vector<float> e(n, -1.0f);
    zvec_vpythg(v[0].data(), 1, v[1].data(), 1, v[2].data(), 1, v[3].data(), 1, e.data(), 1, n);
    // In place over the first input: element by element.
    std::vector<float> inPlace = v[0];
    zvec_vpythg(inPlace.data(), 1, v[1].data(), 1, v[2].data(), 1, v[3].data(), 1, inPlace.data(),
                1, n);
    for (int i = 0; i < n; ++i) {
      const float want = Reference(v[0][i], v[1][i], v[2][i], v[3][i]);
      ASSERT_TRUE(SameBits(e[i], want)) << n << " " << i;
      ASSERT_TRUE(SameBits(inPlace[i], want)) << n << " " << i;
    }
  }
}

TEST(Vpythg, StridesPickEveryOtherElement) {
  const float a[] = {3, 99, 6, 99, 0}, b[] = {4, 99, 8, 99, 1}, zero[] = {0, 99, 0, 99, 0};
  float e[5] = {-1, -1, -1, -1, -1};
  zvec_vpythg(a, 2, b, 2, zero, 2, zero, 2, e, 2, 3);
  EXPECT_EQ(e[0], 5.0f);
  EXPECT_EQ(e[2], 10.0f);
  EXPECT_EQ(e[4], 1.0f);
  EXPECT_EQ(e[1], -1.0f);
  EXPECT_EQ(e[3], -1.0f);
  zvec_vpythg(a, 1, b, 1, zero, 1, zero, 1, e, 1, 0);
  EXPECT_EQ(e[1], -1.0f);
}

TEST(VectorDot, AssociatesFourPartialSumsThenTheTail) {
  // Lane sums 1e8 + 1 − 1e8 ... lose or keep the ones by their association alone.
  const float a[] = {1e8f, 1, 1, -1e8f, -1e8f, 1, 1, 1e8f, 1, 1, 1};
  const float ones[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // s0 = 1e8 − 1e8 = 0, s1 = 1 + 1 = 2, s2 = 1 + 1 = 2, s3 = −1e8 + 1e8 = 0; tail 3.
  EXPECT_EQ(bmVectorDotCore(a, ones, 11), ((0.0f + 2.0f) + (2.0f + 0.0f)) + 3.0f);
  // Eight elements: s0 = 1e8 + (−1e8) = 0 ... the same association without a tail.
  EXPECT_EQ(bmVectorDotCore(a, ones, 8), 4.0f);
  const float big[] = {1e8f, 1, 1};
  // Three elements: the tail alone, in order: (1e8 + 1) + 1 rounds each one away.
  EXPECT_EQ(bmVectorDotCore(big, ones, 3), (1e8f + 1.0f) + 1.0f);
  const float negative[] = {-0.0f};
  const float dot0 = bmVectorDotCore(negative, ones, 0);
  EXPECT_EQ(dot0, 0.0f);
  EXPECT_FALSE(std::signbit(dot0));
}

}  // namespace
