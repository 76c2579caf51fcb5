// The master/slave focus estimator as the dual-camera capture wrapper drives it: made once,
// initialised with its defaults, fed pairs and read back. Floats travel as their bit patterns.
#include <bit>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/CAMSAFWrapper.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

CAMSAFWrapper* wrapper = nullptr;

float FloatOf(uint64_t bits) { return std::bit_cast<float>(static_cast<uint32_t>(bits)); }
uint64_t BitsOf(float value) { return std::bit_cast<uint32_t>(value); }

/// Makes the wrapper on first use and initialises it with the defaults. 0.
uint64_t InitStep(uint64_t, uint64_t, uint64_t) {
  if (wrapper == nullptr) wrapper = new CAMSAFWrapper("MSAF", focus_test::Graph());
  wrapper->Initialize(nullptr);
  return 0;
}

/// a, b, c: master, slave and time in seconds. The status, with the error flags from bit 8.
uint64_t UpdateStep(uint64_t master, uint64_t slave, uint64_t time) {
  if (wrapper == nullptr) return UINT64_MAX;
  wrapper->Update(FloatOf(master), FloatOf(slave), FloatOf(time));
  return wrapper->GetMeasurementStatus() | uint64_t{wrapper->EstimatorGet().ErrorFlagsGet()} << 8;
}

/// a: 0 slope, 1 offset, 2 offset variance.
uint64_t ReadStep(uint64_t which, uint64_t, uint64_t) {
  if (wrapper == nullptr) return UINT64_MAX;
  switch (which) {
    case 0:
      return BitsOf(wrapper->GetSlope());
    case 1:
      return BitsOf(wrapper->GetOffset());
    case 2:
      return BitsOf(wrapper->GetOffsetCovariance());
    default:
      return UINT64_MAX;
  }
}

constexpr DrvStep kRows[] = {
    {"msafini", &InitStep},
    {"msafupd", &UpdateStep},
    {"msafget", &ReadStep},
};

}  // namespace

DRV_STEPS(msaf, kRows);
