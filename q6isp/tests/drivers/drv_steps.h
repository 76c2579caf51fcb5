// How the camera_drivers scenarios name the image's steps: DrvHarness's SpecialFn takes a step's
// name, up to eight characters packed first character lowest, and the step's three arguments, and
// answers the step's result. Shared by the image and its scenarios.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace drv_test {

inline constexpr char kHarnessName[] = "DrvHarness";
inline constexpr size_t kStepNameSize = 8;

constexpr uint64_t StepName(std::string_view name) {
  uint64_t packed = 0;
  for (size_t i = 0; i < name.size() && i < kStepNameSize; ++i) {
    packed |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  }
  return packed;
}

/// The scenarios' and the image's common generator of test bytes (xorshift64).
struct SeededBytes {
  uint64_t state;
  constexpr explicit SeededBytes(uint64_t seed) : state(seed * 0x9E37'79B9'7F4A'7C15 | 1) {}
  constexpr uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

/// Folds one more CRC into a run's summary.
constexpr uint64_t FoldCrc(uint64_t summary, uint8_t crc) { return summary * 31 + crc; }

/// What SpecialFn answers for a name that no step has.
inline constexpr uint64_t kNoSuchStep = 0xDEAD'5717;

}  // namespace drv_test
