// The actuators' supply-voltage model: from the two rear modules' coil currents, a board's
// resistance model and the lens temperature, the volts the worst-loaded coil needs, a margin added
// and bounded by the board's limits. Single precision, in the order the model is written.
#include "q6isp/filters/LensController/dynamic_voltage_model.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

/// One board's resistance model: `dvCoil` 0-13 and `dvPath` 0-2.
struct BoardModel {
  uint32_t platform;
  // Entries 0 to 2 are the first module's coils and 3 to 6 the resistances that its whole current
  // passes; 7 to 9 and 10 to 13 repeat this for the second module.
  float coil[14];
  // Entry 0 carries the current of both modules, entry 1 the first module's alone, entry 2 the
  // second's alone.
  float path[3];
};

constexpr BoardModel kQ6Boards[] = {
    {160, {14, 14, 16, 0.113F, 0.117F, 0.0653F, 0.1362F, 0, 0, 0, 0, 0, 0, 0}, {0.097F, 0.002F, 0}},
    {161, {14, 14, 16, 0.085F, 0.122F, 0.1136F, 0.103F, 0, 0, 0, 0, 0, 0, 0}, {0.08F, 0.005F, 0}},
    {162,
     {14, 14, 16, 0.119F, 0.1F, 0.0613F, 0.0749F, 13.131F, 13.988F, 13.338F, 0.097F, 0.111F,
      0.0537F, 0.0784F},
     {0.072F, 0.03F, 0.002F}},
    {164,
     {14, 14, 16, 0.119F, 0.1F, 0.0613F, 0.0749F, 13.131F, 13.988F, 13.338F, 0.097F, 0.111F,
      0.0537F, 0.0784F},
     {0.072F, 0.03F, 0.002F}},
};

constexpr BoardModel kQ8Boards[] = {
    {172,
     {14, 14, 16, 0.302F, 0.35F, 0.22529F, 0, 14, 14, 16, 0.292F, 0.218F, 0.22529F, 0},
     {0.004F, 0.131F, 0.118F}},
    {173,
     {14, 14, 16, 0.302F, 0.35F, 0.22529F, 0, 14, 14, 16, 0.292F, 0.218F, 0.22529F, 0},
     {0.004F, 0.131F, 0.118F}},
    {174, {14, 14, 16, 0.113F, 0.117F, 0.0653F, 0.1362F, 0, 0, 0, 0, 0, 0, 0}, {0.11F, 0.002F, 0}},
    {175, {14, 14, 16, 0.409F, 0.249F, 0.22529F, 0, 0, 0, 0, 0, 0, 0, 0}, {0.004F, 0.0966F, 0}},
};

/// Limits and headrooms of every board: two lower and upper limits, two headroom terms.
constexpr float kPathLimits[6] = {1.8F, 3.0F, 1.7F, 3.6F, 0.1F, 0.2F};
constexpr float kDefaultMargin = 0.2F;
/// Amperes per raw current count.
constexpr float kAmpsPerCount = 0.00014648438F;
constexpr float kTemperatureCoefficient = 0.00404F;

template <size_t kCount>
bool LoadBoard(sDynamicVoltageState& dv, const BoardModel (&boards)[kCount], uint32_t platform) {
  // Set first and cleared below when no row matches, so the flag ends equal to the returned
  // result.
  dv.dvEnabled = 1;
  bool found = false;
  for (const BoardModel& board : boards) {
    if (board.platform != platform) continue;
    std::copy(std::begin(board.coil), std::end(board.coil), dv.dvCoil);
    std::copy(std::begin(board.path), std::end(board.path), dv.dvPath);
    found = true;
  }
  // These fill `dvPath` 3 to 8 even for an unknown platform, whose coil and path entries keep
  // their earlier values.
  std::copy(std::begin(kPathLimits), std::end(kPathLimits), dv.dvPath + 3);
  // Zero counts as unset: a margin stored before loading survives, while a zero becomes 0.2 V.
  if (dv.dvMargin == 0) dv.dvMargin = kDefaultMargin;
  if (!found) dv.dvEnabled = 0;
  return found;
}

}  // namespace

float DynamicVoltageVolts(const sDynamicVoltageState& dv, const sDynamicVoltageCurrent& a,
                          const sDynamicVoltageCurrent& b, float temperature, float margin) {
  float ai[3];
  float bi[3];
  for (size_t i = 0; i < 3; ++i) {
    // Magnitudes are summed, so currents of opposite sign do not cancel in the shared path. 1000
    // counts are about 0.146 A.
    ai[i] = static_cast<float>(std::abs(a.current[i])) * kAmpsPerCount;
    bi[i] = static_cast<float>(std::abs(b.current[i])) * kAmpsPerCount;
  }
  const float sa = ai[0] + ai[1] + ai[2];
  const float sb = bi[0] + bi[1] + bi[2];
  // The resistances grow linearly from their values at 25 degrees: at 75 degrees the factor is 1 +
  // 0.00404 * 50 = 1.202.
  const float t = 1.0F + kTemperatureCoefficient * (temperature - 25.0F);
  const float common = (sa + sb) * t * dv.dvPath[0];
  const float va =
      common + sa * t * (dv.dvPath[1] + dv.dvCoil[3] + dv.dvCoil[4] + dv.dvCoil[5] + dv.dvCoil[6]);
  const float vb =
      common +
      sb * t * (dv.dvPath[2] + dv.dvCoil[10] + dv.dvCoil[11] + dv.dvCoil[12] + dv.dvCoil[13]);
  float v = 0;
  bool first = true;
  for (size_t i = 0; i < 3; ++i) {
    // The module's shared drop, the coil's own drop and both headrooms. On platform 160 at 25
    // degrees, with 1000 counts in this coil alone: 0.078 + 2.051 + 0.3 = 2.43 V.
    const float coilA = va + t * ai[i] * dv.dvCoil[i] + dv.dvPath[7] + dv.dvPath[8];
    const float coilB = vb + t * bi[i] * dv.dvCoil[7 + i] + dv.dvPath[7] + dv.dvPath[8];
    const float larger = std::max(coilA, coilB);
    v = first ? larger : std::max(v, larger);
    first = false;
  }
  v += margin;
  const float lower = std::max(dv.dvPath[3], dv.dvPath[5]);
  const float upper = std::min(dv.dvPath[4], dv.dvPath[6]);
  // The tighter limit of each pair wins, 1.8 V and 3.0 V with the loaded table; `std::clamp` needs
  // lower <= upper. Idle modules with a 0.2 V margin come to 0.5 V and are raised to 1.8 V.
  return std::clamp(v, lower, upper);
}

bool DynamicVoltageLoad(sDynamicVoltageState& dv, bool q8, uint32_t platform) {
  return q8 ? LoadBoard(dv, kQ8Boards, platform) : LoadBoard(dv, kQ6Boards, platform);
}
