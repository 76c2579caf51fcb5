// The phase-detection pixel block's words, from its setting of 1,214 words: the control and
// parameters, sixteen entries of three words whose middle one is a position, and four tables of
// 289 words behind one index and data port.
#include "q6isp/drivers/FE/Q8/CPDPDrvQ8.h"

#include <cstring>

#include "base/bits.h"

namespace {

constexpr uint32_t kSettingWords = 1214;
constexpr uint32_t kTables = 4, kTableWords = 289, kTableIndexStride = 1024;
constexpr uint32_t kEntries = 16;

// Register words, and the setting words that feed them.
constexpr uint32_t kControl = 0, kParameters = 1, kTableIndex = 5, kTableData = 6, kExtra = 7,
                   kEntryA = 9, kPosition = 25, kEntryC = 41, kTail = 57;
constexpr uint32_t kSetTables = 5, kSetExtra = 1161, kSetEntryA = 1163, kSetPosition = 1179,
                   kSetEntryC = 1195, kSetTail = 1211;

constexpr base::Bit kBypass{0};
constexpr base::Field kX{.shift = 0, .width = 13}, kY{.shift = 16, .width = 13};
constexpr base::Field kLevel{.shift = 0, .width = 17};

constexpr uint64_t W(uint32_t word) { return 4 * uint64_t{word}; }

/// The setting as the generator lays it out: its words in order.
uint32_t SettingWord(const PDAF::ISP::PDP& setting, uint32_t index) {
  uint32_t word = 0;
  std::memcpy(&word, reinterpret_cast<const std::byte*>(&setting) + 4 * index, sizeof word);
  return word;
}

}  // namespace

void CPDPDrvQ8::PDPBypass(bool bypass) { registerBase.update32(W(kControl), kBypass, bypass); }

void CPDPDrvQ8::PDPSetParams(const PDAF::ISP::PDP& setting, int xOffset, int yOffset) {
  static_assert(kSetTail + 3 == kSettingWords);
  const hal::Window& block = registerBase;
  block.write32(W(kControl), SettingWord(setting, 0));
  for (uint32_t i = 0; i < kEntries; ++i) {
    block.write32(W(kEntryA + i), SettingWord(setting, kSetEntryA + i));
    const uint32_t position = SettingWord(setting, kSetPosition + i);
    uint32_t value = block.read32(W(kPosition + i));
    value = kX.with(value, static_cast<uint32_t>(kX.in(position) + xOffset) & kX.max());
    value = kY.with(value, static_cast<uint32_t>(kY.in(position) + yOffset) & kY.max());
    block.write32(W(kPosition + i), value);
    block.write32(W(kEntryC + i), SettingWord(setting, kSetEntryC + i));
  }
  for (uint32_t i = 0; i < 4; ++i) block.write32(W(kParameters + i), SettingWord(setting, 1 + i));
  for (uint32_t i = 0; i < 2; ++i)
    block.write32(W(kExtra + i), SettingWord(setting, kSetExtra + i));
  for (uint32_t i = 0; i < 3; ++i) block.write32(W(kTail + i), SettingWord(setting, kSetTail + i));
  for (uint32_t t = 0; t < kTables; ++t) {
    block.write32(W(kTableIndex), kTableIndexStride * t);
    for (uint32_t i = 0; i < kTableWords; ++i) {
      block.write32(W(kTableData), SettingWord(setting, kSetTables + kTableWords * t + i));
    }
  }
}

void CPDPDrvQ8::PDPSetBlackLevel(short level) {
  registerBase.update32(W(1), kLevel, static_cast<uint32_t>(-level) & 0x1FFFF);
  registerBase.update32(W(2), kLevel, static_cast<uint32_t>(level) & 0x1FFFF);
}
