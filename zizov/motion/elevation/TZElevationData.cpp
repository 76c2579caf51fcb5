// Synthetic data of the elevation module, chosen here and not measured on any part: replace it
// with the maker's values without touching code.
#include "zizov/motion/elevation/TZPressureSmoother.h"

namespace tz {
namespace {

/// Compensation vectors by temperature: a constant, the offset from 25 °C and its square, so that
/// command 30's coefficients read as Pa, Pa per °C and Pa per °C².
constexpr TZPressureCompensation::Entry kCompensation[] = {
    {-40, {1, -65, 4225}}, {25, {1, 0, 0}}, {85, {1, 60, 3600}}};

/// 1 - 10u³ + 15u⁴ - 6u⁵: flat at the centre, reaching 0 smoothly at the window's edge.
constexpr std::array<float, 6> kSmoothing{1, 0, 0, -10, 15, -6};

}  // namespace

std::span<const TZPressureCompensation::Entry> PressureCompensationTable() { return kCompensation; }

const std::array<float, 6>& SmoothingPolynomial() { return kSmoothing; }

}  // namespace tz
