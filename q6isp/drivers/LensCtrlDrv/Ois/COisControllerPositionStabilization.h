// The fixed-coefficient stabiliser position controllers: discrete state-space systems of order 5
// or 9 with constant coefficients, one instance per lens axis. One step takes the axis's reference
// and measured position and answers the drive: y = C x + D u from the state before the update,
// then x = A x + B u. Neither state nor output saturates; the callers apply the limits.
//
// The thirteen classes differ only in their coefficient tables and names, so they share one
// implementation; the tables are the module maker's design data, generated into the tree.
#pragma once

#include <cstddef>
#include <cstdint>

/// A controller's constant coefficients: A row-major n by n, B n by 2 (reference column, position
/// column), C n.
template <size_t n>
struct sOisFixedCoefficients {
  float A[n * n];
  float B[n * 2];
  float C[n];
};
static_assert(sizeof(sOisFixedCoefficients<5>) == 4 * (25 + 10 + 5) &&
              offsetof(sOisFixedCoefficients<5>, B) == 100 &&
              offsetof(sOisFixedCoefficients<9>, C) == 4 * (81 + 18));

/// The interface the stabiliser model steps its fixed controllers through.
class COisControllerPositionStabilization {
 public:
  virtual float run(float reference, float position) = 0;
  virtual const char* name() const = 0;
  virtual void reset() = 0;
  virtual ~COisControllerPositionStabilization() = default;
};

template <size_t n>
class COisFixedStateSpace : public COisControllerPositionStabilization {
 public:
  explicit COisFixedStateSpace(const sOisFixedCoefficients<n>& table);
  float run(float reference, float position) override;
  void reset() override;

  float lastOutput() const { return y; }
  float state(size_t index) const { return x[index]; }

 private:
  float u[2] = {};
  float x[n] = {};
  float y = 0;
  float A[n * n];
  float B[n * 2];
  float C[n];
  float D[2] = {};
};

extern template class COisFixedStateSpace<5>;
extern template class COisFixedStateSpace<9>;

namespace ois_fixed_tables {
extern const sOisFixedCoefficients<5> kLQGv14, kLQGv15, kLQGv16, kLQGv17, kLQGv18;
extern const sOisFixedCoefficients<5> kLQIvA3p11X, kLQIvA3p11Y, kLQIvM4p1X, kLQIvM4p1Y;
extern const sOisFixedCoefficients<9> kLQIvA5p0X, kLQIvA5p0Y, kLQIvM3p05X, kLQIvM3p05Y;
}  // namespace ois_fixed_tables

#define Q6ISP_OIS_FIXED_CONTROLLER(kind, order, text)                                         \
  class COisControllerPositionStabilization##kind final : public COisFixedStateSpace<order> { \
   public:                                                                                    \
    COisControllerPositionStabilization##kind()                                               \
        : COisFixedStateSpace<order>(ois_fixed_tables::k##kind) {}                            \
    const char* name() const override { return text; }                                        \
  };

Q6ISP_OIS_FIXED_CONTROLLER(LQGv14, 5, "LQGv14")
Q6ISP_OIS_FIXED_CONTROLLER(LQGv15, 5, "LQGv15")
Q6ISP_OIS_FIXED_CONTROLLER(LQGv16, 5, "LQGv16")
Q6ISP_OIS_FIXED_CONTROLLER(LQGv17, 5, "LQGv17")
Q6ISP_OIS_FIXED_CONTROLLER(LQGv18, 5, "LQGv18")
Q6ISP_OIS_FIXED_CONTROLLER(LQIvA3p11X, 5, "LQIvA3p11X")
Q6ISP_OIS_FIXED_CONTROLLER(LQIvA3p11Y, 5, "LQIvA3p11Y")
Q6ISP_OIS_FIXED_CONTROLLER(LQIvA5p0X, 9, "LQIvA5p0X")
Q6ISP_OIS_FIXED_CONTROLLER(LQIvA5p0Y, 9, "LQIvA5p0Y")
Q6ISP_OIS_FIXED_CONTROLLER(LQIvM3p05X, 9, "LQIvM3p05X")
Q6ISP_OIS_FIXED_CONTROLLER(LQIvM3p05Y, 9, "LQIvM3p05Y")
Q6ISP_OIS_FIXED_CONTROLLER(LQIvM4p1X, 5, "LQIvM4p1X")
Q6ISP_OIS_FIXED_CONTROLLER(LQIvM4p1Y, 5, "LQIvM4p1Y")

#undef Q6ISP_OIS_FIXED_CONTROLLER
