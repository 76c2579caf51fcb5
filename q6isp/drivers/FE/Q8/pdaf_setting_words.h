// The phase-detection generators' settings as the front-end blocks read them: records of 32-bit
// words in a fixed order (a flag is one word). The positions of each record's parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pdaf_words {

/// Word `index` of a setting record.
template <typename Record>
uint32_t Word(const Record& record, uint32_t index) {
  uint32_t word = 0;
  std::memcpy(&word, reinterpret_cast<const std::byte*>(&record) + 4 * uint64_t{index},
              sizeof word);
  return word;
}

/// The FPX setting: a flag, 16 tables of 81 words, one word, three words.
namespace fpx {
inline constexpr uint32_t kFlag = 0, kTables = 1, kTableWords = 81, kTableCount = 16;
inline constexpr uint32_t kAfterTables = kTables + kTableCount * kTableWords;
inline constexpr uint32_t kFurther = kAfterTables + 1;
inline constexpr uint32_t kWords = kFurther + 3;
}  // namespace fpx

inline constexpr uint32_t kFpcWords = 209, kAfeWords = 93, kPdpWords = 1214;

/// The AFEProc setting.
namespace afe_proc {
inline constexpr uint32_t kPdp = 8;
inline constexpr uint32_t kGocBypass = kPdp + kPdpWords;
inline constexpr uint32_t kGocRegionStart = kGocBypass + 2, kGocRegionEnd = kGocRegionStart + 1;
inline constexpr uint32_t kGains = kGocRegionEnd + 1, kOffsetsA = kGains + 4,
                          kOffsetsB = kOffsetsA + 4, kClipLows = kOffsetsB + 4,
                          kClipHighs = kClipLows + 4;
inline constexpr uint32_t kFpx = kClipHighs + 4;
inline constexpr uint32_t kFpc = kFpx + fpx::kWords;
inline constexpr uint32_t kAfe = kFpc + kFpcWords;
inline constexpr uint32_t kOutputSize = kAfe + kAfeWords;
static_assert(4 * kGocRegionStart == 4896 && 4 * kGocRegionEnd == 4900);
}  // namespace afe_proc

}  // namespace pdaf_words
