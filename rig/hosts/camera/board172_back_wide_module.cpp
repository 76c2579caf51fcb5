// SYNTHETIC: see the header. The stabiliser block is the inverse of the block parser's forms for
// its version: the parser turns the stored half floats (p, q, a, g per axis) into the record's
// drive scale trunc(256 p / k), Hall gain trunc(65536 k / (a g)) and coupling
// trunc(65536 (1 - g) a / p) with k = 1.22 for project 25, so each stored value is chosen from the
// module's physics with the values before it already rounded to half precision.
#include "rig/hosts/camera/board172_back_wide_module.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "rig/devices/camera/calibration/block_image.h"
#include "rig/devices/camera/chips/ad584x/synthetic_module.h"

namespace rig::board172 {
namespace {

namespace cal = camera::calibration;

constexpr uint8_t kHeaderRevision = 4, kGeneration = 1;
constexpr uint16_t kAnyModule = 0xFFFF;
constexpr uint8_t kBuildInfoVersion = 2, kTilvarVersion = 4;
constexpr size_t kBuildInfoBytes = 28, kTilvarBytes = 0x86;
/// The parser's Hall-gain factor for the module's project.
constexpr float kProjectGainFactor = 1.22f;

/// Build-information block (version 2): project at byte 2, project version at 3.
constexpr size_t kProjectByte = 2;
/// Stabiliser block (version 4), byte offsets of its fields.
constexpr size_t kFudge = 0x06, kDriveScale = 0x08, kCoilAngle = 0x0C, kNeutralHall = 0x18,
                 kHallScale = 0x1C, kQuality = 0x20, kHallAngle = 0x24, kCoupling = 0x30,
                 kCouplingY = 0x36, kResonance = 0x38;

/// A value as the block's half float gives it back (normal numbers only).
float Half(float value) {
  const uint16_t bits = cal::Float16Bits(value);
  const int exponent = (bits >> 10) & 0x1F;
  const float magnitude =
      std::ldexp(1.0f + static_cast<float>(bits & 0x3FF) / 1024.0f, exponent - 15);
  return (bits & 0x8000) != 0 ? -magnitude : magnitude;
}

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

/// One axis of the stabiliser as the block holds it.
struct Axis {
  float driveScale, hallScale, coupling;  ///< p, a, g (half floats).
  float hallAngle, coilAngle;             ///< Degrees.
  float neutralHall;                      ///< Counts.
};

/// Axis `a` of the module: the Hall gain (µm per count), the drive scale (codes per µm) and the
/// coupling (counts per code) as the calibration record keeps them, then the block's forms.
Axis AxisOf(const camera::Ad584xModule& m, int a) {
  const auto& hp = m.hallPerPosition;
  const double det = hp[0][0] * hp[1][1] - hp[0][1] * hp[1][0];
  // Position per Hall count: the inverse of the module's Hall matrix, column a.
  const double h[2][2] = {{hp[1][1] / det, -hp[0][1] / det}, {-hp[1][0] / det, hp[0][0] / det}};
  const double gain = std::round(65536 * std::hypot(h[0][a], h[1][a]));  // Q16.
  const auto& bp = m.positionPerDrive;
  const double drive = std::round(256 / std::hypot(bp[0][a], bp[1][a]));  // Q8.
  const double em = std::round(m.emCoupling[a] * 65536);                  // Q16.
  Axis axis{};
  const double k = kProjectGainFactor;
  axis.driveScale = Half(static_cast<float>((drive + 0.5) * k / 256));
  const double c = em * axis.driveScale * gain / (k * 65536.0 * 65536.0);
  axis.coupling = Half(static_cast<float>(1 / (1 + c)));
  axis.hallScale = Half(static_cast<float>((k * 65536 / ((gain + 0.5) * axis.coupling))));
  axis.hallAngle = static_cast<float>(Degrees(std::atan2(h[1][a], h[0][a])));
  axis.coilAngle = static_cast<float>(Degrees(std::atan2(bp[1][a], bp[0][a])));
  axis.neutralHall = static_cast<float>(m.neutralHall[a]);
  return axis;
}

cal::Block BuildInfo() {
  cal::Block block(kBuildInfoBytes);
  block.U8(0, kBuildInfoVersion).U8(kProjectByte, kBackWideProject);
  return block;
}

cal::Block Stabiliser() {
  const camera::Ad584xModule module{};
  cal::Block block(kTilvarBytes);
  block.U8(0, kTilvarVersion).F16(kFudge, 1.0f);
  for (int a = 0; a < 2; ++a) {
    const Axis axis = AxisOf(module, a);
    const size_t half = 2 * static_cast<size_t>(a), word = 4 * static_cast<size_t>(a);
    block.F16(kDriveScale + half, axis.driveScale)
        .F32(kCoilAngle + word, axis.coilAngle)
        .F16(kNeutralHall + half, axis.neutralHall)
        .F16(kHallScale + half, axis.hallScale)
        .F32(kHallAngle + word, axis.hallAngle)
        .F16(a == 0 ? kCoupling : kCouplingY, axis.coupling)
        .F16(kResonance + half, kStabiliserResonanceHz)
        .F16(kQuality + half, kStabiliserQuality);
  }
  return block;
}

}  // namespace

std::vector<uint8_t> BackWideModule() {
  cal::BlockImage image(kBackWideModuleBytes, kHeaderRevision);
  image.Byte(cal::header4::kModuleId, static_cast<uint8_t>(kAnyModule))
      .Byte(cal::header4::kModuleId + 1, static_cast<uint8_t>(kAnyModule >> 8))
      .Byte(cal::header4::kGeneration, kGeneration)
      .Place(cal::header4::kBuildInfo, kBackWideBuildInfoAt, BuildInfo())
      .Place(cal::header4::kTilvarCal, kBackWideTilvarAt, Stabiliser());
  return image.image();
}

}  // namespace rig::board172
