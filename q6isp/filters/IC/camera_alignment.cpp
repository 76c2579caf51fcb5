#include "q6isp/filters/IC/camera_alignment.h"

#include <cstring>

namespace q6isp::ic_alignment {

namespace {

constexpr uint16_t kSign = 0x8000;
constexpr uint16_t kMagnitude = 0x7FFF;
constexpr float kFractionScale = 2048.0F;

float AlignmentValue(const uint8_t (&bytes)[2]) {
  const auto word = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  const int magnitude = word & kMagnitude;
  const int value = (word & kSign) != 0 ? -magnitude : magnitude;
  return static_cast<float>(value) / kFractionScale;
}

}  // namespace

int AlignmentTake(const sCameraAlignmentCalInfo& record,
                  std::span<const uint8_t, kModuleIdentityBytes> identity, float (&values)[3]) {
  if (std::memcmp(identity.data(), record.moduleIdentity, kModuleIdentityBytes) != 0) {
    for (float& value : values) value = 0.0F;
    return 1;
  }
  for (size_t i = 0; i < 3; ++i) values[i] = AlignmentValue(record.values[i]);
  return 0;
}

}  // namespace q6isp::ic_alignment
