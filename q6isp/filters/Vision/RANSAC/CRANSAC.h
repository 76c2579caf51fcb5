// A robust fit of a geometric transform to point pairs: random minimal samples propose a model,
// the one that explains most pairs within a pixel wins, and a least-squares refit over its inliers
// gives the result. Only the affine model is built; the estimator is seeded, so a run is
// repeatable.
//
// Fit: 256 iterations, each drawing three distinct, non-collinear pairs and solving the affine map
// through them; a pair is an inlier at squared distance ≤ 1.0 (full-resolution pixels); the
// largest inlier set (the first found on a tie) is refitted in double precision on coordinates
// centred at the inliers' mean.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"
#include "vrn/core/heap_array.h"

enum GeomTransformModel : uint32_t {
  kGeomTransformAffine = 1,
};

class CRANSAC : public CObject {
 public:
  static constexpr unsigned kIterations = 256;
  static constexpr double kInlierDistanceSquared = 1.0;
  static constexpr uint32_t kSeed = 0x5EED'1234;

  /// The estimated transform: X' = m[0][0]·X + m[0][1]·Y + m[0][2], Y' likewise from row 1.
  struct Transform {
    uint32_t model;
    float matrix[3][3];  ///< Row order.
  };
  static_assert(sizeof(Transform) == 40);

  CRANSAC(const char* name, CObject* parent, unsigned int maxPoints, GeomTransformModel model);
  ~CRANSAC() override;

  /// Fits the model to n integer point pairs (x, y) → (xp, yp); n above the maximum is cut to
  /// it. The number of inliers, 0 when no model was found (the transform is then the identity).
  int Estimation(const int* x, const int* y, const int* xp, const int* yp, unsigned int n);
  int getNumInliersFound() const { return inliers_; }
  const Transform& getTransform() const { return transform_; }

 private:
  struct Affine;

  unsigned CountInliers(const Affine& model, const int* x, const int* y, const int* xp,
                        const int* yp, unsigned n, bool mark);
  bool Refit(const int* x, const int* y, const int* xp, const int* yp, unsigned n);
  uint32_t NextRandom();

  unsigned maxPoints_;
  GeomTransformModel model_;
  vrn::HeapArray<uint8_t> inlier_;
  int inliers_ = 0;
  Transform transform_{};
  uint32_t random_ = kSeed;
};
