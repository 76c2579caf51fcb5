// Time and identity of the neural engine: the engine timer's time code, the chip and the hardware
// version that the engine's identity register names.
#pragma once

#include <cstdint>

/// `eChipId`, by the identity register's high half.
enum eChipId : uint32_t { kChip9 = 9, kChip10 = 10, kChip11 = 11, kChip12 = 12 };
/// `eChipRevision`.
enum eChipRevision : uint32_t { kChipRevision0 = 0, kChipRevision1 = 1 };
/// `eOmbrelVersionID`, by the whole identity word.
enum eOmbrelVersionID : uint32_t {
  kOmbrelVersion0 = 0,
  kOmbrelVersion1 = 1,
  kOmbrelVersion2 = 2,
  kOmbrelVersion3 = 3,
  kOmbrelVersion4 = 4,
  kOmbrelVersion5 = 5,
};

/// Ticks of the engine timer.
uint64_t IspTimeCodeGet();
/// Ticks a microsecond.
uint32_t IspTimestampFrequency();
uint32_t ClockToMicroSecondConvert(uint32_t ticks);

eChipId ChipIDGet();
eChipRevision ChipRevGet();
eOmbrelVersionID OmbrelVersionGet();

/// Ticks from the 32-bit sample time `start` to the later `end`, across a wrap too.
constexpr uint32_t ElapsedTicks(uint32_t start, uint32_t end) { return end - start; }
