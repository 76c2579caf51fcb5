// The stabilisation maths over attitude quaternions, 3x3 matrices and Euler angles: the video
// stabilisation core is built from them, and the stabiliser runtime, tone mapping, the motion
// service and the focus filter call them too. Free functions without state of their own: whatever
// they change the caller passes in, on one task, and they take no lock. Quaternions are w, x, y, z
// with Hamilton products; matrices are nine values, row-major (element r, c at 3r + c).
#pragma once

#include <cstdint>

#include "q6isp/common/gvs/GVSPanning.h"
#include "q6isp/service/MotionService/CMotionService.h"

/// Every quaternion result is normalised when its norm is above this; else returned raw.
inline constexpr double kGVSNormFloor = 1e-8;

/// a ⊗ b.
_sQuaternion GVSMultiplyQuaternions(const _sQuaternion* a, const _sQuaternion* b);
/// conj(b) ⊗ a: the rotation from b to a, in b's frame.
_sQuaternion GVSMultiplyByInverseOfQuaternion(const _sQuaternion* a, const _sQuaternion* b);
/// a turned toward b by `fraction` of the rotation between them; with `cosineLimit` L > 0 the
/// turn never exceeds acos(L) radians.
_sQuaternion GVSInterpolateQuaternionsByAngle(const _sQuaternion* a, const _sQuaternion* b,
                                              float fraction, double cosineLimit);
/// q with its rotation axis turned by the row-major double matrix `m`.
_sQuaternion GVSAlignQuaternion(const _sQuaternion* q, const double m[9]);

struct sGVSEulerAngles {
  double attitude, bank, heading;  ///< Radians.
};
sGVSEulerAngles QuaternionToEulerAngle(_sQuaternion q);

/// The transpose of the usual body-to-world matrix of q, its products rounded to single precision.
void GVSRotationMatrixFromQuaternion(double out[9], _sQuaternion q);
void GVSRotationMatrixFromQuaternion(float out[9], const _sQuaternion* q);
/// out = a · b, each element three single products summed in double.
void GVSMatrix3x3Multiply(const float a[9], const float b[9], float out[9]);
/// out = Rz(a3) · Ry(a2) · Rx(a1), the angles in degrees; 0.
int RotationMatrixFromAngles(double out[9], float a1, float a2, float a3);

/// Per axis (in axis order): threshold angle (rad), gain, minimum and maximum bandwidth (Hz).
struct ABWC_Worker_Parameters {
  float values[12];
};
static_assert(sizeof(ABWC_Worker_Parameters) == 48);

/// One axis of the adaptive bandwidth controller.
struct ABWC_Worker {
  float thresholdAngle;  ///< rad.
  float gain;
  float minBandwidth;  ///< Hz.
  float maxBandwidth;  ///< Hz.
  float bandwidth;     ///< Hz, between the two.
};
static_assert(sizeof(ABWC_Worker) == 20);

struct ABWC_WorkerStruct {
  ABWC_Worker* workers[3];  ///< From the framework heap.
};

/// Allocates and fills the three workers from `parameters`, or the defaults when null; 0, or -1
/// (nothing kept) when the heap is out.
int initAdaptiveBandwidthControllerWorkers(ABWC_WorkerStruct* workers,
                                           const ABWC_Worker_Parameters* parameters);
/// Frees the three workers and clears their pointers; null is accepted.
void cleanAdaptiveBandwidthControllerWorkers(ABWC_WorkerStruct* workers);
/// One step: the smoothed attitude `smoothed` follows `real` with each axis's bandwidth; `out`
/// receives the correction still left between them. `dt` in seconds.
void perAxisAdaptiveBandwidthController(const _sQuaternion* real, _sQuaternion* smoothed, double dt,
                                        ABWC_WorkerStruct* workers, _sQuaternion* out);
