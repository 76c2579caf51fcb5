// The vision block's drivers and the AFE processing unit against the board's register banks: the
// resizers' steps and their rounding, the input selection and format, the tables, the bank each
// sub-driver follows, and the AFE unit's set-up from a generator's setting. Expected words are
// worked out here by hand from the register map.
#include <cstddef>

#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/frontend/frontend_ops.h"

namespace {

using frontend_test::AfeOp;
using frontend_test::VisionOp;
using PDAF::ISP::AFEProc;

/// Word indices of the AFEProc setting's parts.
namespace proc {
// Byte offsets divided by 4, because the kWord step addresses the setting by 32-bit word and
// multiplies the index by 4 again.
constexpr uint32_t kPdp = offsetof(AFEProc, pdp) / 4;
constexpr uint32_t kChannels = offsetof(AFEProc, channelWords) / 4;
constexpr uint32_t kGocRegionStart = kChannels + 2, kGocRegionEnd = kChannels + 3,
                   kGains = kChannels + 4;
constexpr uint32_t kFpc = offsetof(AFEProc, fpc) / 4;
constexpr uint32_t kAfe = offsetof(AFEProc, afe) / 4;
constexpr uint32_t kOutputSize = (offsetof(AFEProc, afe) + offsetof(PDAF::ISP::AFE, dataSize)) / 4;
}  // namespace proc

constexpr uint32_t kVision = 0x78000;
constexpr uint32_t kResizer[2] = {kVision + 0x3E4, kVision + 0x812C};
constexpr uint32_t kInputDma = kVision + 0x18494;
constexpr uint32_t kUnit = 0x28000, kPdp = kUnit + 0x4C, kGoc = kUnit + 0x140, kAfe = kUnit + 0x1C8;
constexpr uint32_t kAfeDma = 0x90CA4;

// Both helpers go through Step, whose first argument has to match a name in the rows at the end of
// vision_steps.cpp: "vision" or "afe".
class Vision : public drv_test::DriverScenario {
 protected:
  uint64_t Op(VisionOp op, uint64_t arg = 0) {
    return Step("vision", static_cast<uint64_t>(op), arg);
  }
  uint64_t Afe(AfeOp op, uint64_t arg = 0) { return Step("afe", static_cast<uint64_t>(op), arg); }
  // Packs the word index into the upper 32 bits of the argument and the value into the lower 32,
  // which the kWord step takes apart again. The index is widened first, since shifting a 32-bit
  // value by 32 is undefined.
  void Set(uint32_t word, uint32_t value) { Afe(AfeOp::kWord, uint64_t{word} << 32 | value); }
  uint32_t Word(uint32_t offset, unsigned bank = 0) {
    return camera.banks().bank(bank).Peek32(offset);
  }
};

TEST_F(Vision, ResizersTakeTheirStepsAndRoundHalfAwayFromZero) {
  Boot();
  Op(VisionOp::kSetupFloat);
  EXPECT_EQ(Word(kResizer[0] + 0x08), 640u | 360u << 16);
  // Starts carry three fractional bits: 0.5 * 8 = 4 here and 0.25 * 8 = 2 in the next word.
  EXPECT_EQ(Word(kResizer[0] + 0x0C), 4u);
  EXPECT_EQ(Word(kResizer[0] + 0x10), 2u);
  // Steps carry 16 fractional bits. The crop over the output is 1920 / 640 = 1080 / 360 = 3, so
  // 0x30000; the inverse, 65536 / 3 = 21845.33, rounds to 0x5555.
  EXPECT_EQ(Word(kResizer[0] + 0x14), 0x30000u);
  EXPECT_EQ(Word(kResizer[0] + 0x18), 0x30000u);
  EXPECT_EQ(Word(kResizer[0] + 0x1C), 0x5555u);
  EXPECT_EQ(Word(kResizer[0] + 0x20), 0x5555u);
  Op(VisionOp::kSetupInteger);
  EXPECT_EQ(Word(kResizer[1] + 0x04), 276u | 328u << 16);
  EXPECT_EQ(Word(kResizer[1] + 0x08), 216u | 256u << 16);
  // The integer form stores the caller's steps unchanged. They fit the vertical ratio, 328 / 256 *
  // 65536 = 83968 and 256 / 328 * 65536 = 51150.05, and serve both axes, although 276 / 216 is
  // slightly smaller.
  EXPECT_EQ(Word(kResizer[1] + 0x14), 83968u);
  EXPECT_EQ(Word(kResizer[1] + 0x18), 83968u);
  EXPECT_EQ(Word(kResizer[1] + 0x1C), 51150u);
  EXPECT_EQ(Word(kResizer[1] + 0x20), 51150u);
  // A negative start gives 0; an empty output or crop gives steps of 0.
  Op(VisionOp::kSetupEmpty);
  EXPECT_EQ(Word(kResizer[0] + 0x08), 50u << 16);
  EXPECT_EQ(Word(kResizer[0] + 0x0C), 0u);
  EXPECT_EQ(Word(kResizer[0] + 0x10), 16u);
  // The step is given a 100 x 0 crop and a 0 x 50 output, so each axis has one ratio with a zero
  // divisor. All four step words must be 0, not just the two whose dividend is 0.
  for (uint32_t offset = 0x14; offset <= 0x20; offset += 4) {
    EXPECT_EQ(Word(kResizer[0] + offset), 0u) << offset;
  }
}

TEST_F(Vision, TheInputTakesItsFormatSizeAndSelection) {
  Boot();
  Op(VisionOp::kInputFormat, 5);
  // The shift binds before the mask, so this compares bits 8 to 16 in one go. The check for index
  // 15 below masks with 0xFF and leaves bit 16 out.
  EXPECT_EQ(Word(kInputDma + 4 * 3) >> 8 & 0x1FF, 0x1FFu) << "no format: all ones, unpacked";
  EXPECT_EQ(Word(kInputDma + 4 * 7), 1024u | 768u << 16);
  EXPECT_EQ(Word(kVision), 1024u | 768u << 16);
  EXPECT_EQ(Word(kVision + 4) & 3, 2u);
  // The selection 0x2A lands outside the vision block, at an offset from the start of the bank;
  // the neighbouring word at 0x4F4 must stay 0.
  EXPECT_EQ(Word(0x4F8) & 63, 0x2Au);
  EXPECT_EQ(Word(0x4F4) & 63, 0u);
  Op(VisionOp::kInputFormat, 15);
  EXPECT_EQ(Word(kInputDma + 4 * 3) >> 8 & 0xFF, 4u);
}

TEST_F(Vision, TablesEnablesAndBanks) {
  Boot();
  Op(VisionOp::kVnfStdY);
  // The first value written is 0x1FFF, and only its low 12 bits arrive. The step passes 10 as the
  // start, yet the four values fill the words from 0x25C on, and the word at 0x25C + 40, ten words
  // further, stays 0.
  EXPECT_EQ(Word(kVision + 0x25C), 0xFFFu);
  EXPECT_EQ(Word(kVision + 0x25C + 12), 4u);
  EXPECT_EQ(Word(kVision + 0x25C + 40), 0u) << "the start is not used";
  // The step writes 0xFFFF, 0x123 and 0x456 from entry 0x85, then reads from entry 0. The answer
  // is the last value written, the same one that the word at 0x244 holds.
  EXPECT_EQ(Op(VisionOp::kLut), 0x456u);
  EXPECT_EQ(Word(kVision + 0x244), 0x456u);
  Op(VisionOp::kEnables);
  EXPECT_EQ(Word(kVision + 0x40C) & 1, 1u);
  EXPECT_EQ(Word(kVision + 0x24C) & 1, 0u);
  EXPECT_EQ(Word(kVision + 0x128) & 1, 1u);
  Op(VisionOp::kBank1);
  // The step passes false to both enables, and both leave bit 0 set, so in these two words a 1
  // means off. The step selects bank 0 again before it ends, which the parameter checks below
  // need, as Word reads bank 0 by default.
  EXPECT_EQ(Word(kVision + 0x1F0, 1) & 1, 1u);
  EXPECT_EQ(Word(kVision + 0x1F0, 0) & 1, 0u);
  EXPECT_EQ(Word(kVision + 0x34, 0) & 1, 1u) << "the phase-detect instance keeps bank 0";
  EXPECT_EQ(Word(kVision + 0x34, 1) & 1, 0u);
  Op(VisionOp::kParameters);
  // Several arguments are wider than their fields, to show the masks: 0xF keeps three bits and
  // becomes 7 at bit 20, 0x3'FFFF keeps 17 bits, and the 0x7FFF behind 0x22C keeps 14.
  EXPECT_EQ(Word(kVision + 0x1FC), 0x0070'ABCDu);
  EXPECT_EQ(Word(kVision + 0x200), 0x1FFFFu);
  EXPECT_EQ(Word(kVision + 0x20C), 7u);
  EXPECT_EQ(Word(kVision + 0x228), 0x0034'0012u);
  EXPECT_EQ(Word(kVision + 0x22C), 0x3FFFu | 100u << 16);
  EXPECT_EQ(Word(kVision + 0x258), 1u);
  EXPECT_EQ(Word(kVision + 0x3C8), 0x0002'03FFu);
  EXPECT_EQ(Word(kVision + 0x3CC), 0x7FFFu);
  EXPECT_EQ(Word(kVision + 0x3D0), 0xFFFu);
  EXPECT_EQ(Word(kVision + 0x1E0), 0x91Bu);
  EXPECT_EQ(Word(kVision + 0x1E8), 0x03'0201u);
}

class AfeUnit : public Vision {
 protected:
  /// Input 1 at 640 x 480, output 320 x 240, window (2, 3) to (600, 400), the GOC on.
  void BaseSetting() {
    // The setting lives in the image and outlasts a step, so it is cleared before words are set;
    // otherwise words from an earlier set-up would stay in it.
    Afe(AfeOp::kClear);
    Set(0, 1);
    Set(1, 640 | 480 << 16);
    Set(2, 320 | 240 << 16);
    // The window goes axis by axis, not corner by corner: x start, x end, y start, y end.
    Set(3, 2);
    Set(4, 600);
    Set(5, 3);
    Set(6, 400);
    Set(proc::kGocRegionStart, 8 | 4 << 16);
    Set(proc::kGocRegionEnd, 101 | 99 << 16);
    Set(proc::kGains, 0x1234);
  }
};

TEST_F(AfeUnit, TheOutputDmaRunsOnlyIntoABufferThatHoldsIt) {
  Boot();
  BaseSetting();
  Set(proc::kAfe, 3);
  Set(proc::kOutputSize, 512);
  EXPECT_EQ(Afe(AfeOp::kSetupBuffer), 0u) << "512 bytes do not fit 256: payload untouched";
  EXPECT_EQ(Word(kAfeDma) & 1, 0u);
  EXPECT_EQ(Word(kAfeDma + 20), 0u);
  EXPECT_EQ(Afe(AfeOp::kSetup), 0u) << "nor without a buffer";
  Set(proc::kOutputSize, 128);
  // The answer is the payload shifted left by one with the DMA flag in bit 0, so 128 bytes with
  // the DMA on give 257.
  EXPECT_EQ(Afe(AfeOp::kSetupBuffer), 128u << 1 | 1);
  EXPECT_EQ(Word(kAfeDma) & 1, 1u);
  EXPECT_EQ(Word(kAfeDma + 20), 32u);
  EXPECT_NE(Word(kAfeDma + 16), 0u);
  // The rest of the set-up.
  EXPECT_EQ(Word(kUnit) & 0x13, 1u);
  EXPECT_EQ(Word(kUnit + 4), 640u | 480u << 16);
  EXPECT_EQ(Word(kUnit + 4 * 12), 320u | 240u << 16);
  EXPECT_EQ(Word(kUnit + 4 * 13), 2u);
  EXPECT_EQ(Word(kUnit + 4 * 14), 600u);
  EXPECT_EQ(Word(kUnit + 4 * 15), 3u);
  EXPECT_EQ(Word(kUnit + 4 * 16), 400u);
  EXPECT_EQ(Word(kGoc) & 1, 0u);
  EXPECT_EQ(Word(kGoc + 12), 8u | 4u << 16);
  // The region's end was set to 101 and 99; each arrives as the multiple of 4 below it, 100 and
  // 96.
  EXPECT_EQ(Word(kGoc + 16), 100u | 96u << 16);
  EXPECT_EQ(Word(kGoc + 20), 0x1234u);
  EXPECT_EQ(Word(kAfe) >> 22 & 3, 3u) << "the AFE word 0's bits 0-1";
}

TEST_F(AfeUnit, WithoutFocusPixelExtractionTheCorrectionKeepsTheBlockOn) {
  Boot();
  BaseSetting();
  Set(proc::kFpc, 2);
  Set(proc::kFpc + 34, 0xAAAA);
  Set(proc::kFpc + 134, 0xBBBB);
  Set(proc::kFpc + 136, 0xCCCC);
  Set(proc::kPdp, 1);
  Afe(AfeOp::kSetup);
  EXPECT_EQ(Word(kAfe) & 0xF, 0x8u) << "enabled, FPX bypassed, FPC on";
  EXPECT_EQ(Word(kAfe + 4 * 4), 0xAAAAu);
  EXPECT_EQ(Word(kAfe + 4 * 104), 0xBBBBu);
  // Not one straight copy: setting words 34 and 134 land 30 words lower, at 4 and 104, but word
  // 136 lands only 28 lower, at 108.
  EXPECT_EQ(Word(kAfe + 4 * 108), 0xCCCCu);
  EXPECT_EQ(Word(kPdp) & 1, 1u) << "the embedded PDP setting's bypass";
}

TEST_F(AfeUnit, BypassAndThePhaseDetectBlock) {
  Boot();
  Afe(AfeOp::kBypass);
  EXPECT_EQ(Word(kUnit), 2u | 1u << 4);
  EXPECT_EQ(Word(kUnit + 4 * 12), 640u | 480u << 16);
  EXPECT_EQ(Word(kUnit + 4 * 14), 128u);
  EXPECT_EQ(Word(kUnit + 4 * 16), 64u);
  EXPECT_EQ(Word(kUnit + 4 * 17) & 1, 1u);
  EXPECT_EQ(Word(kPdp) & 1, 1u);
  EXPECT_EQ(Word(kGoc) & 1, 1u);
  EXPECT_EQ(Word(kGoc + 16), 128u | 64u << 16);
  EXPECT_EQ(Word(kAfe) & 0xC0'000D, 1u);
  EXPECT_EQ(Word(kAfeDma) & 1, 0u);
  Afe(AfeOp::kPdpOffsets);
  // For entry 0, x is 8190 + 4 = 8194, which leaves 2 after 8192 is taken off, and y is 100 + 2 =
  // 102. Entry 15 gives 8205 + 4 - 8192 = 17 and 115 + 2 = 117.
  EXPECT_EQ(Word(kPdp + 4 * 25), 2u | 102u << 16) << "x wraps within 13 bits";
  EXPECT_EQ(Word(kPdp + 4 * 40), 17u | 117u << 16);
  Afe(AfeOp::kBlackLevel);
  // The level negated in 17 bits, 0x20000 - 64 = 0x1FFC0; the next word holds it as given.
  EXPECT_EQ(Word(kPdp + 4), 0x1FFC0u);
  EXPECT_EQ(Word(kPdp + 8), 64u);
}

}  // namespace
