// Frame durations and the sensor's byte order. The host sends its records little-endian; the
// sensor takes its multi-byte registers big-endian, so the fields below are swapped in place on
// the hardware copy, which starts as a byte copy of the host record.
#include "q6isp/filters/IC/tof/tof_frame_math.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"

namespace q6isp::tof {
namespace {

constexpr double kPllReference = 800.0;

/// `count` fields of `width` bytes from `offset`, each reversed.
struct SwapRow {
  size_t offset;
  size_t width;
  size_t count;
};

void Swap(std::byte* base, const SwapRow& row) {
  for (size_t k = 0; k < row.count; ++k) {
    std::byte* field = base + row.offset + k * row.width;
    std::reverse(field, field + row.width);
  }
}

constexpr size_t kBank = offsetof(sCIspTofFrameConfig, bankConfig);
#define TOF_BANK_AT(field) (offsetof(sCIspTofBankImage, field))

/// The bank image's multi-byte fields (offsets from the bank's start), the current layout.
constexpr SwapRow kBankRows[] = {
    {TOF_BANK_AT(frameNumber), 2, 1},
    {TOF_BANK_AT(spotWords), 2, sCIspTofBankImage::kSpotTables* sCIspTofBankImage::kSpots},
    {TOF_BANK_AT(word1590), 2, 1},
    {TOF_BANK_AT(TP), 4, 1},
    {TOF_BANK_AT(TE), 4, 1},
    {TOF_BANK_AT(words1602), 2, 7},
    {TOF_BANK_AT(words1620), 4, 4},
};

/// The engineering-sample frame's fields (frame offsets); the bank part lies as in the host copy.
constexpr SwapRow kES1Rows[] = {
    {kBank + TOF_BANK_AT(frameNumber), 2, 1},
    {kBank + TOF_BANK_AT(spotWords), 2, sCIspTofBankImage::kSpotTables* sCIspTofBankImage::kSpots},
    {kBank + TOF_BANK_AT(word1590), 2, 1},
    {kBank + TOF_BANK_AT(TP), 4, 1},
    {kBank + TOF_BANK_AT(TE), 4, 1},
    {kBank + TOF_BANK_AT(words1602), 2, 7},
    {offsetof(sCIspTofFrameConfigES1, globalConfig.spec), 4, 2},
};
#undef TOF_BANK_AT

constexpr size_t kEntryBytes = sizeof(sCIspTofPriModulation::Entry);
constexpr size_t kES1EntryBytes = sizeof(sCIspTofPriModulationES1::Entry);
/// The byte where entry i's multiplier starts, from the modulation's start.
constexpr size_t EntryAt(size_t i) {
  return offsetof(sCIspTofPriModulation, entries) + i * kEntryBytes +
         tof_modulation::kMultiplierByte;
}

/// The engineering-sample global part taken from a host global configuration: the last index,
/// the entries' multiplier and repetitions, and INT, the word at 132 and byte 134.
void RepackGlobalES1(const sCIspTofGlobalConfig& host, sCIspTofGlobalConfigES1& es1) {
  const auto* from = reinterpret_cast<const std::byte*>(&host);
  auto* to = reinterpret_cast<std::byte*>(&es1);
  const size_t last = ModulationLastIndex(host.priModulation);
  es1.priModulation.lastIndex = host.priModulation.lastIndex;
  for (size_t i = 0; i <= last; ++i) {
    std::memcpy(&es1.priModulation.entries[i], from + EntryAt(i), kES1EntryBytes);
  }
  constexpr size_t kTailBytes = tof_global::kByte134 + 1 - tof_global::kIntensity;
  static_assert(offsetof(sCIspTofGlobalConfigES1, r40CE) + 1 -
                    offsetof(sCIspTofGlobalConfigES1, reserved61) ==
                kTailBytes);
  std::memcpy(to + offsetof(sCIspTofGlobalConfigES1, reserved61), from + tof_global::kIntensity,
              kTailBytes);
}

}  // namespace

double TickSeconds(bool baseClock, uint16_t pllMultiplier) {
  if (baseClock) return kBaseTickSeconds;
  if (pllMultiplier == 0) return 0.0;
  return kPllReference / pllMultiplier * kBaseTickSeconds;
}

uint8_t ModulationMultiplier(const sCIspTofPriModulation& modulation, size_t i) {
  return modulation.entries[i].bytes[tof_modulation::kMultiplierByte];
}

uint16_t ModulationRepetitions(const sCIspTofPriModulation& modulation, size_t i) {
  const uint8_t* at = &modulation.entries[i].bytes[tof_modulation::kRepetitionsByte];
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

void ModulationEntrySet(sCIspTofPriModulation& modulation, size_t i, uint8_t multiplier,
                        uint16_t repetitions) {
  uint8_t* entry = modulation.entries[i].bytes;
  entry[tof_modulation::kMultiplierByte] = multiplier;
  entry[tof_modulation::kRepetitionsByte] = static_cast<uint8_t>(repetitions);
  entry[tof_modulation::kRepetitionsByte + 1] = static_cast<uint8_t>(repetitions >> 8);
}

size_t ModulationLastIndex(const sCIspTofPriModulation& modulation) {
  return std::min<size_t>(modulation.lastIndex, tof_modulation::kLastIndexMax);
}

float FrameDuration(uint32_t ticks, const sCIspTofPriModulation& modulation, uint8_t rep,
                    uint8_t index, double tickSeconds) {
  if (rep > 0) {
    if (index != kAllSubFrames) {
      const size_t entry = std::min<size_t>(index, tof_modulation::kLastIndexMax);
      return static_cast<float>(tickSeconds * ModulationMultiplier(modulation, entry) * ticks);
    }
    double sum = 0.0;
    const size_t subFrames = std::min<size_t>(rep, sCIspTofPriModulation::kEntries);
    for (size_t i = 0; i < subFrames; ++i) {
      sum += tickSeconds * ModulationMultiplier(modulation, i) * ticks;
    }
    return static_cast<float>(sum);
  }
  // One continuous cycle through the used entries, then what remains, entry by entry.
  const size_t last = ModulationLastIndex(modulation);
  double cycle = 0.0;
  uint64_t cycleTicks = 0;
  for (size_t i = 0; i <= last; ++i) {
    const uint16_t repetitions = ModulationRepetitions(modulation, i);
    cycle += tickSeconds * ModulationMultiplier(modulation, i) * repetitions;
    cycleTicks += repetitions;
  }
  // Entries that repeat nothing absorb no ticks: the frame lasts nothing.
  if (cycleTicks == 0) return 0.0F;
  double duration = cycle * static_cast<double>(ticks / cycleTicks);
  uint64_t remainder = ticks % cycleTicks;
  for (size_t i = 0; i <= last && remainder > 0; ++i) {
    const uint64_t taken = std::min<uint64_t>(remainder, ModulationRepetitions(modulation, i));
    duration += tickSeconds * ModulationMultiplier(modulation, i) * static_cast<double>(taken);
    remainder -= taken;
  }
  return static_cast<float>(duration);
}

uint16_t LaserIntensityOf(const sCIspTofGlobalConfig& global) {
  return static_cast<uint16_t>(global.reserved130[0] | global.reserved130[1] << 8);
}

void LaserIntensitySet(sCIspTofGlobalConfig& global, uint16_t intensity) {
  global.reserved130[0] = static_cast<uint8_t>(intensity);
  global.reserved130[1] = static_cast<uint8_t>(intensity >> 8);
}

void TofBankConfigSetHwByteOrder(sCIspTofBankConfig* bank) {
  auto* bytes = reinterpret_cast<std::byte*>(bank);
  for (const SwapRow& row : kBankRows) Swap(bytes, row);
}

void TofGlobalConfigSetHwByteOrder(sCIspTofGlobalConfig* global) {
  auto* bytes = reinterpret_cast<std::byte*>(global);
  const size_t last = ModulationLastIndex(global->priModulation);
  for (size_t i = 0; i <= last; ++i) {
    Swap(bytes, {EntryAt(i) + 1, 2, 1});
  }
  Swap(bytes, {tof_global::kWord151, 2, 1});
}

void TofFrameConfigSetHwByteOrder(sCIspTofFrameConfigES1* frame) {
  auto* bytes = reinterpret_cast<std::byte*>(frame);
  for (const SwapRow& row : kES1Rows) Swap(bytes, row);
  const size_t last =
      std::min<size_t>(frame->globalConfig.priModulation.lastIndex, tof_modulation::kLastIndexMax);
  constexpr size_t kEntries = offsetof(sCIspTofFrameConfigES1, globalConfig.priModulation.entries);
  for (size_t i = 0; i <= last; ++i) Swap(bytes, {kEntries + i * kES1EntryBytes + 1, 2, 1});
}

void FrameToHw(const sCIspTofFrameConfig& host, sCIspTofFrameConfigHw& hw) {
  static_assert(sizeof(host) == sizeof(hw));
  std::memcpy(&hw, &host, sizeof(hw));
  TofBankConfigSetHwByteOrder(&hw.bankConfig);
  TofGlobalConfigSetHwByteOrder(&hw.globalConfig);
}

void FrameToHwES1(const sCIspTofFrameConfig& host, sCIspTofFrameConfigES1& hw) {
  std::memset(&hw, 0, sizeof(hw));
  const auto* from = reinterpret_cast<const std::byte*>(&host);
  auto* to = reinterpret_cast<std::byte*>(&hw);
  // Version, mode and the bank up to its word at 1618 lie where the host has them.
  constexpr size_t kSharedBytes = offsetof(sCIspTofFrameConfigES1, globalConfig);
  std::memcpy(to, from, kSharedBytes);
  // The four bank words at 1620-1631 and the word at 1618 lead the global part.
  constexpr size_t kSpec = offsetof(sCIspTofFrameConfigES1, globalConfig.spec);
  constexpr size_t kWords = kBank + offsetof(sCIspTofBankImage, words1620);
  constexpr size_t kWord1618 = kBank + offsetof(sCIspTofBankImage, word1618);
  std::memcpy(to + kSpec, from + kWords, 8);
  std::memcpy(to + kSpec + 8, from + kWord1618, 2);
  RepackGlobalES1(host.globalConfig, hw.globalConfig);
  TofFrameConfigSetHwByteOrder(&hw);
}

void GlobalToHw(const sCIspTofGlobalConfig& host, sCIspTofGlobalConfig& hw) {
  std::memcpy(&hw, &host, sizeof(hw));
  TofGlobalConfigSetHwByteOrder(&hw);
}

void GlobalToHwES1(const sCIspTofGlobalConfig& host, sCIspTofGlobalConfigES1& hw) {
  std::memset(&hw, 0, sizeof(hw));
  RepackGlobalES1(host, hw);
  Swap(reinterpret_cast<std::byte*>(&hw), {offsetof(sCIspTofGlobalConfigES1, spec), 4, 2});
}

}  // namespace q6isp::tof
