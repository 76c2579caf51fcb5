// The tensors that the software-engine probe reduces, shared with the scenario that checks its
// answers. Values are arbitrary, chosen to hold ties, negatives and NaN; synthetic.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace ombrel::swe_probe {

inline constexpr char kDone[] = "swe probe done";

/// 4 x 3 signed bytes, dimension 0 (size 4) fastest: reduced along each axis.
inline constexpr uint32_t kRows = 3, kColumns = 4;
inline constexpr std::array<int8_t, kRows * kColumns> kSigned = {
    -5, -3, -9, -4,  // the maximum is negative
    7,  2,  7,  1,   // a tie
    0,  -1, 0,  12,
};

/// Lines of floats along dimension 1 (size 5), eight of them along dimension 0.
inline constexpr uint32_t kFloatLines = 8, kFloatLength = 5;
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr std::array<float, kFloatLines * kFloatLength> kFloats = {
    -1.0f, 0.0f, 2.5f, -2.0f, 3.0f,  -0.5f,  kNaN,  2.5f,    1.0f,  0.25f,
    2.5f,  kNaN, 9.0f, 2.5f,  -7.0f, -3.0f,  -1.5f, -0.75f,  -8.0f, kNaN,
    kNaN,  kNaN, kNaN, kNaN,  kNaN,  1e-39f, 0.0f,  -1e-39f, 4.0f,  -4.0f,
    1.0f,  1.0f, 1.0f, 1.0f,  1.0f,  -9.0f,  -9.0f, -2.0f,   -9.0f, -2.0f,
};

/// Columns of unsigned bytes, each reduced by a job of its own: more jobs than the pool holds.
inline constexpr uint32_t kColumnLength = 16, kColumnJobs = 300;
inline constexpr uint8_t ByteAt(uint32_t column, uint32_t row) {
  return static_cast<uint8_t>((column * 37u + row * 101u + (column / 7u) * row) % 251u);
}

/// The two arguments that each job's callback must get back.
inline constexpr uint64_t kFirstArgument = 0x5157'0000'0000'0000;
inline constexpr uint64_t kSecondArgument = 0xABCD;

}  // namespace ombrel::swe_probe
