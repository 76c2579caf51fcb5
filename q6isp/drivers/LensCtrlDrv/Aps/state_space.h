// The state-space cores the position controllers step once a control sample. With inputs u and
// state x: y = C·x + D·u from the state before the update, then x ← A·x + B·u, formed in a zeroed
// temporary and copied back. Coefficient tables are written row by row; the kernel forms keep
// their matrices column by column, as the fixed-size kernels read them.
#pragma once

#include <cstdint>

namespace aps {

/// Row-major coefficients of an n-state, two-input loop.
template <int N>
struct sLoopCoefficients {
  float a[N][N];
  float b[N][2];
  float c[N];
  float d[2];
};

/// Scalar sums over row-major matrices.
template <int N>
class RowStateSpace {
 public:
  void Take(const sLoopCoefficients<N>& coefficients);
  float Step(float target, float position);
  void ClearStates();
  /// C·x without the D term.
  float Output() const;
  float* states() { return x_; }

 private:
  float a_[N][N]{};
  float b_[N][2]{};
  float c_[N]{};
  float d_[2]{};
  float x_[N]{};
  float u_[2]{};
  float y_ = 0.0f;
};

/// The same step on the fixed-size kernels, matrices column by column.
template <int N>
class ColumnStateSpace {
 public:
  void Take(const sLoopCoefficients<N>& coefficients);
  float Step(float target, float position);
  void ClearStates();
  float Output() const;
  float* states() { return x_; }

 private:
  float a_[N * N]{};
  float b_[N * 2]{};
  float c_[N]{};
  float d_[2]{};
  float x_[N]{};
  float u_[2]{};
  float y_ = 0.0f;
};

extern template class RowStateSpace<4>;
extern template class RowStateSpace<6>;
extern template class RowStateSpace<7>;
extern template class ColumnStateSpace<4>;
extern template class ColumnStateSpace<8>;

/// The scheduling set of an observer controller: its model's quality factor, breakpoint
/// frequencies in Hz (ascending), a gain row (g0 to g3) and an observer row (l0, l1) a breakpoint.
struct sScheduleTable {
  float q;
  uint32_t count;
  float breakpoint[10];
  float gain[10][4];
  float observer[10][2];
  float gravitySag;  ///< position units per g
};

/// Error compensators of fixed matrices: A upper triangular (3 × 3 in a 4 × 4 whose last row and
/// column are 0), B's first column (its second is the negative, its third 0), output C0·x0.
struct sFixedMatrices {
  float a[3][3];
  float b[3];
  float c0;
};

/// Four states (resonance position and velocity, previous command, integrated error), three
/// inputs (target, position, gravity), matrices built from the calibrated resonance.
class ScheduledCore {
 public:
  void Take(const sScheduleTable& table);
  void Take(const sFixedMatrices& matrices);
  /// Builds A, B and C for a resonance of f Hz; returns at once when Q is 0.
  void Schedule(float f);
  /// y = C·x, then x ← A·x + B·u.
  float Step(float target, float position, float gravity);
  /// y = C·x + D·u with no gravity input, then x ← A·x + B·u.
  float StepWithFeedThrough(float target, float position, const float d[2]);
  void ClearStates();
  float Output() const;
  float q() const { return q_; }
  float gravityOffset() const { return gravityOffset_; }
  void SetGravity(float g) { gravityOffset_ = g - 1.0f; }
  /// |s| when |s| > 0; 0 and −0 keep the old sag.
  void SetGravitySag(float s);

 private:
  struct sRows {
    float gain[4];
    float observer[2];
  };
  sRows Interpolate(float fs) const;
  void Advance();

  float u_[3]{};
  float x_[4]{};
  float y_ = 0.0f;
  float a_[16]{};
  float b_[12]{};
  float c_[4]{};
  float q_ = 0.0f;
  uint32_t count_ = 0;
  float breakpoint_[10]{};
  float gain_[10][4]{};
  float observer_[10][2]{};
  float gravityOffset_ = 0.0f;
  float gravitySag_ = 0.0f;
};

/// Row-major coefficients of a three-state compensator on the error: B's second column is the
/// negative of the first.
struct sCompensator3 {
  float a[3][3];
  float b[3];
  float c[3];
  float d[2];
};

/// y = C·x + D·u and x ← A·x + B·u with u = (target, position), scalar sums over the matrices
/// held column by column.
class Compensator3 {
 public:
  void Take(const sCompensator3& coefficients);
  float Step(float target, float position);
  void ClearStates();
  /// The previous drive command.
  float lastOutput() const { return y_; }

 private:
  float u_[2]{};
  float x_[3]{};
  float y_ = 0.0f;
  float a_[9]{};
  float b_[6]{};
  float c_[3]{};
  float d_[2]{};
};

}  // namespace aps
