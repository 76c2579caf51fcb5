// The control maths in the image, on either core: the kernels bit for bit in their lane order
// (against a reference written here), design routines against closed forms and LAPACK, and each
// position controller closing the loop as the library built for the rig does (the two cores' libm
// may round a single-precision sine or exponential of the schedule differently in the last bit).
#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <new>
#include <numbers>
#include <vector>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/tests/plant_model.h"
#include "q6isp/tests/lens_motion/cm_seeded.h"
#include "q6isp/tests/lens_motion/lens_motion_rig.h"

extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a,
                       const int* lda, double* wr, double* wi, double* vl, const int* ldvl,
                       double* vr, const int* ldvr, double* work, const int* lwork, int* info);

namespace {

/// Four lanes, two blocks lane-wise, (l0 + l2) + (l1 + l3), the ninth or fifth product after.
float LaneDot(const float* a, const float* b, int n) {
  if (n == 2) return a[0] * b[0] + a[1] * b[1];
  float lane[4];
  for (int i = 0; i < 4; ++i) lane[i] = a[i] * b[i];
  if (n >= 8) {
    for (int i = 0; i < 4; ++i) lane[i] = lane[i] + a[4 + i] * b[4 + i];
  }
  float sum = (lane[0] + lane[2]) + (lane[1] + lane[3]);
  if (n % 4 == 1) sum = sum + a[n - 1] * b[n - 1];
  return sum;
}

uint64_t ReferenceMulAdd(int r, int c, uint32_t t, uint64_t seed) {
  float a[81], x[9], y[9];
  cm_test::Fill(seed, a, r * c);
  cm_test::Fill(seed + 1, x, 9);
  cm_test::Fill(seed + 2, y, 9);
  for (int j = 0; j < c; ++j) {
    if (t == 111) {
      for (int i = 0; i < r; ++i) y[i] = y[i] + a[j * r + i] * x[j];
    } else {
      y[j] = LaneDot(&a[j * r], x, r) + y[j];
    }
  }
  return cm_test::Hash(y, 9);
}

class ControlMaths : public lens_motion::LensMotionScenario {};

TEST_F(ControlMaths, KernelsGiveTheirLaneOrderBitForBit) {
  Boot();
  for (const int n : {2, 4, 5, 8, 9}) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      float a[9], b[9];
      cm_test::Fill(seed, a, 9);
      cm_test::Fill(seed + 1, b, 9);
      EXPECT_EQ(Step("cmdot", n, seed), std::bit_cast<uint32_t>(LaneDot(a, b, n))) << n;
    }
  }
  const struct {
    int r, c;
  } sizes[] = {{4, 4}, {4, 2}, {4, 3}, {8, 8}, {8, 2}, {5, 5}, {5, 2}, {9, 9}, {9, 2}};
  for (const auto size : sizes) {
    for (const uint32_t t : {111u, 112u, 7u}) {
      EXPECT_EQ(Step("cmmv", size.r * 16 + size.c, t, 40), ReferenceMulAdd(size.r, size.c, t, 40))
          << size.r << "x" << size.c << " t " << t;
    }
  }
}

TEST_F(ControlMaths, MatchedPoleIsTheClosedForm) {
  Boot();
  const std::complex<double> expected = std::exp(aps_test::ContinuousPole(70.0, 0.025, 1) * 0.001);
  EXPECT_NEAR(std::bit_cast<double>(Step("cmroot", 70, 20000)), expected.real(), 1e-6);
}

TEST_F(ControlMaths, InnerLoopRootsAndHoldZeroAreTheClosedForms) {
  Boot();
  // The roots of s³ + b·s² + c1·s + d by LAPACK, mapped by e^{sTs}.
  const double k = -0.5095, g = 6.0, f0 = 61.0, q = 0.9;
  const double c = 10000.0 * (k + 1.0) / (1.0 - k), w0 = 2.0 * std::numbers::pi * f0;
  double companion[9] = {
      -(w0 / q + c),  1.0, 0.0, -(w0 * w0 + w0 / q * c + w0 * w0 * 1.325 * g), 0.0, 1.0,
      -(w0 * w0 * c), 0.0, 0.0};
  double wr[3], wi[3], work[24];
  const int n = 3, one = 1, lwork = 24;
  int info = 0;
  dgeev_("N", "N", &n, companion, &n, wr, wi, nullptr, &one, nullptr, &one, work, &lwork, &info);
  ASSERT_EQ(info, 0);
  std::vector<std::complex<double>> expected, got;
  for (int i = 0; i < 3; ++i) {
    expected.push_back(std::exp(std::complex<double>(wr[i], wi[i]) * 0.001));
    got.emplace_back(std::bit_cast<double>(Step("cmilroot", 61, 900, i)),
                     std::bit_cast<double>(Step("cmilroot", 61, 900, 4 | i)));
  }
  const auto order = [](std::complex<double> a, std::complex<double> b) {
    return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
  };
  std::sort(expected.begin(), expected.end(), order);
  std::sort(got.begin(), got.end(), order);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(got[i] - expected[i]), 0.0, 1e-5) << i;

  // The hold zero −(Φ12·Γ2 − Φ22·Γ1)/Γ1 of the matrix exponential.
  const aps_test::Hold h = aps_test::ZeroOrderHold(80.0, 0.5 / 0.3, 0.001);
  EXPECT_NEAR(std::bit_cast<double>(Step("cmzero", 80, 300)),
              -(h.phi[0][1] * h.gamma[1] - h.phi[1][1] * h.gamma[0]) / h.gamma[0], 1e-6);
}

/// The same loop on the rig's own build of the controllers.
uint64_t NativeLoop(CApsController& controller, double q, int steps) {
  controller.setF0(70.0f);
  aps_test::DelayedPlant plant(70.0, q);
  float command = 0.0f;
  for (int n = 0; n < steps; ++n) {
    command = controller.run(100.0f, static_cast<float>(plant.position()));
    plant.Step(command);
  }
  return uint64_t{std::bit_cast<uint32_t>(command)} << 32 |
         std::bit_cast<uint32_t>(static_cast<float>(plant.position()));
}

TEST_F(ControlMaths, ControllersCloseTheLoopAsTheRigsBuildDoes) {
  Boot();
  CApsControllerPositionStabilizationv01 v01;
  CApsControllerPositionStabilizationv03 v03;
  CApsControllerPositionStabilizationv04 v04;
  CApsControllerPositionStabilizationHighFreq high;
  CApsControllerPositionStabilization75HzNotch145_160 n75;
  CApsControllerPositionStabilization85HzNotch150_190 n85;
  CApsControllerK6WKA01 k6w;
  CApsControllerM3jQFP qfp;
  const struct {
    int version;
    CApsController* native;
  } rows[] = {{0, &v01}, {3, &v03}, {4, &v04}, {5, &high},
              {6, &n75}, {7, &n85}, {8, &k6w}, {17, &qfp}};
  for (const auto& row : rows) {
    const uint64_t got = Step("cmloop", row.version, 600);
    const float position = std::bit_cast<float>(static_cast<uint32_t>(got));
    EXPECT_NEAR(position, 100.0f, 1.0f) << row.version;
    const uint64_t native = NativeLoop(*row.native, row.version == 17 ? 1.0 : 20.0, 600);
    EXPECT_NEAR(position, std::bit_cast<float>(static_cast<uint32_t>(native)), 1e-4f)
        << row.version;
    EXPECT_NEAR(std::bit_cast<float>(static_cast<uint32_t>(got >> 32)),
                std::bit_cast<float>(static_cast<uint32_t>(native >> 32)), 1e-3f)
        << row.version;
  }
}

}  // namespace
