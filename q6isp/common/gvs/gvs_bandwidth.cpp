// The adaptive bandwidth controller: per axis, a smoothed attitude follows the real one through a
// first-order filter whose bandwidth grows while the deviation exceeds the axis's threshold and
// shrinks below it, between the axis's limits.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "q6isp/common/gvs/gvs_math.h"
#include "vrn/os/heap.h"

namespace {

constexpr ABWC_Worker kDefaultWorker{.thresholdAngle = 0.0261799395f,  // 1.5 degrees.
                                     .gain = 1.5f,
                                     .minBandwidth = 0.6f,
                                     .maxBandwidth = 15.0f,
                                     .bandwidth = 0.6f};

/// The step quaternion of the scaled angles (attitude, bank, heading), from their half angles.
_sQuaternion StepOf(const double angle[3]) {
  // The index order is attitude, bank, heading, as perAxisAdaptiveBandwidthController fills it.
  // Three zero angles give 1, 0, 0, 0, which is no rotation.
  const double cA = std::cos(angle[0] / 2), sA = std::sin(angle[0] / 2);
  const double cB = std::cos(angle[1] / 2), sB = std::sin(angle[1] / 2);
  const double cH = std::cos(angle[2] / 2), sH = std::sin(angle[2] / 2);
  return {cH * cA * cB - sH * sA * sB, sH * sA * cB + cH * cA * sB, sH * cA * cB + cH * sA * sB,
          cH * sA * cB - sH * cA * sB};
}

void Adapt(ABWC_Worker& w, float angle) {
  w.bandwidth = w.bandwidth - w.bandwidth * w.gain * (w.thresholdAngle - std::fabs(angle));
  w.bandwidth = std::max(std::min(w.bandwidth, w.maxBandwidth), w.minBandwidth);
}

}  // namespace

int initAdaptiveBandwidthControllerWorkers(ABWC_WorkerStruct* workers,
                                           const ABWC_Worker_Parameters* parameters) {
  for (ABWC_Worker*& worker : workers->workers) {
    worker = static_cast<ABWC_Worker*>(_vrnMalloc(sizeof(ABWC_Worker)));
  }
  // The loop has set all three pointers by now, so the cleanup meets either a block or null, not a
  // stale value.
  if (workers->workers[0] == nullptr || workers->workers[1] == nullptr ||
      workers->workers[2] == nullptr) {
    cleanAdaptiveBandwidthControllerWorkers(workers);
    return -1;
  }
  for (int i = 0; i < 3; ++i) {
    ABWC_Worker& w = *workers->workers[i];
    if (parameters != nullptr) {
      const float* p = parameters->values + 4 * i;
      w = {.thresholdAngle = p[0],
           .gain = p[1],
           .minBandwidth = p[2],
           .maxBandwidth = p[3],
           .bandwidth = p[2]};
    } else {
      // Worker 0 was filled from the defaults two rounds earlier, so all three start alike.
      w = i == 2 ? *workers->workers[0] : kDefaultWorker;
    }
  }
  return 0;
}

void cleanAdaptiveBandwidthControllerWorkers(ABWC_WorkerStruct* workers) {
  if (workers == nullptr) return;
  for (ABWC_Worker*& worker : workers->workers) {
    _vrnFree(worker);
    worker = nullptr;
  }
}

// The state lives in smoothed and in each worker's bandwidth, so both must persist between calls;
// out is what remains of the deviation after smoothed has moved.
void perAxisAdaptiveBandwidthController(const _sQuaternion* real, _sQuaternion* smoothed, double dt,
                                        ABWC_WorkerStruct* workers, _sQuaternion* out) {
  const _sQuaternion deviation = GVSMultiplyByInverseOfQuaternion(real, smoothed);
  const sGVSEulerAngles euler = QuaternionToEulerAngle(deviation);
  const float angle[3] = {static_cast<float>(euler.attitude), static_cast<float>(euler.bank),
                          static_cast<float>(euler.heading)};
  double scaled[3];
  for (int i = 0; i < 3; ++i) {
    ABWC_Worker& w = *workers->workers[i];
    Adapt(w, angle[i]);
    const double tau = 1.0 / (2.0 * std::numbers::pi * w.bandwidth);
    // At a bandwidth of 0.6, tau is about 0.265, so a dt of 0.033 closes about 11% of the angle;
    // at 15 it is about 76%. A dt of 0 closes nothing.
    const double alpha = dt / (tau + dt);
    scaled[i] = alpha * angle[i];
  }
  const _sQuaternion step = StepOf(scaled);
  *smoothed = GVSMultiplyQuaternions(smoothed, &step);
  *out = GVSMultiplyByInverseOfQuaternion(real, smoothed);
}
