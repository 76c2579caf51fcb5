// The control maths' steps: the fixed-size kernels on seeded vectors, a design routine, and each
// position controller closing the loop on a plant model of the board's focus actuator, so that
// the scenarios can hold the image's arithmetic on either core against their references.
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/blaslite.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/filter_design.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/tests/plant_model.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/lens_motion/cm_seeded.h"

namespace {

/// a: N, b: seed. The bits of blaslite_dot<N>.
uint64_t DotStep(uint64_t n, uint64_t seed, uint64_t) {
  float a[9], b[9];
  cm_test::Fill(seed, a, 9);
  cm_test::Fill(seed + 1, b, 9);
  float y = 0.0f;
  switch (n) {
    case 2:
      y = blaslite_dot<2>(a, b);
      break;
    case 4:
      y = blaslite_dot<4>(a, b);
      break;
    case 5:
      y = blaslite_dot<5>(a, b);
      break;
    case 8:
      y = blaslite_dot<8>(a, b);
      break;
    case 9:
      y = blaslite_dot<9>(a, b);
      break;
    default:
      return ~uint64_t{0};
  }
  return std::bit_cast<uint32_t>(y);
}

template <int R, int C>
uint64_t MulAdd(uint32_t t, uint64_t seed) {
  float a[R * C], x[9], y[9];
  cm_test::Fill(seed, a, R * C);
  cm_test::Fill(seed + 1, x, 9);
  cm_test::Fill(seed + 2, y, 9);
  blaslite_matrix_vector_mul_add<R, C>(static_cast<BLASLITE_TRANSPOSE>(t), a, x, y);
  return cm_test::Hash(y, 9);
}

/// a: R·16 + C, b: the transpose value, c: seed. A hash of y's bits.
uint64_t MatrixVectorStep(uint64_t size, uint64_t t, uint64_t seed) {
  const uint32_t transpose = static_cast<uint32_t>(t);
  switch (size) {
    case 0x44:
      return MulAdd<4, 4>(transpose, seed);
    case 0x42:
      return MulAdd<4, 2>(transpose, seed);
    case 0x43:
      return MulAdd<4, 3>(transpose, seed);
    case 0x88:
      return MulAdd<8, 8>(transpose, seed);
    case 0x82:
      return MulAdd<8, 2>(transpose, seed);
    case 0x55:
      return MulAdd<5, 5>(transpose, seed);
    case 0x52:
      return MulAdd<5, 2>(transpose, seed);
    case 0x99:
      return MulAdd<9, 9>(transpose, seed);
    case 0x92:
      return MulAdd<9, 2>(transpose, seed);
    default:
      return ~uint64_t{0};
  }
}

/// a: f0 (Hz), b: Q × 1000. The real part of the matched model's first pole, as double bits.
uint64_t PlantRootStep(uint64_t f0, uint64_t q, uint64_t) {
  sBiquadPoles r;
  GetPlantRoots(static_cast<float>(f0), static_cast<float>(q) / 1000.0f, 0.001f, &r);
  return std::bit_cast<uint64_t>(r.pole[0].GetReal());
}

/// a: f0 (Hz), b: Q × 1000, c: k. The matched poles of the resonance closed by an inner loop of
/// gain 6 and filter coefficient −0.5095: pole i's real part (i from c's bits 0-1) as double bits.
uint64_t InnerLoopRootStep(uint64_t f0, uint64_t q, uint64_t which) {
  sBicubePoles r;
  GetPlantRootsWithInnerLoop(static_cast<float>(f0), static_cast<float>(q) / 1000.0f, -0.5095f,
                             6.0f, 0.001f, &r);
  const CComplex& p = r.pole[which & 3];
  return std::bit_cast<uint64_t>((which & 4) != 0 ? p.GetImaginary() : p.GetReal());
}

/// a: f0 (Hz), b: Q × 1000. The hold zero of the resonance, as double bits.
uint64_t HoldZeroStep(uint64_t f0, uint64_t q, uint64_t) {
  sBiquadPoles r;
  GetPlantRootsZOH(static_cast<float>(f0), static_cast<float>(q) / 1000.0f, 0.001f, &r);
  return std::bit_cast<uint64_t>(r.zero[0].GetReal());
}

/// The controllers by their version (as the model driver numbers them), configured for the
/// board's plant where they schedule.
CApsController* Make(uint64_t version, void* room) {
  switch (version) {
    case 0:
      return new (room) CApsControllerPositionStabilizationv01;
    case 3:
      return new (room) CApsControllerPositionStabilizationv03;
    case 4:
      return new (room) CApsControllerPositionStabilizationv04;
    case 5:
      return new (room) CApsControllerPositionStabilizationHighFreq;
    case 6:
      return new (room) CApsControllerPositionStabilization75HzNotch145_160;
    case 7:
      return new (room) CApsControllerPositionStabilization85HzNotch150_190;
    case 8:
      return new (room) CApsControllerK6WKA01;
    case 17:
      return new (room) CApsControllerM3jQFP;
    default:
      return nullptr;
  }
}

/// a: version, b: steps. The loop closed on a 70 Hz, Q 20 plant (Q 1 for version 17) toward a
/// target of 100: the plant's position (f32 bits) in bits 0-31, the last command's in 32-63.
uint64_t LoopStep(uint64_t version, uint64_t steps, uint64_t) {
  static_assert(sizeof(CApsControllerK6WKA01) <= 1024 && sizeof(CApsControllerM3jQFP) <= 1024);
  alignas(16) static unsigned char room[1024];
  CApsController* controller = Make(version, room);
  if (controller == nullptr) return ~uint64_t{0};
  controller->setF0(70.0f);
  aps_test::DelayedPlant plant(70.0, version == 17 ? 1.0 : 20.0);
  float command = 0.0f;
  for (uint64_t n = 0; n < steps; ++n) {
    command = controller->run(100.0f, static_cast<float>(plant.position()));
    plant.Step(command);
  }
  controller->~CApsController();
  return uint64_t{std::bit_cast<uint32_t>(command)} << 32 |
         std::bit_cast<uint32_t>(static_cast<float>(plant.position()));
}

constexpr DrvStep kRows[] = {
    {"cmdot", &DotStep},        {"cmmv", &MatrixVectorStep},
    {"cmroot", &PlantRootStep}, {"cmilroot", &InnerLoopRootStep},
    {"cmzero", &HoldZeroStep},  {"cmloop", &LoopStep},
};

}  // namespace

DRV_STEPS(cm, kRows);
