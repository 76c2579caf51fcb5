// The phase-detection pixel block's words, from its setting: the control and parameters,
// sixteen entries of three words whose middle one is a position, and four tables of 289 words
// behind one index and data port.
#include "q6isp/drivers/FE/Q8/CPDPDrvQ8.h"

#include "base/bits.h"

namespace {

// Tables start 1024 index steps apart although each fills 289 entries, so table 2 starts at index
// 2048 on the port but at word 578 of the record.
constexpr uint32_t kTables = 4, kTableWords = 289, kTableIndexStride = 1024;
constexpr uint32_t kEntries = 16;

// Register words.
constexpr uint32_t kControl = 0, kBlackOffset = 1, kBlackLevel = 2, kWord3 = 3, kWord4 = 4,
                   kTableIndex = 5, kTableData = 6, kWord7 = 7, kWord8 = 8, kEntryA = 9,
                   kPosition = 25, kEntryC = 41, kSteps = 57;

constexpr base::Bit kBypass{0};
constexpr base::Field kX{.shift = 0, .width = 13}, kY{.shift = 16, .width = 13};
constexpr base::Field kLevel{.shift = 0, .width = 17};

constexpr uint64_t W(uint32_t word) { return 4 * uint64_t{word}; }

}  // namespace

void CPDPDrvQ8::PDPBypass(bool bypass) { registerBase.update32(W(kControl), kBypass, bypass); }

void CPDPDrvQ8::PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input) {
  setting.Gen(sensor, input);
  PDPSetParams(setting, 0, 0);
}

void CPDPDrvQ8::PDPSetParams(const PDAF::ISP::PDP& record, int xOffset, int yOffset) {
  const hal::Window& block = registerBase;
  // This replaces the whole control word, including the bypass bit, so an earlier PDPBypass is
  // lost. Set the bypass after the parameters.
  block.write32(W(kControl), record.w0);
  for (uint32_t i = 0; i < kEntries; ++i) {
    block.write32(W(kEntryA + i), record.a[i]);
    const uint32_t position = record.b[i];
    uint32_t value = block.read32(W(kPosition + i));
    // The sum is cut to 13 bits and wraps at both ends: 8190 moved by 5 becomes 3, and 0 moved by
    // -1 becomes 8191. The register is read first so that the bits outside the two coordinates
    // survive.
    value = kX.with(value, static_cast<uint32_t>(kX.in(position) + xOffset) & kX.max());
    value = kY.with(value, static_cast<uint32_t>(kY.in(position) + yOffset) & kY.max());
    block.write32(W(kPosition + i), value);
    block.write32(W(kEntryC + i), record.c[i]);
  }
  block.write32(W(kBlackOffset), record.w1);
  block.write32(W(kBlackLevel), record.w2);
  block.write32(W(kWord3), record.w3);
  block.write32(W(kWord4), record.w4);
  block.write32(W(kWord7), record.w5);
  block.write32(W(kWord8), record.w6);
  block.write32(W(kSteps), record.w7);
  block.write32(W(kSteps + 1), record.w8);
  block.write32(W(kSteps + 2), record.w9);
  for (uint32_t t = 0; t < kTables; ++t) {
    // The index is written once per table, and the 289 writes that follow rely on the data port
    // moving on by itself.
    block.write32(W(kTableIndex), kTableIndexStride * t);
    for (uint32_t i = 0; i < kTableWords; ++i) {
      block.write32(W(kTableData), record.table[kTableWords * t + i]);
    }
  }
}

void CPDPDrvQ8::PDPSetBlackLevel(short level) {
  // The two words take opposite values in 17-bit two's complement: a level of 64 writes 0x1FFC0
  // here and 0x00040 to the other. PDPSetParams overwrites both words, so call this after it.
  registerBase.update32(W(kBlackOffset), kLevel, static_cast<uint32_t>(-level) & 0x1FFFF);
  registerBase.update32(W(kBlackLevel), kLevel, static_cast<uint32_t>(level) & 0x1FFFF);
}
